/*
 * Paints animation frames side by side into one RGBA picture and saves it with a property list
 * that says where each frame lies. drawSheet asks the painter for each pixel, and sheetPlist works
 * out the frame rectangles from the same count and size, so the two agree without sharing a table.
 * writeSheet saves both under the sheet's name, the list first.
 */
#include "tools/effectgen/EffectSheet.h"

#include "engine/renderer/FrameCapture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace effectgen {

std::string effectName(int effectId, int resDir)
{
    // The longest result is 26 characters, with two ints of 11 characters each, so it fits.
    char name[32];
    std::snprintf(name, sizeof name, "se_%05d_%d", effectId, resDir);
    return name;
}

Sheet drawSheet(const std::string& name, int frames, int frameWidth, int frameHeight, const FramePainter& paint)
{
    Sheet sheet{name, frames, frameWidth, frameHeight, {}};
    sheet.pixels.resize(size_t(sheet.width()) * size_t(sheet.height()) * 4);
    for (int frame = 0; frame < frames; ++frame)
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x) {
                const Rgba c = paint(frame, x, y);
                // With two frames 64 wide, pixel (3, 2) of frame 1 is in column 67 of a 128-pixel
                // row: pixel 2 * 128 + 67 = 323, byte 1292.
                uint8_t* p = &sheet.pixels[(size_t(y) * size_t(sheet.width()) + size_t(frame * frameWidth + x)) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
    return sheet;
}

std::string sheetPlist(const Sheet& sheet)
{
    const std::string size = "{" + std::to_string(sheet.frameWidth) + "," + std::to_string(sheet.frameHeight) + "}";
    std::string frames;
    for (int i = 0; i < sheet.frames; ++i) {
        char suffix[24]; // room for any int, so the format can never be cut short
        std::snprintf(suffix, sizeof suffix, "_%03d.png", i);
        // Frames are stored untrimmed, hence the zero offset and the full source rectangle. For 64
        // x 64 frames, frame 2 gets {{128,0},{64,64}}.
        frames += "<key>" + sheet.name + suffix + "</key><dict><key>frame</key><string>{{" +
                  std::to_string(i * sheet.frameWidth) + ",0}," + size + "}</string><key>offset</key>" +
                  "<string>{0,0}</string><key>rotated</key><false/><key>sourceColorRect</key><string>{{0,0}," +
                  size + "}</string><key>sourceSize</key><string>" + size + "</string></dict>";
    }
    const std::string sheetSize = "{" + std::to_string(sheet.width()) + "," + std::to_string(sheet.height()) + "}";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           frames + "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>size</key><string>" +
           sheetSize + "</string><key>textureFileName</key><string>" + sheet.name +
           ".png</string></dict></dict></plist>\n";
}

bool writeSheet(const std::string& folder, const Sheet& sheet)
{
    // The extensions are appended to this text, so a dot inside the name is kept.
    const std::filesystem::path base = std::filesystem::path(folder) / sheet.name;
    std::ofstream plist(base.string() + ".plist", std::ios::binary);
    plist << sheetPlist(sheet);
    // Flushing brings out a failed open or write here, before the picture is started.
    if (!plist.flush())
        return false;
    return engine::FrameCapture::writePNG(base.string() + ".png", sheet.pixels, sheet.width(), sheet.height());
}

} // namespace effectgen
