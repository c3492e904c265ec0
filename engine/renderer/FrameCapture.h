#pragma once
// Writes the drawn frame, or any RGBA picture, as a PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class GLView;

class FrameCapture {
public:
    // Tightly packed RGBA rows, top row first. False and one log line when the file cannot be
    // written or the buffer is too small.
    static bool writePNG(const std::string& path, const uint8_t* rgba, size_t length, int width, int height);
    static bool writePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);
    // The view's current frame (read before the frame is shown).
    static bool captureFrame(const GLView& view, const std::string& path);
};

} // namespace engine
