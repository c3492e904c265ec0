#pragma once
// Small generated inputs for the resource tests: zip packages, encoded pictures, sprite sheets.

#include "engine/platform/GLView.h"
#include "engine/resources/FileUtils.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace resfixtures {

// Writes a zip archive holding the given entries (name -> bytes); false when libzip fails.
bool writeZip(const std::string& path, const std::map<std::string, std::string>& entries);

std::string asString(const engine::Data& data);
std::string asString(const std::vector<uint8_t>& data, size_t from, size_t count);

// Resets every resource singleton so a test starts and ends clean.
void resetResourceSingletons();

// A headless GL view for texture tests. Mesa unloads its driver when the display is terminated,
// which turns the driver's one-time allocations into leak reports under the sanitizer; the
// loaded driver modules are therefore kept for the life of the process.
engine::GLView* createTestView();

// A PNG exactly as described: rows are packed as libpng expects them for the colour type and depth.
struct PngLayout {
    int width = 1, height = 1;
    int colorType = 6; // PNG_COLOR_TYPE_RGBA
    int bitDepth = 8;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> palette;      // r, g, b per entry
    std::vector<uint8_t> paletteAlpha; // tRNS for palette entries
    std::optional<uint16_t> transparentGrey;
    bool interlaced = false;
};
std::string encodePNG(const PngLayout& layout);

// Baseline JPEG of 1 (grey) or 3 (RGB) components.
std::string encodeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality = 95);

// PVR containers of uncompressed pixels (the top level only).
std::string pvrVersion2(uint32_t formatCode, int width, int height, const std::string& pixels);
std::string pvrVersion3(uint64_t pixelFormat, int width, int height, const std::string& pixels, uint32_t flags = 0,
                        const std::string& metadata = "");
// "CCZ!" with zlib; the stated length defaults to the real one.
std::string ccz(const std::string& inner, std::optional<uint32_t> statedLength = std::nullopt, uint16_t type = 0);

// A 2x2 RGBA picture whose pixels all differ, and its PNG.
std::vector<uint8_t> rgbaPixels2x2();
std::string rgbaPNG2x2();

} // namespace resfixtures
