/*
 * Checks how text is broken into lines and fitted into a box, using fonts whose widths are simple
 * arithmetic, so that each expected line can be worked out by hand. Breaking is tested on its own,
 * with a given width function. The full layout comes next: it wraps at the wanted size, shrinks
 * down to a floor, and as a last resort drops text and ends with an ellipsis. The rule that sets
 * the floor has its own table.
 */
#include "platform/ui/text_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace tl = sw::text_layout;

// Counts the bytes that start a UTF-8 character by leaving out continuation bytes, which have the
// form 10xxxxxx. The two bytes C3 A9 count as one.
int code_points(std::string_view s) {
    int n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A monospaced font: every code point is half the size wide; lines are the
// size high, 1.2 sizes apart.
const tl::Metrics kMono{
    [](int size, std::string_view s) { return code_points(s) * size / 2; },
    [](int size) { return size; },
    [](int size) { return size * 6 / 5; },
};

// Three bytes but one code point, so it takes the width of a single letter: 7 px at size 14.
const std::string kEllipsis = "\xE2\x80\xA6";

TEST(TextLayout, BreakLines) {
    // 10 px a code point, a box of 100: ten to a line.
    const tl::Measure ten = [](std::string_view s) { return code_points(s) * 10; };
    struct Case {
        const char* what;
        std::string text;
        int width;
        bool wrap;
        std::vector<std::string> lines;
        // Set when a word itself had to be broken, not when lines part at a space or newline.
        bool split = false;
    };
    const std::string e = "\xC3\xA9";  // two bytes
    std::string thirteen_e;
    // 13 characters in 26 bytes. Ten fit on a line, so the cut must fall after byte 20; counting
    // bytes as characters would put it after byte 10.
    for (int i = 0; i < 13; ++i) thirteen_e += e;
    const Case cases[] = {
        {"words", "the quick brown fox jumps", 100, true, {"the quick", "brown fox", "jumps"}},
        {"exactly full", "abcd efghi", 100, true, {"abcd efghi"}},
        {"one over", "abcde fghij", 100, true, {"abcde", "fghij"}},
        {"a word longer than the box",
         "abcdefghijklmnopqrstuvwxy",
         100,
         true,
         {"abcdefghij", "klmnopqrst", "uvwxy"},
         true},
        {"a long word after a short one",
         "ab abcdefghijklm and",
         100,
         true,
         {"ab", "abcdefghij", "klm and"},
         true},
        {"split between code points",
         thirteen_e,
         100,
         true,
         {thirteen_e.substr(0, 20), thirteen_e.substr(20)},
         true},
        {"explicit newlines",
         "one\ntwo three\n\nfour",
         100,
         true,
         {"one", "two three", "", "four"}},
        {"a newline where the box breaks anyway", "abcdefghij\nk", 100, true, {"abcdefghij", "k"}},
        {"spaces inside stay, at the end go", "a  b   c  ", 100, true, {"a  b   c"}},
        {"spaces at a break go", "abcdefgh     ijk", 100, true, {"abcdefgh", "ijk"}},
        {"leading spaces stay", "  indented", 100, true, {"  indented"}},
        {"only spaces", "     ", 100, true, {""}},
        {"empty", "", 100, true, {""}},
        {"tabs are spaces, control characters go",
         "a\tb\x01"
         "c\r",
         100,
         true,
         {"a bc"}},
        {"no wrap: newlines only",
         "the quick brown fox\njumps",
         100,
         false,
         {"the quick brown fox", "jumps"}},
        {"narrower than one character", "ab c", 5, true, {"a", "b", "c"}, true},
        // Wider than any atlas page: breaking does not care.
        {"a wide box", std::string(300, 'x') + " y", 4000, true, {std::string(300, 'x') + " y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tl::Broken b = tl::break_lines(c.text, c.width, ten, c.wrap);
        EXPECT_EQ(b.lines, c.lines);
        EXPECT_EQ(b.split_word, c.split);
    }
}

TEST(TextLayout, WrapsThenShrinksThenCuts) {
    struct Case {
        const char* what;
        std::string text;
        // In order: wanted size, smallest size, width, height and whether to wrap. At size 20 a
        // letter is 10 px wide and two lines take 24 + 20 = 44 px, so they do not fit a height of
        // 40.
        tl::Box box;
        int size;  // laid out at
        std::vector<std::string> lines;
        bool cut = false;
    };
    // At size 14 a letter is 7 px and a line step 16, so a box of 100 by 40 holds 14 letters and
    // two lines (16 + 14 = 30; a third needs 46). That is why the cut text ends in "four five six"
    // plus an ellipsis, 14 x 7 = 98 px. CONGRATULATIONS, 15 letters, fits 120 px at 16 but needs
    // 127 at 17.
    const Case cases[] = {
        {"fits as it is", "Play", {20, 14, 200, 40}, 20, {"Play"}},
        {"wraps rather than shrinks",
         "one two three four",
         {20, 14, 100, 100},
         20,
         {"one two", "three four"}},
        // 16 px needs two lines of 35 px in 32; 15 px 33; 14 px fits.
        {"shrinks to the largest size the box holds",
         "one two three four",
         {20, 10, 100, 32},
         14,
         {"one two three", "four"}},
        {"shrinks a long word before splitting it",
         "CONGRATULATIONS",
         {20, 14, 120, 100},
         16,
         {"CONGRATULATIONS"}},
        {"splits a word only at the floor",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
         {20, 14, 100, 100},
         14,
         {"ABCDEFGHIJKLMN", "OPQRSTUVWXYZ"}},
        {"cut past the floor: the lines that fit, the last with an ellipsis",
         "one two three four five six seven eight nine ten",
         {20, 14, 100, 40},
         14,
         {"one two three", "four five six" + kEllipsis},
         true},
        {"newlines the box cannot hold",
         "a\nb\nc\nd",
         {20, 20, 100, 40},
         20,
         {"a" + kEllipsis},
         true},
        {"no wrap: too wide at the floor is cut",
         "one two three four",
         {20, 14, 100, 100, false},
         14,
         {"one two three" + kEllipsis},
         true},
        {"no wrap: shrinks to fit the width",
         "one two three",
         {20, 10, 100, 100, false},
         15,
         {"one two three"}},
        {"no width at all", "Play", {20, 14, 0, 40}, 20, {""}, true},
        {"empty text", "", {20, 14, 100, 40}, 20, {""}},
        {"a floor above the size is the size", "Play", {20, 30, 200, 40}, 20, {"Play"}},
        {"a single line taller than the box still fits", "Play", {20, 14, 200, 5}, 20, {"Play"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tl::Layout l = tl::lay_out(c.text, c.box, kMono);
        EXPECT_EQ(l.pixel_size, c.size);
        std::vector<std::string> lines;
        for (const auto& line : l.lines) {
            lines.push_back(line.text);
            EXPECT_EQ(line.width, kMono.width(l.pixel_size, line.text)) << line.text;
            if (c.box.width > 0) {
                EXPECT_LE(line.width, c.box.width) << line.text;
            }
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(l.cut, c.cut);
    }
}

TEST(TextLayout, ShrinkingStopsAtTheTextsFloorAndNeverBelowReadable) {
    struct Case {
        int size;
        float min_scale;
        int floor;
    };
    const Case cases[] = {
        {40, 0.7f, 28}, {40, 0.5f, 20}, {40, 1.0f, 40},
        {18, 0.7f, 14}, {14, 0.7f, 14}, {12, 0.7f, 12},           // small text is left as set
        {40, 0.0f, 28}, {40, 5.0f, 28}, {40, std::nanf(""), 28},  // bad shares: the default
    };
    for (const Case& c : cases)
        EXPECT_EQ(tl::shrink_floor(c.size, c.min_scale), c.floor) << c.size << " " << c.min_scale;
}

}  // namespace
