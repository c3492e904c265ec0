// artgen: draws the demo game's pictures into a folder, so the demo ships no outside art.
//
//   artgen OUTPUT_FOLDER
//
// Writes hero.png (a round character seen from above), tile.png (a grass tile) and
// title.png (the title banner's backdrop).

#include "engine/renderer/FrameCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 1 and the colour is not multiplied by alpha; render does the weighting.
struct RGBA {
    float r, g, b, a;
};

using Shader = std::function<RGBA(float x, float y)>;

// Renders the picture with 4 x 4 samples a pixel, so edges are smooth.
std::vector<uint8_t> render(int width, int height, const Shader& shade)
{
    // Four bytes a pixel in the order red, green, blue, alpha, row by row from the top.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            RGBA sum{0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625
                    // and 0.875 inside the pixel.
                    const RGBA c = shade(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
                    // Weighting by alpha keeps transparent black samples from darkening the edges.
                    // With 8 of 16 samples opaque white, red is 8 / 8 = 1, stored as 255, and
                    // alpha is 8 / 16, stored as 128.
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            const float alpha = sum.a / 16;
            auto channel = [&](float premultipliedSum) {
                // A fully transparent pixel has no alpha to divide by, so its colour becomes 0.
                return uint8_t(std::lround(std::clamp(sum.a > 0 ? premultipliedSum / sum.a : 0.0f, 0.0f, 1.0f) * 255));
            };
            p[0] = channel(sum.r);
            p[1] = channel(sum.g);
            p[2] = channel(sum.b);
            p[3] = uint8_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
        }
    return pixels;
}

RGBA hero(float x, float y)
{
    // The centre at 32, 32 assumes the 64 x 64 size given in main. Beyond radius 28 is empty, and
    // from 25 to 28 is the dark outline.
    const float dx = x - 32, dy = y - 32, d = std::sqrt(dx * dx + dy * dy);
    if (d > 28)
        return {0, 0, 0, 0};
    if (d > 25)
        return {0.1f, 0.1f, 0.2f, 1};
    // A lit sphere with two eyes looking down the screen.
    const float light = std::clamp(1.0f - std::hypot(x - 24, y - 22) / 40, 0.2f, 1.0f);
    for (float ex : {22.0f, 42.0f})
        if (std::hypot(x - ex, y - 36) < 4)
            return {1, 1, 1, 1};
    return {0.2f * light, 0.5f * light + 0.2f, 0.95f * light, 1};
}

RGBA tile(float x, float y)
{
    // n stays within -2 and 2, so green stays between 0.39 and 0.71 and nothing is clipped.
    const float n = std::sin(x * 0.9f) * std::cos(y * 1.3f) + std::sin((x + y) * 0.37f);
    return {0.25f + 0.05f * n, 0.55f + 0.08f * n, 0.25f, 1};
}

RGBA title(float x, float y)
{
    // Assumes the height of 128 given in main, so t runs from 0 at the top to nearly 1. The
    // stripes are diagonal, 16 pixels light and 16 plain.
    const float t = y / 128;
    const float stripe = std::fmod(x + y, 32.0f) < 16 ? 0.04f : 0.0f;
    return {0.15f + 0.3f * t + stripe, 0.1f + 0.1f * t + stripe, 0.35f + 0.3f * (1 - t) + stripe, 0.92f};
}

} // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists. Asking for help prints to
    // stdout and returns 0; a wrong count prints to stderr and returns 2.
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("Usage: artgen OUTPUT_FOLDER\nDraws the demo's pictures (hero.png, tile.png, title.png) into the folder.\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // This overload does not throw, and an existing folder is no error. Trouble with the folder is
    // left to the write check below.
    std::filesystem::create_directories(folder, error);
    struct Picture {
        const char* name;
        int width, height;
        Shader shade;
    };
    // Sizes belong to the shaders, which have their centres and gradients written in as numbers;
    // change both together.
    const Picture pictures[] = {{"hero.png", 64, 64, hero}, {"tile.png", 32, 32, tile}, {"title.png", 512, 128, title}};
    for (const Picture& p : pictures) {
        if (!engine::FrameCapture::writePNG((folder / p.name).string(), render(p.width, p.height, p.shade), p.width,
                                            p.height)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", (folder / p.name).string().c_str());
            return 1;
        }
    }
    return 0;
}
