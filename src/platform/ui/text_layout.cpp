/*
 * Breaks text into lines and picks the pixel size at which they fit a box. lay_out tries the asked
 * size, then the floor, and searches between them when the floor fits; if even the floor fails, it
 * drops lines and shortens others with an ellipsis. Each try runs break_lines afresh, since a new
 * size moves the breaks. Widths come from the caller's measure, and text is handled as UTF-8 so
 * that cuts fall between code points.
 */
#include "platform/ui/text_layout.hpp"

#include <algorithm>
#include <cmath>

namespace sw::text_layout {

namespace {

const char* const kEllipsis = "\xE2\x80\xA6";

// UTF-8 bytes after the first of a code point have the form 10xxxxxx; no line may be cut in front
// of one.
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Paragraphs at '\n'; tabs become spaces, other control characters go.
std::vector<std::string> paragraphs(std::string_view text) {
    // Starting with one paragraph makes empty text one empty line, and "a\n" two lines.
    std::vector<std::string> out(1);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\n')
            out.emplace_back();
        else if (ch == '\t')
            out.back() += ' ';
        else if (c >= 0x20 && c != 0x7F)
            out.back() += ch;
    }
    return out;
}

void trim_right(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Splits a word too wide for the box into pieces that fit, one code point
// at least each so the split always moves on.
void split_word(std::string_view word, int max_width, const Measure& width,
                std::vector<std::string>& lines) {
    while (!word.empty()) {
        std::size_t end = 0, fits = 0;
        while (end < word.size()) {
            std::size_t next = end + 1;
            while (next < word.size() && continuation(word[next])) ++next;
            // The fits > 0 test lets the first code point through even when it is too wide;
            // without it an empty piece would be cut off and the outer loop would not end.
            if (fits > 0 && width(word.substr(0, next)) > max_width) break;
            fits = end = next;
        }
        lines.emplace_back(word.substr(0, fits));
        word.remove_prefix(fits);
    }
}

void wrap_paragraph(const std::string& para, int max_width, const Measure& width, Broken& out) {
    std::string line;
    bool started = false;  // the line has a word (leading spaces of a paragraph stay)
    std::size_t i = 0;
    while (i < para.size()) {
        const std::size_t space_end = para.find_first_not_of(' ', i);
        if (space_end == std::string::npos) break;  // trailing spaces go
        const std::size_t word_end = std::min(para.find(' ', space_end), para.size());
        const std::string_view spaces(para.data() + i, space_end - i);
        const std::string_view word(para.data() + space_end, word_end - space_end);
        i = word_end;

        std::string candidate = line;
        // The line is measured again as a whole with its spaces and the new word, rather than by
        // adding up widths.
        candidate.append(spaces).append(word);
        if (width(candidate) <= max_width) {
            line = std::move(candidate);
            started = true;
            continue;
        }
        // With no word on the line yet there is nothing to push, so a first word that does not fit
        // behind its leading spaces loses them instead of leaving a blank line.
        if (started) {
            trim_right(line);
            out.lines.push_back(std::move(line));
            line.clear();
        }
        if (width(word) <= max_width) {
            line = std::string(word);
        } else {
            out.split_word = true;
            split_word(word, max_width, width, out.lines);
            // The last piece stays open as the current line, so the words that follow can join it.
            line = std::move(out.lines.back());
            out.lines.pop_back();
        }
        started = true;
    }
    trim_right(line);
    // Runs for blank paragraphs too, which keeps empty lines between paragraphs.
    out.lines.push_back(std::move(line));
}

struct Try {
    Broken broken;
    std::vector<int> widths;
    bool wide = false;  // a line is wider than the box
    bool tall = false;  // more lines than the box holds
};

Try try_size(std::string_view text, int size, const Box& box, const Metrics& m) {
    Try t;
    const Measure width = [&](std::string_view s) { return s.empty() ? 0 : m.width(size, s); };
    t.broken = break_lines(text, box.width, width, box.wrap);
    for (const auto& line : t.broken.lines) {
        t.widths.push_back(width(line));
        t.wide |= t.widths.back() > box.width;
    }
    const int n = static_cast<int>(t.broken.lines.size());
    // Full steps for the lines but one, plus one line's height: 3 lines with skip 20 and height 18
    // need 58. A single line is exempt however low the box is.
    t.tall = n > 1 && m.skip(size) * (n - 1) + m.height(size) > box.height;
    return t;
}

// A split word counts as a failure here, so text shrinks before its words are broken.
bool whole(const Try& t) {
    return !t.wide && !t.tall && !t.broken.split_word;
}

Layout from(const Try& t, int size) {
    Layout out;
    out.pixel_size = size;
    for (std::size_t i = 0; i < t.broken.lines.size(); ++i)
        out.lines.push_back({t.broken.lines[i], t.widths[i]});
    return out;
}

}  // namespace

Broken break_lines(std::string_view text, int max_width, const Measure& width, bool wrap) {
    Broken out;
    for (auto& para : paragraphs(text)) {
        if (wrap)
            wrap_paragraph(para, max_width, width, out);
        else
            out.lines.push_back(std::move(para));
    }
    return out;
}

int shrink_floor(int pixel_size, float min_scale) {
    const float share = min_scale >= 0.1f && min_scale <= 1.0f ? min_scale : kDefaultMinScale;
    const int scaled = static_cast<int>(std::ceil(static_cast<float>(pixel_size) * share));
    // Size 16 at share 0.5 scales to 8 but is held at 14; size 10 stays at 10, because the limit
    // is the smaller of the size and kReadablePx.
    return std::max(scaled, std::min(pixel_size, kReadablePx));
}

// Binary search on the number of code points kept, which relies on a longer head not measuring
// narrower. The ellipsis is part of each measured head, so the result fits with it included.
Line cut_line(std::string_view line, int max_width, const Measure& width) {
    std::vector<std::size_t> starts;  // of each code point, then the end
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!continuation(line[i])) starts.push_back(i);
    starts.push_back(line.size());
    Line best;
    if (max_width <= 0) return best;
    std::size_t lo = 0, hi = starts.size() - 1;  // code points kept
    while (lo <= hi) {
        const std::size_t mid = (lo + hi) / 2;
        std::string head(line.substr(0, starts[mid]));
        trim_right(head);
        head += kEllipsis;
        const int w = width(head);
        if (w <= max_width) {
            best = {std::move(head), w};
            lo = mid + 1;
        } else {
            // hi is unsigned, so going below 0 would wrap around and keep the loop running.
            if (mid == 0) break;
            hi = mid - 1;
        }
    }
    return best;
}

Layout lay_out(std::string_view text, const Box& box, const Metrics& m) {
    const int size = std::max(box.pixel_size, 1);
    // A floor below 1 becomes 1, and one above the asked size becomes that size, so text is not
    // enlarged.
    const int floor = std::clamp(box.min_size, 1, size);
    if (box.width <= 0) {
        // No room at all: shrinking cannot help.
        Layout out;
        out.pixel_size = size;
        out.lines.push_back({});
        out.cut = !text.empty();
        return out;
    }
    Try first = try_size(text, size, box, m);
    if (whole(first)) return from(first, size);

    Try low = try_size(text, floor, box, m);
    if (whole(low)) {
        // The largest size that fits: good at lo, not at hi.
        int lo = floor, hi = size;
        // low holds the try made at lo throughout. From 14 to 20: 17 fits, 18 does not, so the
        // result is 17.
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            Try t = try_size(text, mid, box, m);
            if (whole(t)) {
                lo = mid;
                low = std::move(t);
            } else {
                hi = mid;
            }
        }
        return from(low, lo);
    }
    if (!low.wide && !low.tall) return from(low, floor);  // whole, with a word split

    // Cut at the floor: the lines the box holds, each no wider than it.
    const Measure width = [&](std::string_view s) { return s.empty() ? 0 : m.width(floor, s); };
    Layout out = from(low, floor);
    out.cut = true;
    // The skip is held at 1 or more because it divides below. Height 18, skip 20 and a box 50 high
    // give 1 + 32 / 20 = 2 lines.
    const int height = m.height(floor), skip = std::max(m.skip(floor), 1);
    const std::size_t room =
        box.height >= height ? static_cast<std::size_t>(1 + (box.height - height) / skip) : 1;
    if (out.lines.size() > room) {
        out.lines.resize(room);
        Line& last = out.lines.back();
        // The last kept line gets its ellipsis even if it fits, to show that lines after it were
        // dropped.
        last = cut_line(last.text, box.width, width);
    }
    // Catches lines that are too wide without any being dropped, as happens with wrap off.
    for (Line& line : out.lines)
        if (line.width > box.width) line = cut_line(line.text, box.width, width);
    return out;
}

}  // namespace sw::text_layout
