#pragma once
// Decodes the tile data of TMX layers (base64, zlib or gzip streams, CSV text) into exactly the
// number of gids the layer needs, never reading past the input or allocating beyond what it can hold.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Standard base64; whitespace anywhere is skipped and the final padding may be left out. Nothing
// for any other character, padding inside the text or a dangling single character.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

// Inflates one zlib or gzip stream that must produce exactly `expected` bytes: nothing when it
// is damaged, produces fewer or more bytes, or is followed by other bytes.
std::optional<std::vector<uint8_t>> inflateExactly(const uint8_t* data, size_t length, size_t expected);

// Comma-separated unsigned 32-bit numbers (whitespace around them allowed), exactly `expected` of them.
std::optional<std::vector<uint32_t>> parseCsvGids(std::string_view text, size_t expected);

// The gids of a layer's <data> text for its encoding ("base64", "csv") and compression ("",
// "zlib", "gzip"). On failure nothing, with the reason in `error`.
std::optional<std::vector<uint32_t>> decodeTileData(std::string_view text, std::string_view encoding,
                                                    std::string_view compression, size_t cellCount, std::string& error);

} // namespace engine
