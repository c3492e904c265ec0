// skygen: draws the layers of the demo's parallax sky into a folder, so the demo ships no outside art.
//
//   skygen OUTPUT_FOLDER
//
// Writes sky.png (the still gradient behind everything), hills.png (a far ridge) and clouds.png
// (a band of soft clouds); each of the two moving layers repeats seamlessly across its width.

#include "engine/renderer/FrameCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgba {
    double r, g, b, a;
};

using Shader = std::function<Rgba(int x, int y)>;

std::vector<uint8_t> render(int width, int height, const Shader& shade)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba c = shade(x, y);
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(c.a);
        }
    return pixels;
}

// A sum of sines whose periods divide the width, so that the picture repeats across it.
double waves(double x, int width, std::initializer_list<std::pair<int, double>> parts)
{
    double sum = 0;
    for (const auto& [cycles, amplitude] : parts)
        sum += amplitude * std::sin(2 * kPi * cycles * x / width + cycles);
    return sum;
}

// Rows are top first: deep blue at the top to a pale horizon.
Rgba sky(int, int y, int height)
{
    const double t = double(y) / (height - 1);
    return {0.15 + 0.6 * t, 0.3 + 0.55 * t, 0.65 + 0.3 * t, 1};
}

Rgba hills(int x, int y, int width, int height)
{
    const double ridge = height * 0.45 + waves(x, width, {{2, 30.0}, {5, 14.0}, {11, 6.0}});
    if (y < ridge)
        return {0, 0, 0, 0};
    const double depth = std::min(1.0, (y - ridge) / 80.0);
    return {0.25 - 0.1 * depth, 0.45 - 0.15 * depth, 0.4 - 0.1 * depth, 1};
}

Rgba clouds(int x, int y, int width, int height)
{
    const double centre = height * 0.5 + waves(x, width, {{3, 12.0}});
    const double thickness = 30 + waves(x, width, {{4, 14.0}, {9, 6.0}});
    const double d = std::abs(y - centre) / thickness;
    const double alpha = std::clamp(1.2 - d, 0.0, 1.0) * 0.85;
    return {1, 1, 1, alpha};
}

struct Picture {
    const char* name;
    int width;
    int height;
    std::function<Rgba(int, int, int, int)> shade;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("Usage: skygen OUTPUT_FOLDER\nDraws the demo's parallax sky (sky.png, hills.png, clouds.png).\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const Picture pictures[] = {
        {"sky.png", 1280, 720, [](int x, int y, int, int h) { return sky(x, y, h); }},
        {"hills.png", 2048, 200, hills},
        {"clouds.png", 2048, 120, clouds},
    };
    for (const Picture& p : pictures) {
        const auto pixels = render(p.width, p.height, [&](int x, int y) { return p.shade(x, y, p.width, p.height); });
        const std::string path = (folder / p.name).string();
        if (!engine::FrameCapture::writePNG(path, pixels, p.width, p.height)) {
            std::fprintf(stderr, "skygen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
