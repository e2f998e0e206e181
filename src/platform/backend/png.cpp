/*
 * Turns images into PNG bytes and back without a compression library. Writing puts a filter byte
 * before each row, wraps the rows in a zlib stream of stored blocks and frames that as chunks.
 * Reading goes the other way: it checks the chunks and joins their image data, unpacks the blocks,
 * compares checksum and size, then undoes the row filters. The two file functions put the path
 * into the errors and leave the format to encode and decode.
 */
#include "platform/backend/png.hpp"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/services/data_folders.hpp"

namespace sw::png {

namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// The length field of a stored block is 16 bits wide, so longer data has to be split.
constexpr std::size_t kMaxStored = 65535;  // bytes in one stored deflate block

// One entry per byte value for the reflected CRC-32 polynomial, so crc() takes a byte per step
// instead of a bit. Built on the first call and kept.
const std::array<std::uint32_t, 256>& crc_table() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Starts from all ones and inverts at the end, as PNG's CRC requires. The low byte of the running
// value, mixed with the next data byte, picks the table entry.
std::uint32_t crc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) c = crc_table()[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The low half is one plus the sum of the bytes, the high half the sum of all those running
// values, both modulo 65521. The single byte 5 gives a = 6 and b = 6, so 0x00060006. Reducing at
// every step keeps the sums far from overflowing.
std::uint32_t adler32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Most significant byte first, as PNG stores its numbers and zlib its checksum: 258 becomes 0, 0,
// 1, 2.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reverse of put32; the caller makes sure that four bytes are there.
std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// The length counts the data alone, while the CRC covers type and data but not the length. An
// empty IEND therefore still takes 12 bytes.
void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc(out.data() + start, out.size() - start));
}

// Picks whichever of left, up and upper left lies closest to a + b - c. Ties go to a, then b; the
// format fixes that order. With a = 10, b = 20, c = 12, p is 18, the distances are 8, 2 and 6, and
// b wins.
int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

// The pixels must hold width * height * channels bytes, which write_file checks before calling. A
// 2x2 RGB image gives 14 raw bytes: two rows of one filter byte and six samples.
std::vector<std::uint8_t> encode(const Image& image) {
    const std::size_t row = static_cast<std::size_t>(image.width) * image.channels;
    // Each row: filter type 0, then the pixels as they are.
    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const std::uint8_t* src = image.pixels.data() + row * y;
        raw.insert(raw.end(), src, src + row);
    }

    // The zlib header: deflate with a 32 KiB window, and a second byte that makes the pair
    // divisible by 31 (0x7801 is 31 * 991), which decode tests.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    // The body runs at least once, so even empty data gets a final block. 70000 raw bytes become
    // one block of 65535 and a last one of 4465.
    do {
        std::size_t n = std::min(kMaxStored, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        // Deflate wants the length low byte first, unlike PNG's own numbers, and then its
        // complement: 14 is written as 0e 00 f1 ff.
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Taken over the raw rows, not over the blocks that carry them.
    put32(z, adler32(raw.data(), raw.size()));

    std::vector<std::uint8_t> out(kSignature, kSignature + 8);
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(image.width));
    put32(header, static_cast<std::uint32_t>(image.height));
    header.push_back(8);                            // bits per channel
    header.push_back(image.channels == 4 ? 6 : 2);  // RGBA or RGB
    header.insert(header.end(), {0, 0, 0});         // deflate, adaptive filters, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

// Works on a local image and moves it to `out` at the very end, so a failure leaves `out` as it
// was.
bool decode(const std::vector<std::uint8_t>& bytes, Image& out, std::string& error) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        error = "not a PNG file (bad signature)";
        return false;
    }
    std::vector<std::uint8_t> z;
    bool have_header = false, ended = false;
    Image image;
    std::size_t pos = 8;
    while (!ended) {
        // A chunk takes at least 12 bytes: length, type and CRC around no data. Passing this test
        // also keeps the subtraction in the next one from wrapping below zero.
        if (pos + 12 > bytes.size()) {
            error = "truncated at byte " + std::to_string(pos) + " (no IEND chunk)";
            return false;
        }
        std::uint32_t length = get32(&bytes[pos]);
        if (length > bytes.size() - pos - 12) {
            error = "chunk at byte " + std::to_string(pos) + " runs past the end of the file";
            return false;
        }
        const std::uint8_t* type = &bytes[pos + 4];
        const std::uint8_t* data = type + 4;
        std::string name(reinterpret_cast<const char*>(type), 4);
        if (crc(type, length + 4) != get32(data + length)) {
            error = name + " chunk at byte " + std::to_string(pos) + " has a bad checksum";
            return false;
        }
        if (name == "IHDR") {
            if (length != 13) {
                error = "IHDR chunk has " + std::to_string(length) + " bytes, not 13";
                return false;
            }
            image.width = static_cast<int>(get32(data));
            image.height = static_cast<int>(get32(data + 4));
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] || data[11] ||
                data[12]) {
                error = "only 8-bit RGB or RGBA without interlacing is read";
                return false;
            }
            // A size too large for int turns negative in the cast and is caught here. The cap
            // bounds the pixels allocated later to 16384 * 16384 * 4 bytes, 1 GiB.
            if (image.width <= 0 || image.height <= 0 || image.width > 16384 ||
                image.height > 16384) {
                error = "image size " + std::to_string(image.width) + "x" +
                        std::to_string(image.height) + " is out of range";
                return false;
            }
            image.channels = data[9] == 6 ? 4 : 3;
            have_header = true;
        } else if (name == "IDAT") {
            // One zlib stream may be spread over several IDAT chunks, so the parts are joined
            // before any is unpacked.
            z.insert(z.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        // Chunks of other types are stepped over here, after their checksum has matched.
        pos += 12 + length;
    }
    if (!have_header) {
        error = "no IHDR chunk";
        return false;
    }

    // zlib stream of stored deflate blocks.
    if (z.size() < 6 || (z[0] & 0x0f) != 8 || ((z[0] << 8) | z[1]) % 31 != 0 || (z[1] & 0x20)) {
        // The low nibble 8 means deflate, and bit 0x20 would announce a preset dictionary, which
        // is not handled.
        error = "image data is not a plain zlib stream";
        return false;
    }
    std::vector<std::uint8_t> raw;
    std::size_t p = 2;
    for (bool last = false; !last;) {
        if (p + 5 > z.size()) {
            error = "image data ends inside a block header";
            return false;
        }
        // Bit 0 marks the last block, the two bits above it the type, 0 being stored. Stored data
        // starts on a byte boundary, so p can advance in whole bytes.
        last = z[p] & 1;
        if ((z[p] >> 1) & 3) {
            error = "compressed image data is not supported (only stored blocks)";
            return false;
        }
        std::size_t n = z[p + 1] | (z[p + 2] << 8);
        std::size_t check = z[p + 3] | (z[p + 4] << 8);
        if ((n ^ 0xffff) != check) {
            error = "stored block at byte " + std::to_string(p) + " has a bad length";
            return false;
        }
        p += 5;
        if (p + n > z.size()) {
            error = "stored block at byte " + std::to_string(p) + " runs past the data";
            return false;
        }
        raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(p),
                   z.begin() + static_cast<std::ptrdiff_t>(p + n));
        p += n;
    }
    if (p + 4 > z.size() || get32(&z[p]) != adler32(raw.data(), raw.size())) {
        error = "image data has a bad checksum";
        return false;
    }

    const std::size_t row = static_cast<std::size_t>(image.width) * image.channels;
    // The filter loop indexes raw without further checks, so the size has to match exactly.
    if (raw.size() != (row + 1) * image.height) {
        error = "image data has " + std::to_string(raw.size()) + " bytes, expected " +
                std::to_string((row + 1) * image.height);
        return false;
    }
    image.pixels.resize(row * image.height);
    const int bpp = image.channels;
    // Rows go top to bottom because `up` points at the finished row above in the output, not at
    // its filtered bytes.
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = raw.data() + (row + 1) * y;
        std::uint8_t* dst = image.pixels.data() + row * y;
        const std::uint8_t* up = y > 0 ? dst - row : nullptr;
        int filter = src[0];
        ++src;
        for (std::size_t i = 0; i < row; ++i) {
            // Neighbours are one whole pixel back, so a channel is predicted from the same
            // channel. Outside the image they count as 0.
            int a = i >= static_cast<std::size_t>(bpp) ? dst[i - bpp] : 0;
            int b = up ? up[i] : 0;
            int c = up && i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4:
                    predicted = paeth(a, b, c);
                    break;
                default:
                    error = "row " + std::to_string(y) + " has unknown filter " +
                            std::to_string(filter);
                    return false;
            }
            // The sum wraps modulo 256: a stored 200 on a prediction of 100 gives 44.
            dst[i] = static_cast<std::uint8_t>(src[i] + predicted);
        }
    }
    out = std::move(image);
    return true;
}

bool write_file(const std::string& path, const Image& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 || (image.channels != 3 && image.channels != 4) ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * image.height * image.channels) {
        error = path + ": nothing to write (bad image size)";
        return false;
    }
    std::vector<std::uint8_t> bytes = encode(image);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a failed last write shows in the test below, as
    // does a file that never opened.
    f.close();
    if (!f) {
        error = path + ": cannot write the file";
        return false;
    }
    return true;
}

bool read_file(const std::string& path, Image& out, std::string& error) {
    std::string why;
    auto text = read_asset(path, &why);
    if (!text) {
        error = path + ": cannot read the file (" + why + ")";
        return false;
    }
    const std::vector<std::uint8_t> bytes(text->begin(), text->end());
    if (!decode(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace sw::png
