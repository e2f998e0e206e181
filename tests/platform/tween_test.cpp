/*
 * Runs tweens on a real World frame by frame and checks values, completion callbacks and the count
 * of live tweens. The fixture supplies an object with an empty fill image; a test starts a tween,
 * advances fixed 1/60 s frames and reads the component back. Early endings, through a destroyed
 * target, a gone owner or a hidden object, must skip the callback. The ease curves are tested
 * separately as plain functions, without a world.
 */
#include "platform/ui/tween.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/ui/ui.hpp"
#include "register_types_once.hpp"

namespace {

// Frame counts below are durations times 60, so 0.5 s is 30 frames.
constexpr double kDt = 1.0 / 60.0;

class TweenTest : public ::testing::Test {
  protected:
    // Types are registered before add_registered needs them, and creation is flushed so the image
    // is in place before the first frame.
    void SetUp() override {
        test_support::register_types_once();
        sw::log::set_quiet(true);
        auto& o = w.create_object("Bar");
        img = sw::add_registered<sw::Image>(o);
        img->set_fill_amount(0.0f);
        w.flush_creation();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.run_frame(kDt);
    }

    sw::World w;
    sw::Image* img = nullptr;
    int completed = 0;
};

TEST_F(TweenTest, FillReachesItsTargetExactlyAtTheDuration) {
    sw::TweenOptions o;
    o.on_complete = [this] { ++completed; };
    sw::tween_fill(*img, 0.5f, 1.5, std::move(o));
    // At 89/90 of the time the curve gives 1 - 2 * (1/90)^2, about 0.99975, so the fill is just
    // under 0.5. Ninety additions of 1/60 need not sum to exactly 1.5, yet frame 90 must finish.
    frames(89);  // 1.5 s is 90 frames
    EXPECT_LT(img->fill_amount(), 0.5f);
    EXPECT_GT(img->fill_amount(), 0.49f);  // ease-in-out: slow at the end
    EXPECT_EQ(completed, 0);
    frames(1);
    EXPECT_EQ(img->fill_amount(), 0.5f);
    EXPECT_EQ(completed, 1);
    // Half a second more shows that the callback does not repeat.
    frames(30);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(w.tweens().count(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsInOutHalfWayAtHalfTime) {
    sw::tween_fill(*img, 1.0f, 1.0);
    frames(15);  // a quarter: in-out quad gives 2 * 0.25^2
    EXPECT_NEAR(img->fill_amount(), 0.125f, 1e-4f);
    frames(15);
    EXPECT_NEAR(img->fill_amount(), 0.5f, 1e-4f);
}

struct EaseCase {
    sw::Ease ease;
    float t;
    float expected;
};

TEST(EaseTable, ValuesAtPoints) {
    // Values come from the curve formulas: in_out_quad at 0.75 is 1 - 2 * 0.25^2 = 0.875. out_back
    // passes 1 before settling. The rows at -1 and 2 show that time is clamped to 0..1.
    const EaseCase cases[] = {
        {sw::Ease::linear, 0.25f, 0.25f},       {sw::Ease::in_quad, 0.5f, 0.25f},
        {sw::Ease::out_quad, 0.5f, 0.75f},      {sw::Ease::in_out_quad, 0.25f, 0.125f},
        {sw::Ease::in_out_quad, 0.75f, 0.875f}, {sw::Ease::in_cubic, 0.5f, 0.125f},
        {sw::Ease::out_cubic, 0.5f, 0.875f},    {sw::Ease::in_out_cubic, 0.25f, 0.0625f},
        {sw::Ease::in_out_sine, 0.5f, 0.5f},    {sw::Ease::in_out_sine, 0.25f, 0.1464466f},
        {sw::Ease::out_back, 0.8f, 1.0464506f}, {sw::Ease::out_bounce, 0.5f, 0.765625f},
        {sw::Ease::out_bounce, 0.2f, 0.3025f},  {sw::Ease::linear, -1.0f, 0.0f},
        {sw::Ease::out_back, 2.0f, 1.0f},
    };
    for (const EaseCase& c : cases)
        EXPECT_NEAR(sw::ease(c.ease, c.t), c.expected, 1e-5f)
            << sw::kEaseNames[static_cast<std::size_t>(c.ease)] << " at " << c.t;
}

TEST(EaseTable, EveryEaseStartsAtZeroEndsAtOneAndReadsBackByName) {
    // The index serves both as enum value and as position in kEaseNames, so the two must stay in
    // the same order without gaps.
    for (std::size_t i = 0; i < sw::kEaseCount; ++i) {
        auto e = static_cast<sw::Ease>(i);
        EXPECT_EQ(sw::ease(e, 0.0f), 0.0f) << sw::kEaseNames[i];
        EXPECT_EQ(sw::ease(e, 1.0f), 1.0f) << sw::kEaseNames[i];
        EXPECT_EQ(sw::parse_ease(sw::kEaseNames[i]), e);
    }
    // An unknown spelling gives an empty result, not a default ease.
    EXPECT_FALSE(sw::parse_ease("InOutQuad"));
    EXPECT_EQ(sw::kDefaultEase, sw::Ease::in_out_quad);
}

TEST_F(TweenTest, DestroyedTargetStopsWithoutItsCallback) {
    sw::TweenOptions o;
    o.on_complete = [this] { ++completed; };
    sw::tween_fill(*img, 1.0f, 0.5, std::move(o));
    frames(10);
    // Destroyed after 10 of 30 frames; the 60 that follow run well past the planned end.
    w.destroy(img->object());
    frames(60);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(w.tweens().count(), 0u);
}

TEST_F(TweenTest, GoneOwnerStopsTheTweenWhereItStands) {
    auto& owner = w.create_object("Owner");
    auto* owner_image = sw::add_registered<sw::Image>(owner);
    sw::TweenOptions o;
    o.owner = owner_image;
    o.on_complete = [this] { ++completed; };
    sw::tween_fill(*img, 1.0f, 0.5, std::move(o));
    frames(10);
    w.destroy(owner);
    frames(1);  // destroyed at the end of this frame
    // Read after the frame that removes the owner, since the tween may still move during it.
    const float reached = img->fill_amount();
    EXPECT_LT(reached, 1.0f);
    frames(60);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(img->fill_amount(), reached);
}

TEST_F(TweenTest, TimeScaleZeroHoldsItAndOneGoesOn) {
    sw::TweenOptions o;
    o.on_complete = [this] { ++completed; };
    o.ease = sw::Ease::linear;
    sw::tween_fill(*img, 1.0f, 0.5, std::move(o));
    frames(15);
    EXPECT_NEAR(img->fill_amount(), 0.5f, 1e-4f);
    w.time().time_scale = 0.0f;
    // Ten seconds of frames, twenty times the duration, add no scaled time.
    frames(600);
    EXPECT_NEAR(img->fill_amount(), 0.5f, 1e-4f);
    EXPECT_EQ(completed, 0);
    w.time().time_scale = 1.0f;
    frames(15);
    EXPECT_EQ(img->fill_amount(), 1.0f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, CallbackMayStartTheNextTween) {
    sw::TweenOptions o;
    o.ease = sw::Ease::linear;
    o.on_complete = [this] {
        ++completed;
        sw::TweenOptions back;
        back.ease = sw::Ease::linear;
        back.on_complete = [this] { ++completed; };
        // Starts a tween while the world is still finishing another, so the collection must
        // tolerate additions from inside a callback.
        sw::tween_alpha(*img, 0.0f, 0.25, std::move(back));
    };
    sw::tween_fill(*img, 1.0f, 0.25, std::move(o));
    frames(15);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(img->color.a, 1.0f);  // the new one starts next frame
    frames(15);
    EXPECT_EQ(img->color.a, 0.0f);
    EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, ComponentTweensPositionAndStopsWhenHidden) {
    auto& o = w.create_object("Card");
    auto* rect = sw::add_registered<sw::RectTransform>(o);
    rect->anchored_position = {0, 0};
    auto* t = sw::add_registered<sw::Tween>(o);
    t->property = sw::Tween::Property::position;
    t->toPosition = {100, -40};
    t->duration = 0.5f;
    t->ease = sw::Ease::linear;
    t->onComplete.add([this] { ++completed; });
    w.flush_creation();
    // Play comes after the target and duration are set; halfway to (100, -40) is (50, -20).
    t->Play();
    frames(15);
    EXPECT_NEAR(rect->anchored_position.x, 50.0f, 1e-3f);
    EXPECT_NEAR(rect->anchored_position.y, -20.0f, 1e-3f);
    EXPECT_TRUE(t->playing());
    o.set_active(false);
    frames(30);
    EXPECT_EQ(completed, 0);
    EXPECT_NEAR(rect->anchored_position.x, 50.0f, 1e-3f);
    o.set_active(true);
    t->Play();  // from where it stands
    // The second run takes its full 30 frames from (50, -20). The count of 1 belongs to this run,
    // as the hidden one ended silently.
    frames(30);
    EXPECT_EQ(rect->anchored_position, (glm::vec2{100, -40}));
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, ComponentWithoutWhatItTweensLogsAndGoesOn) {
    auto& o = w.create_object("Empty");
    auto* t = sw::add_registered<sw::Tween>(o);
    t->property = sw::Tween::Property::fill;
    w.flush_creation();
    // The object has no image to fill. Play throws, and nothing may be left behind in the world's
    // tweens.
    EXPECT_THROW(t->Play(), sw::StepError);
    EXPECT_EQ(w.tweens().count(), 0u);
}

}  // namespace
