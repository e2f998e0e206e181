#pragma once
// A small PNG writer for screenshots (8-bit RGB or RGBA, stored deflate
// blocks, so no compression library) and a reader for files written the
// same way (any of the five row filters; compressed data is refused).

#include <cstdint>
#include <string>
#include <vector>

namespace sw::png {

struct Image {
    int width = 0, height = 0;
    int channels = 0;                  // 3 (RGB) or 4 (RGBA)
    std::vector<std::uint8_t> pixels;  // rows from the top, channels interleaved

    const std::uint8_t* at(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
    }
};

std::vector<std::uint8_t> encode(const Image& image);
// False with `error` saying what is wrong (and at which byte or chunk).
bool decode(const std::vector<std::uint8_t>& bytes, Image& out, std::string& error);

// Errors name the file.
bool write_file(const std::string& path, const Image& image, std::string& error);
bool read_file(const std::string& path, Image& out, std::string& error);

}  // namespace sw::png
