#pragma once
// Conversion between the GBK text of the data files and the UTF-8 text of JSON.

#include <optional>
#include <string>

namespace datatool {

// The UTF-8 form of GBK bytes, or nothing when the bytes are not GBK text that converts back to
// exactly the same bytes.
std::optional<std::string> gbkToUtf8(const std::string& gbk);
// The GBK form of UTF-8 text, or nothing when the text holds characters GBK does not have.
std::optional<std::string> utf8ToGbk(const std::string& utf8);

} // namespace datatool
