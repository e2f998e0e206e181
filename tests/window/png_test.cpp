// The screenshot PNG writer and its reader: round trips, every row filter,
// and damaged files named as such instead of read as pictures.
#include "platform/backend/png.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills the picture with scattered bytes that are the same on each call; the first are 0, 187 and
// 119. Swapped channels or shifted rows then show up as a mismatch, which a flat colour would
// hide.
sw::png::Image pattern(int w, int h, int channels) {
    sw::png::Image image{w, h, channels, {}};
    image.pixels.resize(static_cast<std::size_t>(w) * h * channels);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return image;
}

// ---- A second, independent encoder: any filters, for the reader's sake -----

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in only for a set bit.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Highest byte first, as PNG and the zlib checksum want it: 13 becomes 0, 0, 0, 13.
void put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, but the checksum runs over type and data, hence the joined
// body. type must have four characters.
void chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()));
}

// The order of the comparisons settles ties, left before above before upper left, and must match
// the reader's. With a=20, b=10, c=12 the estimate is 18, and a is closest at distance 2.
int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Rows filtered with `filter` (0..4), stored in one deflate block.
Bytes encode_filtered(const sw::png::Image& img, int filter) {
    const std::size_t row = static_cast<std::size_t>(img.width) * img.channels;
    Bytes raw;
    for (int y = 0; y < img.height; ++y) {
        raw.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t i = 0; i < row; ++i) {
            auto px = [&](int yy, std::size_t ii) -> int {
                return yy < 0 ? 0 : img.pixels[row * yy + ii];
            };
            // Neighbours are a whole pixel away, so a is the same channel of the pixel to the
            // left, b of the one above and c of the one above left; outside the picture they count
            // as 0.
            int a = i >= static_cast<std::size_t>(img.channels) ? px(y, i - img.channels) : 0;
            int b = px(y - 1, i);
            int c = i >= static_cast<std::size_t>(img.channels) ? px(y - 1, i - img.channels) : 0;
            int predict[] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
            // The difference wraps to a byte, and adding the prediction back wraps again: 5 - 10
            // is stored as 251, and 251 + 10 gives 5.
            raw.push_back(static_cast<std::uint8_t>(px(y, i) - predict[filter]));
        }
    }
    // The zlib header, then one final stored block: its length and the complement, low byte first.
    // Sixteen bits limit raw to 65535 bytes, so pictures must stay small; 17x9 with 4 channels
    // makes 9 * (1 + 68) = 621, stored as 0x6d, 0x02.
    Bytes z = {0x78,
               0x01,
               1,
               static_cast<std::uint8_t>(raw.size()),
               static_cast<std::uint8_t>(raw.size() >> 8),
               static_cast<std::uint8_t>(~raw.size()),
               static_cast<std::uint8_t>(~raw.size() >> 8)};
    z.insert(z.end(), raw.begin(), raw.end());
    // Adler-32 over the unpacked bytes, filter bytes included.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes header;
    put32(header, static_cast<std::uint32_t>(img.width));
    put32(header, static_cast<std::uint32_t>(img.height));
    // Eight bits a channel, colour type 6 for RGBA or 2 for RGB, no interlacing.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(img.channels == 4 ? 6 : 2), 0, 0, 0});
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

// ---- Tests ------------------------------------------------------------------

TEST(Png, RoundTripsEverySizeAndChannelCount) {
    // 200x150 RGB needs several stored blocks (each holds at most 65535 bytes).
    for (auto [w, h, ch] : {std::tuple{1, 1, 3}, std::tuple{3, 5, 4}, std::tuple{200, 150, 3},
                            std::tuple{129, 257, 4}}) {
        sw::png::Image in = pattern(w, h, ch), out;
        std::string error;
        ASSERT_TRUE(sw::png::decode(sw::png::encode(in), out, error)) << error;
        EXPECT_EQ(out.width, w);
        EXPECT_EQ(out.height, h);
        EXPECT_EQ(out.channels, ch);
        EXPECT_EQ(out.pixels, in.pixels) << w << "x" << h;
    }
}

TEST(Png, ReadsEveryRowFilter) {
    sw::png::Image in = pattern(17, 9, 4);
    for (int filter = 0; filter <= 4; ++filter) {
        sw::png::Image out;
        std::string error;
        ASSERT_TRUE(sw::png::decode(encode_filtered(in, filter), out, error))
            << "filter " << filter << ": " << error;
        EXPECT_EQ(out.pixels, in.pixels) << "filter " << filter;
    }
}

struct Damage {
    const char* name;
    void (*spoil)(Bytes&);
    const char* message;
};

// The offsets follow from the format: signature in bytes 0 to 7, IHDR length from 8, type from 12,
// data from 16, checksum from 29. IEND takes the last 12 bytes, so cutting 12 ends cleanly between
// chunks, while cutting 20 tears the chunk before it.
const Damage kDamage[] = {
    {"signature", [](Bytes& b) { b[1] = 'Q'; }, "bad signature"},
    {"cut_short", [](Bytes& b) { b.resize(b.size() - 20); }, "runs past the end of the file"},
    {"no_end", [](Bytes& b) { b.resize(b.size() - 12); }, "no IEND chunk"},
    {"pixel_byte", [](Bytes& b) { b[b.size() / 2] ^= 0x40; }, "bad checksum"},
    {"header_crc", [](Bytes& b) { b[29] ^= 1; }, "IHDR chunk at byte 8 has a bad checksum"},
    {"long_chunk", [](Bytes& b) { b[8] = 0x7f; }, "runs past the end"},
};

class PngDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(PngDamage, IsRefusedWithWhatIsWrong) {
    Bytes bytes = sw::png::encode(pattern(40, 30, 3));
    GetParam().spoil(bytes);
    sw::png::Image out;
    std::string error;
    EXPECT_FALSE(sw::png::decode(bytes, out, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The name becomes part of the test's name, where only letters, digits and underscores are
// allowed.
INSTANTIATE_TEST_SUITE_P(Cases, PngDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Png, CompressedDataIsRefusedNotMisread) {
    Bytes bytes = encode_filtered(pattern(4, 4, 3), 0);
    // Turn the stored block into a fixed-Huffman one and fix the chunk's CRC.
    std::size_t idat = 8 + 12 + 13;  // signature, then IHDR
    bytes[idat + 8 + 2] = 0x03;      // BFINAL, BTYPE 01
    // The length is read from the chunk, 63 here. The new checksum must be right, or the reader
    // would refuse the file for that and not for its compression.
    std::uint32_t length =
        (bytes[idat] << 24) | (bytes[idat + 1] << 16) | (bytes[idat + 2] << 8) | bytes[idat + 3];
    std::uint32_t c = crc32(&bytes[idat + 4], length + 4);
    for (int i = 0; i < 4; ++i)
        bytes[idat + 8 + length + i] = static_cast<std::uint8_t>(c >> (24 - 8 * i));
    sw::png::Image out;
    std::string error;
    EXPECT_FALSE(sw::png::decode(bytes, out, error));
    EXPECT_NE(error.find("compressed"), std::string::npos) << error;
}

TEST(Png, FilesNameThemselvesInErrors) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "sw-png-test";
    fs::create_directories(dir);
    std::string error;
    sw::png::Image in = pattern(8, 8, 3), out;
    ASSERT_TRUE(sw::png::write_file((dir / "a.png").string(), in, error)) << error;
    ASSERT_TRUE(sw::png::read_file((dir / "a.png").string(), out, error)) << error;
    EXPECT_EQ(out.pixels, in.pixels);

    EXPECT_FALSE(sw::png::read_file((dir / "missing.png").string(), out, error));
    EXPECT_NE(error.find("missing.png: cannot read"), std::string::npos) << error;
    // The writer does not create missing folders; it must fail and name the path.
    EXPECT_FALSE(sw::png::write_file((dir / "no" / "such" / "dir.png").string(), in, error));
    EXPECT_NE(error.find("dir.png"), std::string::npos) << error;
    sw::png::Image empty;
    EXPECT_FALSE(sw::png::write_file((dir / "empty.png").string(), empty, error));
    fs::remove_all(dir);
}

}  // namespace
