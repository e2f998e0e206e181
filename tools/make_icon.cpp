// Draws the game's icon at build time: a tower crane lifting a block against
// an evening sky, on a rounded square. Writes sitework-SIZE.png for each size
// into the folder given on the command line:
//
//   sw_make_icon OUT_DIR [SIZE ...]     (default sizes 48 128 256)
//
// Shapes are measured on a 0..1 square and each pixel is sampled 4x4 times,
// so every size is drawn from the same design with smooth edges.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/png.hpp"

namespace {

struct Colour {
    float r, g, b, a;
};

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Over `under`, premultiplied-free: `over` at its own alpha.
Colour blend(Colour under, Colour over) {
    float a = over.a + under.a * (1 - over.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto ch = [&](float o, float u) { return (o * over.a + u * under.a * (1 - over.a)) / a; };
    return {ch(over.r, under.r), ch(over.g, under.g), ch(over.b, under.b), a};
}

bool in_rounded_square(float x, float y, float radius) {
    float dx = std::max({radius - x, x - (1 - radius), 0.0f});
    float dy = std::max({radius - y, y - (1 - radius), 0.0f});
    return dx * dx + dy * dy <= radius * radius;
}

bool in_rect(float x, float y, float x0, float y0, float x1, float y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Within `half_width` of the segment a-b.
bool on_segment(float x, float y, float ax, float ay, float bx, float by, float half_width) {
    float vx = bx - ax, vy = by - ay;
    float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    float dx = x - (ax + t * vx), dy = y - (ay + t * vy);
    return dx * dx + dy * dy <= half_width * half_width;
}

// The design at one point of the 0..1 square (y down).
Colour sample(float x, float y) {
    if (!in_rounded_square(x, y, 0.18f)) return {0, 0, 0, 0};
    const Colour sky_top{0.20f, 0.42f, 0.78f, 1}, sky_low{0.98f, 0.70f, 0.36f, 1};
    Colour c = mix(sky_top, sky_low, std::clamp((y - 0.05f) / 0.75f, 0.0f, 1.0f));
    const Colour steel{0.16f, 0.17f, 0.20f, 1}, yellow{1.0f, 0.78f, 0.10f, 1};
    const Colour block{0.85f, 0.33f, 0.16f, 1}, ground{0.30f, 0.26f, 0.22f, 1};
    // Ground with a hazard stripe along its edge.
    if (y > 0.84f) c = ground;
    if (y > 0.80f && y <= 0.84f) c = (static_cast<int>((x + y) * 20) % 2) ? yellow : steel;
    // Mast: two legs and the lattice between them.
    bool mast =
        in_rect(x, y, 0.26f, 0.22f, 0.29f, 0.80f) || in_rect(x, y, 0.35f, 0.22f, 0.38f, 0.80f);
    for (int i = 0; i < 6 && !mast; ++i) {
        float top = 0.22f + 0.097f * static_cast<float>(i);
        mast = on_segment(x, y, 0.275f, top, 0.365f, top + 0.097f, 0.012f);
    }
    if (mast) c = yellow;
    // Jib to the right, counter-jib to the left, the tower head and its ties.
    if (in_rect(x, y, 0.12f, 0.19f, 0.88f, 0.23f)) c = yellow;
    if (on_segment(x, y, 0.32f, 0.08f, 0.80f, 0.19f, 0.010f) ||
        on_segment(x, y, 0.32f, 0.08f, 0.16f, 0.19f, 0.010f) ||
        in_rect(x, y, 0.30f, 0.08f, 0.34f, 0.19f))
        c = steel;
    if (in_rect(x, y, 0.12f, 0.23f, 0.21f, 0.30f)) c = steel;  // counterweight
    // Trolley, cable, hook and the block it lifts.
    if (in_rect(x, y, 0.64f, 0.23f, 0.70f, 0.26f)) c = steel;
    if (in_rect(x, y, 0.665f, 0.26f, 0.675f, 0.50f)) c = steel;
    if (on_segment(x, y, 0.67f, 0.50f, 0.58f, 0.55f, 0.008f) ||
        on_segment(x, y, 0.67f, 0.50f, 0.76f, 0.55f, 0.008f))
        c = steel;
    if (in_rect(x, y, 0.56f, 0.55f, 0.78f, 0.68f)) {
        bool mortar = std::fmod(y - 0.55f, 0.065f) < 0.008f;
        c = mortar ? Colour{0.95f, 0.86f, 0.74f, 1} : block;
    }
    return c;
}

sw::png::Image draw(int size) {
    sw::png::Image image;
    image.width = size;
    image.height = size;
    image.channels = 4;
    image.pixels.resize(static_cast<std::size_t>(size) * size * 4);
    constexpr int kSub = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    float x =
                        (static_cast<float>(px) + (sx + 0.5f) / kSub) / static_cast<float>(size);
                    float y =
                        (static_cast<float>(py) + (sy + 0.5f) / kSub) / static_cast<float>(size);
                    Colour c = blend({0, 0, 0, 0}, sample(x, y));
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            auto* out = &image.pixels[(static_cast<std::size_t>(py) * size + px) * 4];
            auto byte = [](float v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            out[0] = byte(a > 0 ? r / a : 0);
            out[1] = byte(a > 0 ? g / a : 0);
            out[2] = byte(a > 0 ? b / a : 0);
            out[3] = byte(a / (kSub * kSub));
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sw_make_icon OUT_DIR [SIZE ...]\n");
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {48, 128, 256};
    std::filesystem::create_directories(argv[1]);
    for (int size : sizes) {
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "sw_make_icon: size %d is not 16 to 1024\n", size);
            return 2;
        }
        std::string path = std::string(argv[1]) + "/sitework-" + std::to_string(size) + ".png";
        std::string error;
        if (!sw::png::write_file(path, draw(size), error)) {
            std::fprintf(stderr, "sw_make_icon: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
