// Checks pixels of the screenshots a window script took. The script holds
// the checks in lines of the form
//   #? FILE X Y W H MODE #RRGGBB TOLERANCE
// over the rect X,Y (top-left) of W x H pixels, where MODE is
//   near       every pixel within TOLERANCE of the colour on each channel
//   far        every pixel further than TOLERANCE on some channel
//   some-near  at least one pixel near
//   some-far   at least one pixel far (e.g. text drawn on a panel)
// X, Y, W and H may end in % to be fractions of the picture's width (X, W) or
// height (Y, H), so one line holds for a script run at several sizes.
// Usage: sw_pixel_check DIR SCRIPT (FILE is read from DIR).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/backend/png.hpp"

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Wants exactly # and six characters; the check on end turns down a tail that is not hex.
// "#f2b705" gives 242, 183, 5. On failure out keeps its old value.
bool parse_color(const std::string& s, Rgb& out) {
    if (s.size() != 7 || s[0] != '#') return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str() + 1, &end, 16);
    if (*end) return false;
    out = {static_cast<int>(v >> 16) & 255, static_cast<int>(v >> 8) & 255,
           static_cast<int>(v) & 255};
    return true;
}

std::string hex(Rgb c) {
    // Room for #, six digits and the closing zero, which is enough as long as each channel is 0 to
    // 255.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// The largest difference on any one channel, which makes near and far exact opposites: 26,153,51
// against 28,150,51 is 3 apart, so it is near with tolerance 3 and far with tolerance 2.
int distance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// "120" is pixels, "12.5%" a share of `size`; false when it is neither.
bool parse_length(const std::string& s, int size, int& out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return false;
    if (*end == '%' && end[1] == 0) {
        out = static_cast<int>(v * size / 100.0 + 0.5);
        return true;
    }
    if (*end) return false;
    out = static_cast<int>(v);
    return v == out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sw_pixel_check DIR SCRIPT\n");
        return 2;
    }
    std::string dir = argv[1], script = argv[2];
    std::ifstream in(script);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", script.c_str());
        return 2;
    }
    std::map<std::string, sw::png::Image> images;
    int checks = 0, failures = 0, line_number = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        if (line.rfind("#? ", 0) != 0) continue;
        std::istringstream words(line.substr(3));
        std::string file, mode, color_text, xs, ys, ws, hs;
        int x = 0, y = 0, w = 0, h = 0, tolerance;
        Rgb want;
        std::string where = script + ":" + std::to_string(line_number) + ": ";
        if (!(words >> file >> xs >> ys >> ws >> hs >> mode >> color_text >> tolerance) ||
            !parse_color(color_text, want) ||
            (mode != "near" && mode != "far" && mode != "some-near" && mode != "some-far")) {
            std::fprintf(stderr, "%sbad check line\n", where.c_str());
            return 2;
        }
        ++checks;
        auto found = images.find(file);
        if (found == images.end()) {
            std::string error;
            sw::png::Image image;
            if (!sw::png::read_file(dir + "/" + file, image, error)) {
                std::fprintf(stderr, "%s%s\n", where.c_str(), error.c_str());
                ++failures;
                continue;
            }
            found = images.emplace(file, std::move(image)).first;
        }
        const sw::png::Image& image = found->second;
        if (!parse_length(xs, image.width, x) || !parse_length(ys, image.height, y) ||
            !parse_length(ws, image.width, w) || !parse_length(hs, image.height, h) || w <= 0 ||
            h <= 0) {
            std::fprintf(stderr, "%sbad check line\n", where.c_str());
            return 2;
        }
        if (x < 0 || y < 0 || x + w > image.width || y + h > image.height) {
            std::fprintf(stderr, "%s%d,%d %dx%d is outside the %dx%d picture\n", where.c_str(), x,
                         y, w, h, image.width, image.height);
            ++failures;
            continue;
        }
        bool want_near = mode == "near" || mode == "some-near";
        bool every = mode == "near" || mode == "far";
        int matching = 0;
        Rgb counter_example, closest, farthest;
        int closest_distance = 1 << 30, farthest_distance = -1;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px) {
                const std::uint8_t* p = image.at(px, py);
                Rgb got{p[0], p[1], p[2]};
                int d = distance(got, want);
                bool match = want_near ? d <= tolerance : d > tolerance;
                if (match) {
                    ++matching;
                } else {
                    counter_example = got;
                }
                if (d < closest_distance) {
                    closest_distance = d;
                    closest = got;
                }
                if (d > farthest_distance) {
                    farthest_distance = d;
                    farthest = got;
                }
            }
        bool ok = every ? matching == w * h : matching > 0;
        if (!ok) {
            ++failures;
            std::string got = every       ? hex(counter_example)
                              : want_near ? "at best " + hex(closest)
                                          : "at most " + hex(farthest);
            std::fprintf(stderr, "%s%s %d,%d %dx%d: expected %s %s (tolerance %d), got %s\n",
                         where.c_str(), file.c_str(), x, y, w, h, mode.c_str(), color_text.c_str(),
                         tolerance, got.c_str());
        }
    }
    if (checks == 0) {
        std::fprintf(stderr, "%s: no \"#? \" check lines\n", script.c_str());
        return 2;
    }
    std::printf("%d of %d pixel checks passed\n", checks - failures, checks);
    return failures ? 1 : 0;
}
