// The clips the build synthesizes (tools/make_sounds.cpp) and their index.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/core/log.hpp"

namespace {

namespace fs = std::filesystem;
namespace audio = sw::sdl_audio;

// Samples of all channels share one vector, so the length is divided by both channels and rate:
// 44100 samples in stereo at 22050 Hz last 1 second. It means something only after a fmt chunk has
// filled in both.
struct Wav {
    int channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;  // interleaved
    double seconds() const { return static_cast<double>(samples.size()) / channels / rate; }
};

// Little-endian, built from the highest byte down: bytes 10 27 00 00 (hex) give 0x2710, or 10000.
// Each byte goes through unsigned char, as a signed char of 0x80 or more would spread its sign
// over the upper bits. There is no bounds check, so the caller must know that four bytes exist at
// `at`.
std::uint32_t u32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Reads a PCM WAV, walking its chunks; an empty `why` means it is valid.
Wav read_wav(const fs::path& path, std::string& why) {
    Wav w;
    std::ifstream f(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The length test comes first: compare throws if its start is past the end, and the size field
    // is read right after this.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        why = "not a RIFF/WAVE file";
        return w;
    }
    // The RIFF size leaves out its own field and the tag before it, 8 bytes together: a file of
    // 1044 bytes stores 1036. A truncated file, or one with bytes added, stops here.
    if (u32(b, 4) + 8 != b.size()) {
        why = "RIFF size " + std::to_string(u32(b, 4) + 8) + " but the file has " +
              std::to_string(b.size()) + " bytes";
        return w;
    }
    bool have_fmt = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        std::uint32_t size = u32(b, at + 4);
        // A chunk's size comes from the file, so it is checked before use; this keeps the sample
        // loop below inside the buffer.
        if (at + 8 + size > b.size()) {
            why = "chunk '" + id + "' runs past the end";
            return w;
        }
        if (id == "fmt ") {
            if (u16(b, at + 8) != 1) {
                why = "not PCM";
                return w;
            }
            w.channels = u16(b, at + 10);
            w.rate = static_cast<int>(u32(b, at + 12));
            w.bits = u16(b, at + 22);
            const int block = w.channels * w.bits / 8;
            // Both fields can be worked out from the others: mono 16-bit at 22050 Hz has a block
            // of 2 bytes and 44100 bytes a second.
            if (u16(b, at + 20) != block ||
                u32(b, at + 16) != static_cast<unsigned>(w.rate * block)) {
                why = "block align or byte rate disagree with the format";
                return w;
            }
            have_fmt = true;
        } else if (id == "data") {
            // The samples are decoded as 16-bit, and seconds() needs the channels and rate, so the
            // format must already be known.
            if (!have_fmt || w.bits != 16) {
                why = "data before a 16-bit fmt chunk";
                return w;
            }
            w.samples.resize(size / 2);
            for (std::size_t i = 0; i < w.samples.size(); ++i)
                w.samples[i] = static_cast<std::int16_t>(u16(b, at + 8 + 2 * i));
            // The first data chunk ends the walk, and chunks after it are not looked at. `why` is
            // left as the caller passed it, so it must start empty.
            return w;
        }
        // Chunks are padded to an even length and the pad byte is not in the size: a chunk of 5
        // bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    why = "no data chunk";
    return w;
}

// The index must hold exactly these names, so a clip added to the build or dropped from it has to
// change here too.
const char* const kClips[] = {"menu_music",   "gameplay_music", "click",     "level_complete",
                              "level_failed", "horn",           "engine_hum"};
const char* const kLoops[] = {"menu_music", "gameplay_music", "engine_hum"};

// Uses EXPECT because ASSERT needs a function returning void; after a failed read the caller still
// gets a map of whatever was parsed. A name listed twice becomes one entry with the later length.
std::map<std::string, double> index_of(const std::string& dir) {
    std::vector<audio::ClipInfo> clips;
    EXPECT_TRUE(audio::read_clip_index(dir, clips));
    std::map<std::string, double> out;
    for (auto& c : clips) out[c.name] = c.seconds;
    return out;
}

TEST(SoundRecipes, EveryClipIsAValidWavMatchingTheIndexAndAudible) {
    const std::string dir = audio::sounds_dir();
    auto index = index_of(dir);
    EXPECT_EQ(index.size(), std::size(kClips)) << "index in " << dir;
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        // Must stop here on a missing name: index[name] below would quietly insert it with a
        // length of 0.
        ASSERT_TRUE(index.count(name)) << "missing from the index";
        std::string why;
        Wav w = read_wav(fs::path(dir) / (std::string(name) + ".wav"), why);
        ASSERT_EQ(why, "");
        EXPECT_TRUE(w.channels == 1 || w.channels == 2);
        EXPECT_TRUE(w.rate == 22050 || w.rate == 44100);
        EXPECT_NEAR(w.seconds(), index[name], 1e-3);

        double sum = 0.0;
        int peak = 0;
        for (std::int16_t s : w.samples) {
            sum += static_cast<double>(s) * s;
            // Widened to int, so -32768 gives a peak of 32768 and fails the clipping check, just
            // as 32767 does.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        const double rms = std::sqrt(sum / static_cast<double>(w.samples.size()));
        // 2% of full scale, about 655. RMS covers the whole clip, so one loud click in a silent
        // file does not pass.
        EXPECT_GT(rms, 0.02 * 32768) << "not silent";
        EXPECT_LT(peak, 32767) << "no clipping";
    }
}

// A loop that jumps at its seam clicks every time round.
TEST(SoundRecipes, LoopsMeetAtTheirSeamNearZero) {
    const std::string dir = audio::sounds_dir();
    for (const char* name : kLoops) {
        SCOPED_TRACE(name);
        std::string why;
        Wav w = read_wav(fs::path(dir) / (std::string(name) + ".wav"), why);
        ASSERT_EQ(why, "");
        // With one channel, the last and first samples are true neighbours when the loop wraps;
        // interleaved stereo would compare right with left.
        ASSERT_EQ(w.channels, 1);
        const auto& s = w.samples;
        ASSERT_GT(s.size(), 2u);
        const int near_zero = static_cast<int>(0.03 * 32768);
        EXPECT_LT(std::abs(s.front()), near_zero);
        EXPECT_LT(std::abs(s.back()), near_zero);
        // A jump is a step much bigger than the ones either side of it.
        const int seam = std::abs(s.front() - s.back());
        const int beside =
            std::max(std::abs(s[1] - s[0]), std::abs(s[s.size() - 1] - s[s.size() - 2]));
        // The seam may be half as big again as the larger step beside it, plus 64 so that a flat,
        // quiet seam is not held to zero: steps of 100 allow 214.
        EXPECT_LE(seam, beside * 3 / 2 + 64) << "seam step " << seam << ", beside it " << beside;
    }
}

// Gives each test its own folder for an index, and an empty clip catalogue. The catalogue and the
// environment variable belong to the whole process, so TearDown clears both before the next test.
class ClipIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        sw::reset_audio();
        // Marks the log's present end, so logged() returns only what came later.
        log_from = sw::log::line_count();
        dir =
            fs::temp_directory_path() /
            ("sw_clip_index_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        unsetenv("SITEWORK_SOUNDS");
        sw::reset_audio();
        fs::remove_all(dir);
    }
    void write_index(const std::string& text) { std::ofstream(dir / "index.txt") << text; }
    std::vector<std::string> logged() { return sw::log::lines_since(log_from); }

    fs::path dir;
    std::size_t log_from = 0;
};

TEST_F(ClipIndexTest, BadLinesAreReportedWithFileAndLineAndSkipped) {
    write_index(
        "# name seconds\n"
        "\n"
        "horn 0.9\n"
        "lonely\n"
        "negative -1\n"
        "zero 0\n"
        "word abc\n"
        "extra 1.0 loud\n"
        "  spaced   2.25  \r\n"
        "inf inf\n");
    std::vector<audio::ClipInfo> clips;
    ASSERT_TRUE(audio::read_clip_index(dir.string(), clips));
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].name, "horn");
    EXPECT_DOUBLE_EQ(clips[0].seconds, 0.9);
    EXPECT_EQ(clips[1].name, "spaced");
    EXPECT_DOUBLE_EQ(clips[1].seconds, 2.25);

    auto lines = logged();
    // Places count from 1 and include the comment and the blank line, so "lonely" is 4 and "inf
    // inf" is 10. The total of 6 below shows that the comment, the blank line and the spaced entry
    // with its \r give no warning.
    for (int bad : {4, 5, 6, 7, 8, 10}) {
        const std::string place = "index.txt:" + std::to_string(bad) + ":";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](auto& l) { return l.find(place) != std::string::npos; }))
            << "line " << bad << " reported";
    }
    EXPECT_EQ(lines.size(), 6u);
    for (auto& l : lines) EXPECT_EQ(l.rfind("WARNING ", 0), 0u) << l;
}

// Scene data names the game's clips: one the index lost to a bad line must
// not stop the scene from loading, while a whole index still catches typos.
TEST_F(ClipIndexTest, AClipOnABadLinePassesSceneChecksAndPlaysSilent) {
    struct Case {
        const char* index;
        std::size_t warnings;
        bool click_passes, typo_passes;
    };
    // With a bad line in the index, a name it doesn't know may be the one that was lost, so "hron"
    // passes along with "click". With no bad line, "hron" is refused.
    const Case cases[] = {
        {"horn 0.9\nclick 0.05\nengine_hum 2\n", 0, true, false},
        {"horn 0.9\nclick 0,05\nengine_hum 2\n", 1, true, true},
        {"horn 0.9\nclick\nengine_hum 2\n", 1, true, true},
    };
    setenv("SITEWORK_SOUNDS", dir.string().c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Without this, "click" registered by the first case would still be known in the later
        // ones.
        sw::reset_audio();
        write_index(c.index);
        log_from = sw::log::line_count();
        ASSERT_TRUE(audio::register_generated_clips());
        EXPECT_TRUE(sw::has_clip("horn"));
        EXPECT_TRUE(sw::has_clip("engine_hum"));
        auto lines = logged();
        ASSERT_EQ(lines.size(), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(lines[0].rfind("WARNING ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("index.txt:2:"), std::string::npos) << lines[0];
        }
        // unknown_clip gives empty text for a name that passes.
        EXPECT_EQ(sw::unknown_clip("click").empty(), c.click_passes);
        EXPECT_EQ(sw::unknown_clip("hron").empty(), c.typo_passes);
    }
}

TEST_F(ClipIndexTest, EnvironmentChoosesTheFolderAndClipsAreRegistered) {
    write_index("horn 0.9\nclick 0.05\n");
    setenv("SITEWORK_SOUNDS", dir.string().c_str(), 1);
    EXPECT_EQ(audio::sounds_dir(), dir.string());
    ASSERT_TRUE(audio::register_generated_clips());
    EXPECT_DOUBLE_EQ(sw::clip_duration("horn"), 0.9);
    EXPECT_DOUBLE_EQ(sw::clip_duration("click"), 0.05);
}

TEST_F(ClipIndexTest, MissingIndexIsAWarningNotAFailureOfTheGame) {
    // The parent folder exists but "nowhere" is never created, so there is no index to open: the
    // call returns false, logs one warning and registers no "horn".
    setenv("SITEWORK_SOUNDS", (dir / "nowhere").string().c_str(), 1);
    EXPECT_FALSE(audio::register_generated_clips());
    auto lines = logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("WARNING ", 0), 0u) << lines[0];
    EXPECT_FALSE(sw::has_clip("horn"));
}

}  // namespace
