#pragma once
// Building the server's messages.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace demoserver {

// A message of integers from the shared encoder.
std::string ints(uint16_t protocol, std::initializer_list<int64_t> values);
// The integers, then one string.
std::string intsAndText(uint16_t protocol, std::initializer_list<int64_t> values, const std::string& text);

} // namespace demoserver
