#pragma once
// Inputs for the tile-map tests: layer data in every encoding, small map documents, generated
// tileset pictures, and the third-party maps beside the project.

#include "engine/base/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tmxtest {

std::string base64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> littleEndian(const std::vector<uint32_t>& gids);
// windowBits 15 for zlib, 31 for gzip.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes, int windowBits);

std::string csvData(const std::vector<uint32_t>& gids);
std::string zlibData(const std::vector<uint32_t>& gids);
std::string gzipData(const std::vector<uint32_t>& gids);

// A <data> element.
std::string dataElement(const std::string& encoding, const std::string& compression, const std::string& text);
std::string layerElement(const std::string& name, int width, int height, const std::string& data,
                         const std::string& extraAttributes = "");
// An orthogonal map document around the given tilesets and layers.
std::string mapDocument(int width, int height, int tileWidth, int tileHeight, const std::string& body,
                        const std::string& extraAttributes = "");
// An embedded tileset cutting tiles from one picture.
std::string tilesetElement(int firstGid, int tileWidth, int tileHeight, const std::string& image,
                           const std::string& extraAttributes = "", const std::string& imageAttributes = "",
                           const std::string& children = "");

// Writes an RGBA PNG whose pixel(x, y) counts from the top-left; false when it cannot.
bool writePNG(const std::string& path, int width, int height, engine::Color4B (*pixel)(int x, int y));

// A file of the third-party map fixtures ("tmx/...").
std::string fixture(const std::string& relative);

} // namespace tmxtest
