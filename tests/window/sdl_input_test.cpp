/*
 * Feeds hand-built SDL events straight into the SDL input layer and checks the key names, touches,
 * UI pointer and last-used device that come out. Small builders fill in the event fields a test
 * cares about; the fixture hands the event over and then starts a new input frame, after which
 * pressed, held, released and touch phases can be read. The input object, the event system and the
 * screen are global, so the fixture resets them on both sides of a test. The mouse tests add a
 * small world with one button, to follow a click through the same path to the UI.
 */
#include "platform/backend/sdl_input.hpp"

#include <gtest/gtest.h>

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/core/input.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"
#include "window/sdl_events.hpp"

namespace {

namespace in = sw::sdl_input;
using Phase = sw::Touch::Phase;

// held() asks about these names and no others, so a key left out of the list could stay stuck down
// without a test noticing. A new mapping needs its name here as well as a row in the tables below.
// The order here is also the order of held()'s result.
const char* const kKeys[] = {"Escape", "Home", "End", "Left", "Right", "Up",
                             "Down",   "W",    "A",   "S",    "D",     "R",
                             "F",      "T",    "G",   "C",    "Space", "Return"};

// A key repeat reaches SDL programs as a further SDL_KEYDOWN with a non-zero repeat field, which
// is why repeat is separate from down. The empty braces zero the rest of the event.
SDL_Event key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// `which` says where the event came from: 0 is used here for an ordinary mouse, while
// SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a finger.
SDL_Event mouse_button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                       Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// No button state is filled in, so the input layer has to remember from earlier events whether the
// left button is down.
SDL_Event mouse_motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// x and y are shares of the window from 0 to 1, as SDL reports touches, not pixels. The default
// device has to differ from SDL_MOUSE_TOUCHID, which marks touches that SDL made from the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 5) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event pad_button(SDL_JoystickID pad, SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}

using test_support::pad_axis;

class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sw::log::set_quiet(true);
        in::close();
        sw::input().clear();
        sw::event_system().reset();
        sw::screen().reset();
    }
    // gtest runs this after a failed assertion too, so a test that stops half way leaves no held
    // key or pressed pointer for the next one.
    void TearDown() override {
        in::close();
        sw::input().clear();
        sw::event_system().reset();
        sw::screen().reset();
    }
    void send(const SDL_Event& e) { in::handle_event(e); }
    // Events sent without a call to this between them land in the same input frame.
    // KeyRepeatsAreIgnored relies on that for its release and late repeat.
    void frame() { sw::input().new_frame(); }
    // Returns the full list of held names, so comparing it with an exact list also catches keys
    // that should not be down.
    std::vector<std::string> held() {
        std::vector<std::string> out;
        for (const char* k : kKeys)
            if (sw::input().key_held(k)) out.push_back(k);
        return out;
    }
    // Null when no touch has that id. The pointer leads into the input's own list, so look it up
    // again after frame(), as the tests do.
    const sw::Touch* touch(int id) {
        for (auto& t : sw::input().touches())
            if (t.id == id) return &t;
        return nullptr;
    }
};

using Keys = std::vector<std::string>;

TEST_F(SdlInputTest, KeyboardKeysMapToTheirNames) {
    struct Case {
        SDL_Scancode code;
        const char* name;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_AC_BACK, "Escape"},
        {SDL_SCANCODE_HOME, "Home"},
        {SDL_SCANCODE_END, "End"},
        {SDL_SCANCODE_LEFT, "Left"},
        {SDL_SCANCODE_RIGHT, "Right"},
        {SDL_SCANCODE_UP, "Up"},
        {SDL_SCANCODE_DOWN, "Down"},
        {SDL_SCANCODE_W, "W"},
        {SDL_SCANCODE_A, "A"},
        {SDL_SCANCODE_S, "S"},
        {SDL_SCANCODE_D, "D"},
        {SDL_SCANCODE_R, "R"},
        {SDL_SCANCODE_F, "F"},
        {SDL_SCANCODE_T, "T"},
        {SDL_SCANCODE_G, "G"},
        {SDL_SCANCODE_SPACE, "Space"},
        {SDL_SCANCODE_RETURN, "Return"},
        {SDL_SCANCODE_KP_ENTER, "Return"},
    };
    for (const Case& c : cases) {
        send(key(c.code, true));
        frame();
        EXPECT_TRUE(sw::input().key_pressed(c.name)) << c.name;
        EXPECT_EQ(held(), Keys{c.name}) << "only " << c.name;
        send(key(c.code, false));
        frame();
        EXPECT_TRUE(sw::input().key_released(c.name)) << c.name;
    }
    send(key(SDL_SCANCODE_Q, true));
    frame();
    EXPECT_EQ(held(), Keys{}) << "unmapped keys do nothing";
}

// The pressed edge of the first event lasts one frame, so in the second frame a true key_pressed
// could come only from the repeat. In the last part, a repeat taken for a press would leave Space
// held with no key-up to follow.
TEST_F(SdlInputTest, KeyRepeatsAreIgnored) {
    send(key(SDL_SCANCODE_SPACE, true));
    frame();
    send(key(SDL_SCANCODE_SPACE, true, true));
    frame();
    EXPECT_FALSE(sw::input().key_pressed("Space")) << "a repeat is not a new press";
    EXPECT_TRUE(sw::input().key_held("Space"));
    send(key(SDL_SCANCODE_SPACE, false));
    send(key(SDL_SCANCODE_SPACE, true, true));  // a late repeat after the release
    frame();
    EXPECT_FALSE(sw::input().key_held("Space"));
}

// Keyboard, d-pad and stick hold Left together. Once the keyboard and the stick have let go, the
// d-pad alone must keep it held without a release being reported, so a single down flag per key
// would not do.
TEST_F(SdlInputTest, KeyHeldByTwoInputsStaysHeldUntilBothLetGo) {
    send(key(SDL_SCANCODE_LEFT, true));
    send(pad_button(3, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true));
    send(pad_axis(3, SDL_CONTROLLER_AXIS_LEFTX, -30000));
    frame();
    send(key(SDL_SCANCODE_LEFT, false));
    send(pad_axis(3, SDL_CONTROLLER_AXIS_LEFTX, 0));
    frame();
    EXPECT_TRUE(sw::input().key_held("Left"));
    EXPECT_FALSE(sw::input().key_released("Left"));
    send(pad_button(3, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false));
    frame();
    EXPECT_TRUE(sw::input().key_released("Left"));
}

// The two limits count differently. A stick at exactly plus or minus the dead zone is still at
// rest and acts one step beyond it, while a trigger acts at the threshold itself and rests one
// step below.
TEST_F(SdlInputTest, ControllerAxesHaveADeadZone) {
    const int dz = in::kStickDeadZone;
    struct Case {
        SDL_GameControllerAxis axis;
        int value;
        Keys held;
    };
    // SDL's vertical axes grow downwards, so a negative LEFTY is Up. The value -32768 has no
    // positive twin in 16 bits, so a magnitude kept in that type would go wrong there. RIGHTY
    // holds no key even at full deflection.
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, -dz, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, dz, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, -dz - 1, {"Left"}},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, {"Left"}},
        {SDL_CONTROLLER_AXIS_LEFTX, dz + 1, {"Right"}},
        {SDL_CONTROLLER_AXIS_LEFTY, -dz - 1, {"Up"}},
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, {"Down"}},
        {SDL_CONTROLLER_AXIS_LEFTY, dz / 2, {}},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, in::kTriggerThreshold - 1, {}},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, in::kTriggerThreshold, {"Up"}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {"Down"}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {"End"}},
        {SDL_CONTROLLER_AXIS_RIGHTX, -dz - 1, {"Home"}},
        {SDL_CONTROLLER_AXIS_RIGHTX, dz, {}},
        {SDL_CONTROLLER_AXIS_RIGHTY, -32768, {}},
    };
    for (const Case& c : cases) {
        send(pad_axis(1, c.axis, c.value));
        frame();
        EXPECT_EQ(held(), c.held) << "axis " << c.axis << " at " << c.value;
        send(pad_axis(1, c.axis, 0));  // back to rest
        frame();
        EXPECT_EQ(held(), Keys{}) << "axis " << c.axis << " released";
    }
}

// No event at rest comes between the two sides, so one axis value has to let go of Left and press
// Right in the same frame.
TEST_F(SdlInputTest, StickSwingsFromOneSideToTheOther) {
    send(pad_axis(1, SDL_CONTROLLER_AXIS_LEFTX, -20000));
    frame();
    send(pad_axis(1, SDL_CONTROLLER_AXIS_LEFTX, 20000));
    frame();
    EXPECT_TRUE(sw::input().key_released("Left"));
    EXPECT_TRUE(sw::input().key_pressed("Right"));
}

// The d-pad's left button has no row here; KeyHeldByTwoInputsStaysHeldUntilBothLetGo covers it.
TEST_F(SdlInputTest, ControllerButtonsMapToActions) {
    struct Case {
        SDL_GameControllerButton button;
        Keys held;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, {"Return"}},         {SDL_CONTROLLER_BUTTON_X, {"Space"}},
        {SDL_CONTROLLER_BUTTON_B, {"Escape"}},         {SDL_CONTROLLER_BUTTON_BACK, {"Escape"}},
        {SDL_CONTROLLER_BUTTON_START, {"Escape"}},     {SDL_CONTROLLER_BUTTON_GUIDE, {"Home"}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {"Up"}},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {"Down"}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"Right"}}, {SDL_CONTROLLER_BUTTON_Y, {"C"}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {"R"}},  {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"F"}},
    };
    for (const Case& c : cases) {
        send(pad_button(2, c.button, true));
        frame();
        EXPECT_EQ(held(), c.held) << "button " << c.button;
        send(pad_button(2, c.button, false));
        frame();
        EXPECT_EQ(held(), Keys{});
    }
}

// Controller 4 holds Return and Up, controller 9 holds Escape. No button-up events are sent for
// the removed pad, so the layer must know which keys each pad holds.
TEST_F(SdlInputTest, UnpluggedControllerLetsGoOfItsKeysOnly) {
    send(pad_button(4, SDL_CONTROLLER_BUTTON_A, true));
    send(pad_axis(4, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    send(pad_button(9, SDL_CONTROLLER_BUTTON_B, true));
    frame();
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removal this is the instance id, the same number that button and axis events carry.
    // For an added device SDL puts a device index here instead.
    removed.cdevice.which = 4;
    send(removed);
    frame();
    EXPECT_EQ(held(), Keys{"Escape"}) << "the other controller still holds B";
}

// The key-up may go to another window once focus is gone, so waiting for it could leave the key
// down for good.
TEST_F(SdlInputTest, LosingFocusLetsGoOfEveryKey) {
    send(key(SDL_SCANCODE_W, true));
    send(pad_button(1, SDL_CONTROLLER_BUTTON_A, true));
    frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    send(e);
    frame();
    EXPECT_EQ(held(), Keys{});
}

// The sizes make the pixels easy to follow: 0.5 of 800 is 400 and 0.25 of 600 is 150. Fingers get
// ids from 1 upwards, because 0 belongs to the mouse.
TEST_F(SdlInputTest, FingersGetStableIdsAndPhases) {
    sw::screen().set_size(800, 600);
    send(finger(SDL_FINGERDOWN, 100, 0.5f, 0.25f));
    send(finger(SDL_FINGERDOWN, 200, 0.1f, 0.9f));
    frame();
    ASSERT_EQ(sw::input().touches().size(), 2u);
    const sw::Touch* a = touch(1);
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->x, 400.0f) << "normalized coordinates become screen pixels";
    EXPECT_FLOAT_EQ(a->y, 150.0f);
    EXPECT_EQ(a->phase, Phase::began);
    ASSERT_TRUE(touch(2));
    EXPECT_FLOAT_EQ(touch(2)->x, 80.0f);

    // Finger 200 alone sends an event in this frame; the other one has to turn stationary without
    // any.
    send(finger(SDL_FINGERMOTION, 200, 0.2f, 0.9f));
    frame();
    EXPECT_EQ(touch(1)->phase, Phase::stationary);
    EXPECT_EQ(touch(2)->phase, Phase::moved);
    EXPECT_FLOAT_EQ(touch(2)->x, 160.0f);

    // The ended touch is still listed in this frame. Its id is free by the next one, so finger 300
    // takes over id 1.
    send(finger(SDL_FINGERUP, 100, 0.5f, 0.25f));
    frame();
    EXPECT_EQ(touch(1)->phase, Phase::ended);
    send(finger(SDL_FINGERDOWN, 300, 0.9f, 0.9f));
    frame();
    ASSERT_TRUE(touch(1)) << "a new finger takes the lowest free id";
    EXPECT_EQ(touch(1)->phase, Phase::began);
    EXPECT_FLOAT_EQ(touch(1)->x, 720.0f);
    EXPECT_EQ(touch(2)->phase, Phase::stationary) << "the held finger keeps its id";

    send(finger(SDL_FINGERUP, 999, 0.0f, 0.0f));       // never went down
    send(finger(SDL_FINGERDOWN, 100, 0.5f, 0.5f, 6));  // same finger id, other device
    frame();
    // Ids 1 and 2 are still down, and finger 100 on device 6 adds a third. The stray finger-up
    // removed nothing.
    EXPECT_EQ(sw::input().touches().size(), 3u);
    EXPECT_TRUE(touch(3));
}

// SDL can make mouse events from touches and touches from mouse events, so handling both forms
// would report one finger twice. The plain right click shows that this button makes neither a
// touch nor a UI pointer.
TEST_F(SdlInputTest, EventsSynthesizedFromTheOtherDeviceAreIgnored) {
    send(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    send(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    send(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT));
    frame();
    EXPECT_TRUE(sw::input().touches().empty()) << "a finger counts once";
    EXPECT_FALSE(sw::event_system().is_down(sw::EventSystem::kMouse));
}

// The device the player used last, event by event from a fresh start
// (touch): only presses change it, never a let-go, a repeat, a resting
// stick or a phone's back key.
TEST_F(SdlInputTest, LastDeviceFollowsWhatWasPressed) {
    using D = sw::InputDevice;
    struct Step {
        SDL_Event event;
        D after;
        const char* what;
    };
    // The rows build on each other, so their order matters. R, for instance, is let go after the
    // finger came down, to show that a key-up does not bring the keyboard back.
    const Step steps[] = {
        {key(SDL_SCANCODE_AC_BACK, true), D::touch, "back key"},
        {key(SDL_SCANCODE_AC_BACK, false), D::touch, "back key up"},
        {key(SDL_SCANCODE_R, true), D::keyboard, "R"},
        {finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), D::touch, "finger down"},
        {key(SDL_SCANCODE_R, false), D::touch, "R let go"},
        {key(SDL_SCANCODE_R, true, true), D::touch, "R repeat"},
        {pad_axis(0, SDL_CONTROLLER_AXIS_LEFTX, 3000), D::touch, "stick resting"},
        {pad_axis(0, SDL_CONTROLLER_AXIS_LEFTX, -20000), D::pad, "stick pushed"},
        {key(SDL_SCANCODE_F, true), D::keyboard, "F"},
        {pad_button(0, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true), D::pad, "shoulder"},
        {mouse_button(SDL_MOUSEBUTTONDOWN, 10, 10), D::touch, "mouse press"},
        {pad_button(0, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false), D::touch, "shoulder up"},
    };
    EXPECT_EQ(sw::input().last_device(), D::touch);
    for (const Step& s : steps) {
        send(s.event);
        frame();
        EXPECT_EQ(sw::input().last_device(), s.after) << s.what;
    }
}

class SdlMouseTest : public SdlInputTest {
  protected:
    void SetUp() override {
        SdlInputTest::SetUp();
        sw::register_ui_types(sw::types());
        auto& root = w.create_object("Canvas");
        sw::add_registered<sw::Canvas>(root);
        auto& o = w.create_object("Play", &root);
        auto* rt = sw::add_registered<sw::RectTransform>(o);
        // With anchors and pivot at the top-left corner, position and size are plain: the button
        // spans x 100 to 300 and y 50 to 130, so (150, 70) hits it and (20, 20) misses.
        rt->anchor_min = rt->anchor_max = rt->pivot = glm::vec2(0.0f);
        rt->anchored_position = {100, 50};
        rt->size_delta = {200, 80};
        sw::add_registered<sw::Image>(o);
        button = sw::add_registered<sw::Button>(o);
        button->on_click.add([this] { ++clicks; });
        w.run_frame(1.0 / 60.0);
    }

    sw::World w;
    // Borrowed from w, which owns the button's object.
    sw::Button* button = nullptr;
    int clicks = 0;
};

TEST_F(SdlMouseTest, LeftButtonIsPointerZeroOnTheUiAndTouchZero) {
    send(mouse_motion(150, 60));  // hovering: no finger
    frame();
    EXPECT_TRUE(sw::input().touches().empty());

    send(mouse_button(SDL_MOUSEBUTTONDOWN, 150, 70));
    frame();
    EXPECT_TRUE(button->pressed());
    ASSERT_TRUE(touch(0));
    EXPECT_EQ(touch(0)->phase, Phase::began);

    send(mouse_motion(160, 80));
    frame();
    EXPECT_EQ(touch(0)->phase, Phase::moved);
    EXPECT_EQ(sw::event_system().position(0), glm::vec2(160, 80));

    // The pointer moved between press and release but stayed on the button, so this still counts
    // as a click.
    send(mouse_button(SDL_MOUSEBUTTONUP, 160, 80));
    frame();
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(touch(0)->phase, Phase::ended);

    send(mouse_button(SDL_MOUSEBUTTONUP, 160, 80));   // a second up is nothing
    send(mouse_button(SDL_MOUSEBUTTONDOWN, 20, 20));  // outside the button
    send(mouse_button(SDL_MOUSEBUTTONUP, 20, 20));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
