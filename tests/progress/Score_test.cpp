/*
 * Checks how a float is turned into score text, and how Score moves its displayed value towards a
 * target and writes it to a label. The fixture puts the label and the Score on one object and
 * fills in the fields before the first frame runs. Each call to frame() then advances the world by
 * a fixed step and returns the label's text, so the tests read the count as a series of strings.
 * routine_count() shows whether the counting routine is still alive.
 */
#include "progress/Score.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "progress/format_float.hpp"
#include "register_types_once.hpp"

namespace {

using sw::game::format_float_general;
using sw::game::Score;

TEST(FormatFloatGeneral, SevenSignificantDigitsThenExponent) {
    struct Case {
        float value;
        const char* text;
    };
    // The value is rounded to seven significant digits, so 37.416668 gives 37.41667. Plain form
    // holds up to 9999999 and down to 0.0001; beyond either end the exponent form takes over, with
    // a sign and at least two digits. Negative zero loses its sign.
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {300.0f, "300"},
        {37.416668f, "37.41667"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {100000.0f, "100000"},  // no thousands separator
        {9999999.0f, "9999999"},
        {1e7f, "1E+07"},  // an eighth digit: exponent form
        {12345678.0f, "1.234568E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1.5e-5f, "1.5E-05"},
        {3e38f, "3E+38"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_float_general(c.value), c.text) << c.text;
}

class ScoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
    }

    // Builds a new object on each call and points `label` at its text, so frame() reads the object
    // made last. The starting text differs from any score, which lets a test tell "nothing
    // written" from "written".
    Score* score(float current, float target, float speed) {
        auto& o = w.create_object("Score");
        label = sw::add_registered<sw::Text>(o);
        label->set_text("scene text");
        auto* s = sw::add_registered<Score>(o);
        s->field = label;
        s->currentDisplayScore = current;
        s->targetScore = target;
        s->scoreSpeed = speed;
        return s;
    }
    // Runs a frame and returns the label's text after it. A binary frame
    // time keeps the sums exact.
    std::string frame() {
        w.run_frame(1.0 / 64);
        return label->text();
    }

    sw::World w;
    sw::Text* label = nullptr;
};

TEST_F(ScoreTest, CountsUpToExactlyTheTargetThenEnds) {
    // After 25 frames the value is 25 x 0.390625 = 9.765625. One more step would give 10.15625, so
    // frame 26 is held at 10.
    auto* s = score(0.0f, 10.0f, 25.0f);  // 0.390625 a frame: 26 frames, the last one clamped
    std::vector<std::string> texts;
    // The limit of 40 frames ends the loop if the target is never shown; the assertion after it
    // then fails instead of the test hanging.
    for (int i = 0; i < 40 && (texts.empty() || texts.back() != "10"); ++i)
        texts.push_back(frame());
    ASSERT_EQ(texts.back(), "10");
    EXPECT_EQ(texts.size(), 26u);
    EXPECT_EQ(texts[0], "0.390625") << "fractions show while counting";
    EXPECT_EQ(texts[24], "9.765625");
    EXPECT_EQ(s->currentDisplayScore, 10.0f);
    EXPECT_EQ(s->routine_count(), 1u) << "the routine ends on the frame after the last write";
    label->set_text("changed");
    // Frame 27 leaves the changed text alone, which shows that the routine ended without a further
    // write.
    EXPECT_EQ(frame(), "changed");
    EXPECT_EQ(s->routine_count(), 0u);
}

TEST_F(ScoreTest, AtOrAboveTheTargetWritesNothing) {
    // Covers equality as well as being above: a score already at 50 of 50 must not rewrite the
    // label with the same number.
    for (float current : {50.0f, 60.0f}) {
        auto* s = score(current, 50.0f, 25.0f);
        EXPECT_EQ(frame(), "scene text") << current;
        EXPECT_EQ(frame(), "scene text") << current;
        EXPECT_EQ(s->currentDisplayScore, current);
        EXPECT_EQ(s->routine_count(), 0u);
    }
}

TEST_F(ScoreTest, ANegativeSpeedCountsDownToZeroAndKeepsWritingIt) {
    // At 1/64 s a frame, 1 falls to 0.5 and then to 0. The next step would reach -0.5, but the
    // value is held at zero, below the target of 10, so the routine goes on writing.
    auto* s = score(1.0f, 10.0f, -32.0f);  // -0.5 a frame
    EXPECT_EQ(frame(), "0.5");
    EXPECT_EQ(frame(), "0");
    for (int i = 0; i < 5; ++i) {
        label->set_text("changed");
        EXPECT_EQ(frame(), "0") << "it never reaches the target, so it never stops";
    }
    EXPECT_EQ(s->routine_count(), 1u);
}

}  // namespace
