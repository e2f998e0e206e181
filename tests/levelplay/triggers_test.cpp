// Level triggers and scene props: real colliders moved through trigger
// volumes by physics steps, the props' start-up, and the types as scene
// data places them.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/ModeSelection.hpp"
#include "levelplay/Audience.hpp"
#include "levelplay/GameManagerActivator.hpp"
#include "levelplay/LoaderTriggerAction.hpp"
#include "levelplay/MudTriggers.hpp"
#include "levelplay/PlayerTrigger.hpp"
#include "levelplay/PourSpot.hpp"
#include "levelplay/RubbleCounter.hpp"
#include "levelplay/SettleTrigger.hpp"
#include "levelplay/SpritesTrigger.hpp"
#include "levelplay/TriggerAction.hpp"
#include "levelplay/gameplay_stage.hpp"
#include "levelplay/student.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/data/scene_loader.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/vehicle_controller.hpp"
#include "platform/render/effects.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/services/path_follower.hpp"

namespace {

using sw::game::GameMode;
using sw::game::ModeSelection;

// The step counts expected further down rest on this value: 50 of these frames make one second, so
// a wait of 1 s that begins on step 1 ends on step 51.
constexpr double kStep = 1.0 / 50.0;  // one physics step per frame

// Shared base of the trigger tests. It owns a world, builds zones and movers in it, steps it by
// physics frames and reads back what was logged. Movers are placed by setting their position, so a
// change is noticed only when run() is called next.
class TriggerTest : public ::testing::Test {
  protected:
    // The log position is taken after the reset, so anything the reset itself logs stays out of
    // the counts made by logged() and lines_with().
    void SetUp() override {
        levelplay_test::reset_process_state();
        from = sw::log::line_count();
    }
    // The world is a member, so it still exists while this reset runs; it is destroyed afterwards,
    // with the fixture.
    void TearDown() override { levelplay_test::reset_process_state(); }

    // A static trigger volume, 2 units across, at the origin.
    sw::SceneObject& zone(const std::string& name = "Zone", const std::string& tag = "Untagged") {
        // With size 2 the volume spans -1 to 1 on each axis. It gets no Rigidbody, so the body
        // that makes the contact has to come from mover() or from the test itself.
        auto& o = w.create_object(name);
        o.set_tag(tag);
        auto* c = sw::add_registered<sw::BoxCollider>(o);
        c->size = {2, 2, 2};
        c->is_trigger = true;
        return o;
    }
    // A kinematic box of 1 unit, outside the zone until moved in.
    sw::SceneObject& mover(const std::string& name, const std::string& tag, float x = -5.0f) {
        // Being kinematic, the box goes just where a test puts it, with no fall or push. At the
        // default x of -5 it spans -5.5 to -4.5, well clear of a zone that begins at -1.
        auto& o = w.create_object(name);
        o.set_tag(tag);
        o.transform().set_position({x, 0, 0});
        sw::add_registered<sw::BoxCollider>(o);
        sw::add_registered<sw::Rigidbody>(o)->is_kinematic = true;
        return o;
    }
    // Both moves are jumps, not sweeps: the box is at the origin or at x = 5 on the next step and
    // touches nothing in between. A test that wants something hit on the way out must place it at
    // x = 5.
    void move_in(sw::SceneObject& o) { o.transform().set_position({0, 0, 0}); }
    void move_out(sw::SceneObject& o) { o.transform().set_position({5, 0, 0}); }
    void run(int steps) {
        // Each frame advances the world by one step, so `steps` is also the number of trigger
        // events a resting visitor can cause in one zone.
        for (int i = 0; i < steps; ++i) w.run_frame(kStep);
    }
    // Log lines since the test began that are one of `wanted`.
    std::vector<std::string> logged(const std::vector<std::string>& wanted) const {
        // Whole lines are compared and log order is kept, so a test can check sequence as well as
        // number. A text given twice in `wanted` would be collected twice for each matching line.
        std::vector<std::string> out;
        for (auto& line : sw::log::lines_since(from))
            for (auto& want : wanted)
                if (line == want) out.push_back(line);
        return out;
    }
    // Takes a part of a line, for messages that carry an object's path or a level word in front.
    // Use logged() where the whole line is known or the order matters.
    int lines_with(const std::string& part) const {
        return levelplay_test::log_lines_with(from, part);
    }

    sw::World w;
    // Log line count at the start of the test; earlier lines belong to other tests or to the
    // reset.
    std::size_t from = 0;
};

// --- Relays ------------------------------------------------------------------

struct Lists {
    // Borrowed pointers into the relay component that add_relay() made. They hold only while that
    // component lives in the world, so they must not outlast the test's zone.
    sw::ActionList *enter, *stay, *exit;
};

// The relays share no base and name their lists differently, OnPlayerEnter in one and onEnter in
// another. Passing the members as template arguments lets a single test body drive them all
// without knowing the type.
template <class T, sw::ActionList T::*Enter, sw::ActionList T::*Stay, sw::ActionList T::*Exit>
Lists add_relay(sw::SceneObject& o) {
    T* r = sw::add_registered<T>(o);
    return {&(r->*Enter), &(r->*Stay), &(r->*Exit)};
}

using sw::game::LoaderTriggerAction;
using sw::game::MudTriggers;
using sw::game::SpritesTrigger;
using sw::game::TriggerAction;
// Each constant is a plain function pointer with the signature of RelayCase::add, which is what
// allows a relay type to be chosen from a table of values.
constexpr auto kTriggerAction =
    &add_relay<TriggerAction, &TriggerAction::OnPlayerEnter, &TriggerAction::OnPlayerStay,
               &TriggerAction::OnPlayerExit>;
constexpr auto kLoader =
    &add_relay<LoaderTriggerAction, &LoaderTriggerAction::OnPlayerEnter,
               &LoaderTriggerAction::OnPlayerStay, &LoaderTriggerAction::OnPlayerExit>;
constexpr auto kSprites = &add_relay<SpritesTrigger, &SpritesTrigger::onEnter,
                                     &SpritesTrigger::onStay, &SpritesTrigger::onExit>;
constexpr auto kMud =
    &add_relay<MudTriggers, &MudTriggers::onEnter, &MudTriggers::onStay, &MudTriggers::onExit>;

// One row pairs a relay type with a visitor's tag. `says_yes` is separate from `runs` because
// MudTriggers runs its lists without logging "Yes"; it has no effect when `runs` is false.
struct RelayCase {
    const char* name;
    Lists (*add)(sw::SceneObject&);
    const char* tag;  // of the collider that goes through
    bool runs;
    bool says_yes;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in a failure, where it
// would otherwise dump the bytes of the struct. The other PrintTo functions here do the same.
void PrintTo(const RelayCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerRelayTest : public TriggerTest, public ::testing::WithParamInterface<RelayCase> {};

// The lists write to the log rather than to counters, so their calls and the relay's own "Yes"
// fall into one ordered sequence that can be compared as a whole.
TEST_P(TriggerRelayTest, RightTagRunsEachListPerEventAndAnyOtherTagNothing) {
    const RelayCase& c = GetParam();
    Lists lists = c.add(zone());
    lists.enter->add([] { sw::log::info("enter list"); });
    lists.stay->add([] { sw::log::info("stay list"); });
    lists.exit->add([] { sw::log::info("exit list"); });
    auto& visitor = mover("Visitor", c.tag);
    // These steps with the visitor still outside let the new components start up before the first
    // contact.
    run(2);
    move_in(visitor);
    run(4);  // enters, then stays three steps
    move_out(visitor);
    // One step is enough for the exit; the further ones would show an exit list that ran again, or
    // a stay that went on after leaving.
    run(3);

    std::vector<std::string> want;
    if (c.runs) {
        want = {"enter list"};
        // The place in the list matters: "Yes" is expected after the enter list has run and before
        // the first stay.
        if (c.says_yes) want.push_back("Yes");
        want.insert(want.end(), {"stay list", "stay list", "stay list", "exit list"});
    }
    // For a tag the relay does not answer to, `want` stays empty, so a lone "Yes" without any list
    // would fail too.
    EXPECT_EQ(logged({"enter list", "stay list", "exit list", "Yes"}), want);
}

// The rows fix which tag each relay answers to: Player for TriggerAction and SpritesTrigger, Hook
// for LoaderTriggerAction, Red for MudTriggers. The "player" row shows that case counts. The names
// become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Triggers, TriggerRelayTest,
    ::testing::Values(RelayCase{"TriggerActionPlayer", kTriggerAction, "Player", true, true},
                      RelayCase{"TriggerActionHook", kTriggerAction, "Hook", false, false},
                      RelayCase{"TriggerActionLowerCase", kTriggerAction, "player", false, false},
                      RelayCase{"LoaderHook", kLoader, "Hook", true, true},
                      RelayCase{"LoaderPlayer", kLoader, "Player", false, false},
                      RelayCase{"SpritesPlayer", kSprites, "Player", true, true},
                      RelayCase{"SpritesUntagged", kSprites, "Untagged", false, false},
                      RelayCase{"MudRed", kMud, "Red", true, false},
                      RelayCase{"MudPlayer", kMud, "Player", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- SpritesTrigger and the driven machine ----------------------------------

class TriggerSpritesSpeedTest : public TriggerTest, public ::testing::WithParamInterface<float> {};

// Follows the speed limit through enter, stay and exit, with lists that interfere on purpose to
// show whether the relay writes the limit before or after calling them.
TEST_P(TriggerSpritesSpeedTest, MachineIsHeldAtEightInsideAndLeavesAtFifty) {
    // The controller sits on its own object so the driving model cannot move
    // the test body; the relay acts on whichever machine is driven.
    auto& machine = w.create_object("Machine");
    auto* vehicle = machine.add_component<sw::VehicleController>();
    auto* relay = sw::add_registered<SpritesTrigger>(zone());
    auto& player = mover("Player", "Player");
    run(2);
    // The relay has no reference to the machine and finds it through current(), so the checks
    // below mean something only if this vehicle is the current one.
    ASSERT_EQ(sw::VehicleController::current(), vehicle);
    vehicle->set_top_speed(GetParam());

    // -1 is no speed used here, so a list that never ran shows up as -1 and cannot pass for a
    // right value.
    float in_enter_list = -1.0f, in_exit_list = -1.0f;
    relay->onEnter.add([&] { in_enter_list = vehicle->top_speed(); });
    // Something else raising the limit inside is overruled on the next step.
    relay->onStay.add([&] { vehicle->set_top_speed(99.0f); });
    // The list reads the limit and then spoils it with 99. Finding 50 afterwards proves that the
    // relay writes its leaving speed after the list, not before.
    relay->onExit.add([&] {
        in_exit_list = vehicle->top_speed();
        vehicle->set_top_speed(99.0f);
    });

    move_in(player);
    // A single step gives the enter event alone, before any stay list has had a chance to write
    // 99.
    run(1);
    EXPECT_EQ(in_enter_list, 8.0f);  // set before the list runs
    run(3);
    // The stay list wrote 99 in the last of these three steps as well, yet 8 is read here, so the
    // limit is put back after the list within the same frame.
    EXPECT_EQ(vehicle->top_speed(), 8.0f);
    move_out(player);
    run(2);
    EXPECT_EQ(in_exit_list, 8.0f);  // the list runs first
    EXPECT_EQ(vehicle->top_speed(), 50.0f);
    // "Yes" belongs to entering: one line, although the player also stayed for three steps and
    // left.
    EXPECT_EQ(logged({"Yes"}).size(), 1u);
}

// One speed lies below the leaving speed of 50 and one above it. Both must end at 50, so leaving
// sets a fixed limit and does not restore the earlier one.
INSTANTIATE_TEST_SUITE_P(TriggerSpeedsBefore, TriggerSpritesSpeedTest,
                         ::testing::Values(30.0f, 80.0f));

TEST_F(TriggerTest, SpritesTriggerWithoutADrivenMachineWarnsOnceAndStillRunsItsLists) {
    // Holds because SetUp() resets the process state and this test creates no vehicle; a machine
    // left over from another test would hide the warning.
    ASSERT_EQ(sw::VehicleController::current(), nullptr);
    auto* relay = sw::add_registered<SpritesTrigger>(zone("Slow"));
    int stays = 0;
    relay->onStay.add([&] { ++stays; });
    auto& player = mover("Player", "Player");
    run(2);
    move_in(player);
    run(6);
    move_out(player);
    run(2);
    // Six steps inside make one enter and five stays. The missing machine must not cut the relay's
    // work short before it reaches its list.
    EXPECT_EQ(stays, 5);
    // Enter, five stays and exit all pass without a machine, yet only one warning is written, so
    // the log is not flooded at one line per step.
    EXPECT_EQ(lines_with("/Slow SpritesTrigger: no machine is being driven"), 1);
}

// --- PlayerTrigger -------------------------------------------------------------

struct ContactCase {
    // The tag goes on the obstacle, not on the player: PlayerTrigger sits on the moving body and
    // judges what it runs into. `log` holds the complete lines expected, in order.
    const char* tag;
    bool failed_shown;
    std::vector<std::string> log;
};

void PrintTo(const ContactCase& c, std::ostream* os) {
    *os << c.tag;
}

class TriggerContactTest : public TriggerTest, public ::testing::WithParamInterface<ContactCase> {};

// Here the zone carries no component of its own besides the collider, so whatever happens comes
// from the PlayerTrigger on the player.
TEST_P(TriggerContactTest, BarrierShowsLevelFailedAndFinishOnlyLogs) {
    const ContactCase& c = GetParam();
    auto& complete = w.create_object("LevelComplete");
    // Both objects begin hidden, so either one being shown can only be the work of the contact.
    complete.set_active(false);
    auto& failed = w.create_object("LevelFailed");
    failed.set_active(false);
    auto& player = mover("Player", "Player");
    auto* trigger = sw::add_registered<sw::game::PlayerTrigger>(player);
    trigger->LevelComplete = &complete;
    trigger->LevelFailed = &failed;
    zone("Obstacle", c.tag);
    run(2);
    move_in(player);
    // The player stays inside for two steps after entering, and the expected log still holds a
    // single line: the contact is reported on entering and not repeated.
    run(3);
    EXPECT_EQ(failed.active_self(), c.failed_shown);
    EXPECT_FALSE(complete.active_self());
    EXPECT_EQ(logged({"levelFailed", "levelComplete"}), c.log);
}

INSTANTIATE_TEST_SUITE_P(TriggerTags, TriggerContactTest,
                         ::testing::Values(ContactCase{"Barrier", true, {"levelFailed"}},
                                           ContactCase{"Finish_Point", false, {"levelComplete"}},
                                           ContactCase{"Untagged", false, {}}),
                         [](const auto& info) { return std::string(info.param.tag); });

// LevelFailed is left unset on purpose. The error is tied to the object's path, the method and the
// name of the field, which is what someone repairing the scene data needs.
TEST_F(TriggerTest, BarrierWithoutLevelFailedIsLoggedAndTheGameGoesOn) {
    auto& player = mover("Player", "Player");
    sw::add_registered<sw::game::PlayerTrigger>(player);
    zone("Barrier", "Barrier");
    run(2);
    move_in(player);
    run(2);
    EXPECT_EQ(lines_with("ERROR /Player PlayerTrigger.on_trigger_enter: reference 'LevelFailed'"),
              1);
    // The contact is still logged although the object to show is absent, and the frame loop
    // returned normally to reach this check.
    EXPECT_EQ(logged({"levelFailed"}).size(), 1u);
}

// What the failed relay says: the words of the thing hit (on it or on the
// piece above it, the nearest first), else the relay's own.
struct HitCase {
    // The lookup order under test is the hit object, then its parent, then the words the relay
    // already has. For the row with `relay_words` false, `said` is not compared, as there is
    // nowhere to read it from.
    const char* what;
    const char* own;     // the hit object's words, or null
    const char* parent;  // its parent's words, or null
    bool relay_words;    // the relay has a FailReason
    const char* said;    // the relay's words after the hit
};

void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.what;
}

class TriggerHitTest : public TriggerTest, public ::testing::WithParamInterface<HitCase> {};

// The words are read back from the relay's own FailReason, because the hit copies the text of the
// obstacle into it.
TEST_P(TriggerHitTest, RelayTakesTheWordsOfWhatWasHit) {
    const HitCase& c = GetParam();
    auto& relay = w.create_object("FailRelay");
    relay.set_active(false);
    sw::game::FailReason* words = nullptr;
    if (c.relay_words) {
        words = sw::add_registered<sw::game::FailReason>(relay);
        // Doubles as the fallback: in the row where nothing names the obstacle, this text must
        // come through unchanged.
        words->reason = "You touched a barrier!";
    }
    // The piece has no collider, so it can't be hit itself. Its words matter only as those of the
    // parent of the body that is hit.
    auto& piece = w.create_object("Piece");
    if (c.parent) sw::add_registered<sw::game::FailReason>(piece)->reason = c.parent;
    auto& body = zone("Body", "Barrier");
    body.set_parent(&piece);
    if (c.own) sw::add_registered<sw::game::FailReason>(body)->reason = c.own;
    auto& player = mover("Player", "Player");
    sw::add_registered<sw::game::PlayerTrigger>(player)->LevelFailed = &relay;
    run(2);
    move_in(player);
    run(2);
    // Checked for each row, including the relay without a FailReason: having nowhere to put the
    // words must not stop the failure from being shown.
    EXPECT_TRUE(relay.active_self());
    if (words) {
        EXPECT_EQ(words->reason, c.said);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hits, TriggerHitTest,
    ::testing::Values(HitCase{"a cone", "You hit a cone!", nullptr, true, "You hit a cone!"},
                      HitCase{"the piece names it", nullptr, "You hit a parked car!", true,
                              "You hit a parked car!"},
                      HitCase{"the nearest names it", "You hit a moving car!",
                              "You hit a parked car!", true, "You hit a moving car!"},
                      HitCase{"nothing names it", nullptr, nullptr, true, "You touched a barrier!"},
                      HitCase{"a relay without words", "You hit a cone!", nullptr, false, ""}),
    [](const auto& info) {
        // The descriptions contain spaces, which GoogleTest does not accept in a test name, so "a
        // cone" becomes "a_cone". The cast is needed because std::isalnum is undefined for a
        // negative char.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Two things hit one after the other: the first names the failure.
TEST_F(TriggerTest, FirstThingHitNamesTheFailure) {
    auto& relay = w.create_object("FailRelay");
    relay.set_active(false);
    auto* words = sw::add_registered<sw::game::FailReason>(relay);
    words->reason = "You touched a barrier!";
    // The two obstacles stand where move_in() and move_out() put the player, at x = 0 and x = 5.
    // Leaving the cone therefore lands the player straight in the car.
    auto obstacle = [&](const char* name, float x, const char* said) {
        auto& o = zone(name, "Barrier");
        o.transform().set_position({x, 0, 0});
        sw::add_registered<sw::game::FailReason>(o)->reason = said;
    };
    obstacle("Cone", 0.0f, "You hit a cone!");
    obstacle("Car", 5.0f, "You hit a parked car!");
    auto& player = mover("Player", "Player");
    sw::add_registered<sw::game::PlayerTrigger>(player)->LevelFailed = &relay;
    run(2);
    move_in(player);
    run(2);
    move_out(player);
    run(2);
    // Both contacts are logged, which proves that the second hit did take place; without this
    // check the next one would also pass if the car had been missed.
    EXPECT_EQ(logged({"levelFailed"}).size(), 2u);
    EXPECT_EQ(words->reason, "You hit a cone!");
}

// --- Audience ------------------------------------------------------------------

TEST_F(TriggerTest, AudienceFirstToLeaveRestartsTheCrowdAndSilencesTheHorn) {
    // The starting speed of 2 differs from both values checked later, 0 while blocked and 5 after,
    // so neither can be mistaken for a speed nobody touched.
    auto& crowd = w.create_object("Crowd");
    auto* walk = sw::add_registered<sw::PathFollower>(crowd);
    walk->speed = 2.0f;
    auto& horn = w.create_object("Horn");
    horn.set_active(false);
    auto* audience = sw::add_registered<sw::game::Audience>(zone("Crossing"));
    audience->AudienceWalk = &crowd;
    audience->HornSound = &horn;
    auto& truck = mover("Truck", "Player");
    // It waits at x = 5, which is also where the truck is moved out to. Both are kinematic, so
    // sharing the spot doesn't shift either of them.
    auto& crate = mover("Crate", "Untagged", 5.0f);  // any collider counts
    run(2);

    move_in(truck);
    run(2);
    // A body entering stops the crowd by setting its path speed to 0 and shows the horn object.
    // Speed 0 keeps the follower in place and leaves its other settings alone.
    EXPECT_EQ(walk->speed, 0.0f);
    EXPECT_TRUE(horn.active_self());
    move_in(crate);
    run(2);
    move_out(truck);
    run(2);
    // The crowd walks again at a fixed 5, not at the 2 it had before. The zone does not keep count
    // of who is inside, so the truck's leaving is enough even with the crate still there.
    EXPECT_EQ(walk->speed, 5.0f);
    EXPECT_FALSE(horn.active_self()) << "the crate is still inside";
    // More steps with the crate inside: staying must not sound the horn again, since only an entry
    // does that.
    run(3);
    EXPECT_FALSE(horn.active_self());
    move_out(crate);
    run(2);
    // The last body to leave finds the crowd already walking and the horn silent, and repeating
    // the same settings changes nothing.
    EXPECT_EQ(walk->speed, 5.0f);
    EXPECT_FALSE(horn.active_self());
}

// Covers two ways for the crowd to be unusable: no object set on entering, and an object without a
// PathFollower on leaving. The horn must work in both.
TEST_F(TriggerTest, AudienceWithoutItsCrowdStillSoundsTheHorn) {
    auto& horn = w.create_object("Horn");
    horn.set_active(false);
    auto& bare = w.create_object("Bare");  // no PathFollower
    auto* audience = sw::add_registered<sw::game::Audience>(zone("Crossing"));
    audience->HornSound = &horn;
    auto& truck = mover("Truck", "Player");
    run(2);
    move_in(truck);
    run(2);
    EXPECT_TRUE(horn.active_self());
    EXPECT_EQ(lines_with("/Crossing Audience: AudienceWalk is not set or is gone"), 1);
    // Swapped while the truck is inside, so the exit meets a different problem from the entry and
    // has to report it in its own words, naming the object concerned.
    audience->AudienceWalk = &bare;
    move_out(truck);
    run(2);
    EXPECT_FALSE(horn.active_self());
    EXPECT_EQ(lines_with("/Crossing Audience: /Bare has no PathFollower"), 1);
}

// --- GameManagerActivator ------------------------------------------------------

struct ModeCase {
    // `before` and `after` are five characters, one per manager in list order, with '1' for shown.
    // "01000" means that only the second manager is shown.
    const char* name;
    int mode;  // GameMode, or -1 for none chosen
    const char* before;
    const char* after;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerModeActivatorTest : public TriggerTest,
                                 public ::testing::WithParamInterface<ModeCase> {};

TEST_P(TriggerModeActivatorTest, ShowsTheObjectOfTheChosenModeOnly) {
    const ModeCase& c = GetParam();
    // The mode has to be chosen before the first frame, because the activator reads it when it
    // starts. With -1 the reset state is left as it is and nothing may be shown.
    if (c.mode >= 0) ModeSelection::select_mode(static_cast<GameMode>(c.mode));
    auto& root = w.create_object("Managers");
    auto* activator = sw::add_registered<sw::game::GameManagerActivator>(root);
    std::vector<sw::SceneObject*> managers;
    for (int i = 0; i < 5; ++i) {
        auto& m = w.create_object("M" + std::to_string(i), &root);
        m.set_active(c.before[i] == '1');
        managers.push_back(&m);
        // Position in this list is what links a manager to a mode: the mode's number is used as
        // the index, so the order of the list must follow the order of GameMode.
        activator->GameManager.emplace_back(&m);
    }
    run(1);
    std::string shown;
    for (auto* m : managers) shown += m->active_self() ? '1' : '0';
    EXPECT_EQ(shown, c.after);
}

// The last row tells "show one" from "show only one": with house chosen, "10100" becomes "10101".
// The activator switches one object on and never switches the others off.
INSTANTIATE_TEST_SUITE_P(
    TriggerModes, TriggerModeActivatorTest,
    ::testing::Values(ModeCase{"None", -1, "00000", "00000"},
                      ModeCase{"Parking", int(GameMode::parking), "00000", "10000"},
                      ModeCase{"Road", int(GameMode::road), "00000", "01000"},
                      ModeCase{"Free", int(GameMode::free), "00000", "00100"},
                      ModeCase{"Destructable", int(GameMode::destructable), "00000", "00010"},
                      ModeCase{"House", int(GameMode::house), "00000", "00001"},
                      ModeCase{"OthersLeftAsTheyAre", int(GameMode::house), "10100", "10101"}),
    [](const auto& info) { return std::string(info.param.name); });

// The mode's number is 3 and the list holds one entry. The index is checked against the size, so
// the result is one logged error and no object shown, not even the one that is there.
TEST_F(TriggerTest, ModeActivatorWithAShortListLogsAndGoesOn) {
    ModeSelection::select_mode(GameMode::destructable);
    auto& root = w.create_object("Managers");
    auto* activator = sw::add_registered<sw::game::GameManagerActivator>(root);
    auto& parking = w.create_object("Parking");
    parking.set_active(false);
    activator->GameManager.emplace_back(&parking);
    run(2);
    EXPECT_FALSE(parking.active_self());
    EXPECT_EQ(lines_with("ERROR /Managers GameManagerActivator.start: GameManager index 3 is "
                         "outside the list of 1"),
              1);
}

// --- Scene data ----------------------------------------------------------------

// Every prop as scene data places it: a relay's list shows a gate, the
// figure plays its chosen state.
constexpr const char* kSite = R"({"objects": [
  {"name": "Gate", "active": false},
  {"name": "Crowd", "components": [{"type": "PathFollower", "speed": 2}]},
  {"name": "Horn", "active": false},
  {"name": "Entry", "components": [
    {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true},
    {"type": "TriggerAction", "OnPlayerEnter": [{"target": "/Gate", "call": "SetActive", "args": [true]}],
     "OnPlayerStay": [], "OnPlayerExit": []},
    {"type": "LoaderTriggerAction"}, {"type": "SpritesTrigger"}, {"type": "MudTriggers"},
    {"type": "Audience", "AudienceWalk": "/Crowd", "HornSound": "/Horn"},
    {"type": "PlayerActivator"}, {"type": "NewBehaviourScript"}]},
  {"name": "Player", "tag": "Player", "transform": {"position": [-5, 0, 0]}, "components": [
    {"type": "BoxCollider"}, {"type": "Rigidbody", "isKinematic": true},
    {"type": "PlayerTrigger", "LevelComplete": null, "LevelFailed": "/Gate"}]},
  {"name": "Modes", "components": [{"type": "GameManagerActivator", "GameManager": []}]},
  {"name": "Worker", "components": [
    {"type": "Animator", "clips": ["Work1#AnimationClip", "Work2#AnimationClip"]},
    {"type": "student", "SelectAnim": "WORD"}],
   "children": [
    {"name": "Work1", "components": [{"type": "AnimationClip", "stateName": "Work_1",
      "times": [0, 1], "positions": [[0, 0, 0], [0, 1, 0]], "loop": true}]},
    {"name": "Work2", "components": [{"type": "AnimationClip", "stateName": "Work_2",
      "times": [0, 1], "positions": [[0, 0, 0], [1, 0, 0]], "loop": true}]}]},
  {"name": "Lonely", "components": [{"type": "student"}]}
]})";

// Loads the site text with a chosen animation state in it, so the same scene serves for a word
// that is known and one that is not.
class TriggerSiteTest : public TriggerTest {
  protected:
    sw::SceneLoadResult load(const std::string& word) {
        std::string text = kSite;
        // The 4 is the length of the placeholder. The replacement may be of any length, but the
        // placeholder has to appear in the text, since a failed find() would make replace() throw.
        text.replace(text.find("WORD"), 4, word);
        // Nothing is read from disk. The path is the name under which errors in the text are
        // reported, and the rejection test looks for it in the message.
        return sw::load_scene_text(text, "scenes/site.json", {});
    }
};

TEST_F(TriggerSiteTest, SceneDataPlacesEveryPropAndTheFigurePlaysItsState) {
    auto loaded = load("Work_2");
    ASSERT_FALSE(loaded.error) << loaded.error->message();
    // The loaded roots are moved into the world, which owns them from here on; `loaded.roots`
    // holds nothing usable after this loop.
    for (auto& r : loaded.roots) w.add_root(std::move(r));
    // The figure plays its chosen state when it starts, so one frame has to pass before the
    // animator can be asked for it.
    run(1);
    auto* anim = w.find_path("/Worker")->get_component<sw::Animator>();
    EXPECT_EQ(anim->current_state(), "Work_2");
    auto* figure = w.find_path("/Worker")->get_component<sw::game::student>();
    figure->SetAnimation("Work_1");
    EXPECT_EQ(anim->current_state(), "Work_1");
    // Lonely names no SelectAnim in the scene data, so this message also shows the default state,
    // Work_1.
    EXPECT_EQ(lines_with("/Lonely student: no Animator on this object; state 'Work_1' not played"),
              1);
    w.find_path("/Lonely")->get_component<sw::game::student>()->SetAnimation("Work_2");
    // This warning is given per request, unlike the one for a missing machine in SpritesTrigger:
    // one came from start-up and one from the call above.
    EXPECT_EQ(lines_with("/Lonely student: no Animator"), 2);

    auto* player = w.find_path("/Player");
    move_in(*player);
    run(2);
    // Gate is also the player's LevelFailed, but Entry has no Barrier tag, so it is the
    // OnPlayerEnter list from the scene data that shows it.
    EXPECT_TRUE(w.find_path("/Gate")->active_self());
    EXPECT_TRUE(w.find_path("/Horn")->active_self());
    // Four relays sit on Entry. LoaderTriggerAction waits for a Hook and MudTriggers for Red,
    // which leaves two that answer to the player.
    EXPECT_EQ(logged({"Yes"}).size(), 2u);  // TriggerAction's and SpritesTrigger's
}

// Work_3 is not among the known states. It has to fail at load time, with the file and the field
// in the message, rather than later when the figure is asked to play it.
TEST_F(TriggerSiteTest, UnknownAnimationWordIsRejectedWithItsPlace) {
    auto loaded = load("Work_3");
    ASSERT_TRUE(loaded.error);
    EXPECT_NE(loaded.error->message().find("scenes/site.json"), std::string::npos);
    EXPECT_NE(loaded.error->message().find("SelectAnim"), std::string::npos)
        << loaded.error->message();
}

// A load set down in the zone: it must stay there, still and level, for a
// second (50 steps) before the place counts.
struct SettleCase {
    // `settled_step` is counted from the load's first step inside. Setting down takes step 1 and
    // the second of rest another 50, which gives 51.
    const char* what;
    const char* tag;
    float tilt;        // degrees about x
    float drift;       // metres a step
    int leave_at;      // step it is lifted out for one step; -1 never
    int settled_step;  // first step the list has run after; -1 never
};

std::ostream& operator<<(std::ostream& os, const SettleCase& c) {
    return os << c.what;
}

class SettleTriggerTest : public TriggerTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettleTriggerTest, CountsALoadOnlyOnceItRests) {
    const SettleCase& c = GetParam();
    // The tag, the waiting time and the whole-inside rule are left at their defaults, so these
    // cases also pin those down: a Red load and one second.
    auto* place = sw::add_registered<sw::game::SettleTrigger>(zone());
    int settled = 0, first = -1;
    place->onSettled.add(std::function<void()>([&] { ++settled; }));
    auto& load = mover("Pallet", c.tag);
    load.transform().set_euler_angles({c.tilt, 0, 0});
    // No step has run yet, so the load is inside from step 1 on and the step numbers need no
    // offset.
    move_in(load);
    for (int step = 1; step <= 150; ++step) {
        // The load is away for the one step `leave_at` and back on the next. With -1 neither line
        // applies, since the loop starts at 1 and never equals -1 or 0.
        if (step == c.leave_at) move_out(load);
        if (step == c.leave_at + 1) move_in(load);
        // At 0.01 a step the load creeps from -0.79 to 0.7 in 150 steps. It overlaps the zone
        // throughout, so when it isn't counted the reason is its motion and not that it left.
        if (c.drift > 0) load.transform().set_position({-0.8f + c.drift * step, 0, 0});
        run(1);
        if (settled && first < 0) first = step;
    }
    EXPECT_EQ(first, c.settled_step);
    // The loop runs on for long after the list has fired, so a place that counted the same load
    // again would show up here.
    EXPECT_EQ(settled, c.settled_step < 0 ? 0 : 1);
}

// Lifted out at step 30 and back at 31, the load settles at 31 + 50 = 81: the wait begins afresh
// and the earlier time is not kept. The two tilts put the limit for "level" somewhere between 5
// and 20 degrees.
INSTANTIATE_TEST_SUITE_P(
    Loads, SettleTriggerTest,
    ::testing::Values(SettleCase{"set down level and left", "Red", 0, 0, -1, 51},
                      SettleCase{"a slight lean is still resting", "Red", 5, 0, -1, 51},
                      SettleCase{"jammed at a steep angle", "Red", 20, 0, -1, -1},
                      SettleCase{"pushed slowly across", "Red", 0, 0.01f, -1, -1},
                      SettleCase{"lifted off and set down again", "Red", 0, 0, 30, 81},
                      SettleCase{"not a load", "Player", 0, 0, -1, -1}));

// Two loads share one place, so its timing has to be kept apart for each: the moving one must
// neither reset the wait of the resting one nor be counted in its stead.
TEST_F(TriggerTest, SettleTriggerWaitsForTheLoadThatRestsNotTheOneMoving) {
    auto* place = sw::add_registered<sw::game::SettleTrigger>(zone());
    int settled = 0;
    place->onSettled.add(std::function<void()>([&] { ++settled; }));
    auto& resting = mover("Resting", "Red");
    auto& moving = mover("Moving", "Red");
    move_in(resting);
    for (int step = 1; step <= 60; ++step) {
        // Creeps from -0.88 to 0.3 over the loop and so overlaps the zone the whole time. The
        // resting load is due at step 51, inside these 60 steps.
        moving.transform().set_position({-0.9f + 0.02f * step, 0.5f, 0});
        run(1);
    }
    EXPECT_EQ(settled, 1);
    // The load that was counted is removed while the other, now standing still, stays for 60 more
    // steps, longer than the full wait. The count must stay at 1, as the place fires once in its
    // life.
    w.destroy(resting);
    run(60);
    EXPECT_EQ(settled, 1);
}

// A car stopped in a bay 3 wide and 6 long (the zone, turned by `bay_yaw`):
// the bay counts it only with its whole body inside the lines.
struct BayCase {
    // Position and turn are given in the bay's own frame, so a row reads the same however the bay
    // is rotated and can be checked against its half sizes of 1.5 and 3.
    const char* what;
    float bay_yaw;  // degrees
    glm::vec3 at;   // car's position, in the bay's frame
    float car_yaw;  // degrees, relative to the bay
    bool counted;
};

std::ostream& operator<<(std::ostream& os, const BayCase& c) {
    return os << c.what;
}

class BayTest : public TriggerTest, public ::testing::WithParamInterface<BayCase> {};

TEST_P(BayTest, CountsACarOnlyWhollyInsideItsLines) {
    const BayCase& c = GetParam();
    auto& bay = zone("Bay");
    bay.get_component<sw::BoxCollider>()->size = {3, 2, 6};
    bay.transform().set_euler_angles({0, c.bay_yaw, 0});
    auto* place = sw::add_registered<sw::game::SettleTrigger>(bay);
    // By default the place waits for a Red load, so it must be told to look for the player's car
    // instead.
    place->tag = "Player";
    place->wholeInside = true;
    // Half a second is 25 steps, so the 60 steps run below leave ample time for a car that is
    // going to be counted.
    place->seconds = 0.5f;
    int settled = 0;
    place->onSettled.add(std::function<void()>([&] { ++settled; }));
    auto& car = mover("Car", "Player");
    // Half sizes are 0.9 and 2.3, which leaves a square car 0.6 to spare at each side and 0.7 at
    // each end.
    car.get_component<sw::BoxCollider>()->size = {1.8f, 1, 4.6f};
    // The offset is turned along with the bay. Adding it to the world position directly would put
    // the car in a different part of an angled bay.
    car.transform().set_position(bay.transform().transform_point(c.at));
    car.transform().set_euler_angles({0, c.bay_yaw + c.car_yaw, 0});
    run(60);
    EXPECT_EQ(settled, c.counted ? 1 : 0);
}

// The bay's lines are green exactly while the car stands wholly inside,
// moving or not, and get their own colour back when it leaves or sticks
// out; a line gone missing is skipped.
TEST_F(TriggerTest, BayLinesAreGreenWhileTheWholeCarIsInside) {
    auto& bay = zone("Bay");
    bay.get_component<sw::BoxCollider>()->size = {3, 2, 6};
    auto* place = sw::add_registered<sw::game::SettleTrigger>(bay);
    place->tag = "Player";
    place->wholeInside = true;
    // The lines behave differently once the place has settled, so the wait is made far longer than
    // the 21 steps this test runs.
    place->seconds = 100.0f;  // never settles here
    const sw::Color own{0.95f, 0.95f, 0.95f, 1.0f};
    std::vector<sw::MeshRenderer*> lines;
    for (const char* name : {"LineL", "LineR", "Gone"}) {
        auto* mesh = sw::add_registered<sw::MeshRenderer>(w.create_object(name, &bay));
        mesh->color = own;
        lines.push_back(mesh);
        place->lines.emplace_back(mesh);
    }
    // The place still holds its reference to this renderer, which is the point of the test:
    // recolouring has to pass over the entry and go on with the others.
    w.destroy(lines[2]->object());
    // The test's own raw pointer must go as well, or the loop over `lines` below would read a
    // destroyed component.
    lines.pop_back();
    auto& car = mover("Car", "Player");
    car.get_component<sw::BoxCollider>()->size = {1.8f, 1, 4.6f};
    struct Step {
        const char* what;
        glm::vec3 at;
        bool green;
    };
    // The car reaches 2.3 either way from its centre and the bay ends at 3. At z = 0.5 the nose is
    // at 2.8 and inside; at 1.5 it is at 3.8 and over the line; at -4 only the part from -3 to
    // -1.7 is in.
    const Step steps[] = {
        {"outside", {0, 0, -8}, false},
        {"nose in", {0, 0, -4}, false},
        {"wholly in", {0, 0, 0}, true},
        {"rolling on inside", {0, 0, 0.5f}, true},
        {"over the end line", {0, 0, 1.5f}, false},
        {"back in", {0, 0, 0}, true},
        {"gone", {0, 0, 9}, false},
    };
    // The steps run in order on the same car, so each colour check also covers the change from the
    // step before, including green a second time after it was lost.
    for (const Step& st : steps) {
        car.transform().set_position(st.at);
        run(3);
        for (auto* line : lines)
            EXPECT_EQ(line->color, st.green ? place->insideColor : own) << st.what;
    }
}

// The counterpart to the test above: once the wait is over, the lines are no longer given their
// own colour back when the car drives off.
TEST_F(TriggerTest, BayLinesStayGreenOnceTheCarHasSettled) {
    auto& bay = zone("Bay");
    bay.get_component<sw::BoxCollider>()->size = {3, 2, 6};
    auto* place = sw::add_registered<sw::game::SettleTrigger>(bay);
    place->tag = "Player";
    place->wholeInside = true;
    place->seconds = 0.5f;
    auto* line = sw::add_registered<sw::MeshRenderer>(w.create_object("Line", &bay));
    place->lines.emplace_back(line);
    auto& car = mover("Car", "Player");
    car.get_component<sw::BoxCollider>()->size = {1.8f, 1, 4.6f};
    car.transform().set_position({0, 0, 0});
    // 60 steps are 1.2 s, more than the half second needed, so the place has settled before the
    // car is moved out.
    run(60);
    EXPECT_EQ(line->color, place->insideColor);
    move_out(car);
    run(3);
    EXPECT_EQ(line->color, place->insideColor) << "the level is done with it";
}

// Worked from the half sizes: 0.5 + 2.3 = 2.8 fits within 3, while 1.0 + 2.3 = 3.3 does not; 0.4 +
// 0.9 = 1.3 fits within 1.5, while 0.8 + 0.9 = 1.7 does not. Turned by 30 degrees the car reaches
// about 0.78 + 1.15 = 1.93 sideways, over the line even when centred.
INSTANTIATE_TEST_SUITE_P(
    Cars, BayTest,
    ::testing::Values(BayCase{"square in the middle", 0, {0, 0, 0}, 0, true},
                      BayCase{"in a bay at an angle", 35, {0.4f, 0, 0.5f}, 0, true},
                      BayCase{"nose over the end line", 0, {0, 0, 1.0f}, 0, false},
                      BayCase{"over a side line", 35, {0.8f, 0, 0}, 0, false},
                      BayCase{"across the bay", 0, {0, 0, 0}, 90, false},
                      BayCase{"askew in an angled bay", 35, {0, 0, 0}, 30, false}));

TEST_F(TriggerTest, WholeInsideBayWithoutACarBodyCountsNothing) {
    auto& bay = zone("Bay");
    auto* place = sw::add_registered<sw::game::SettleTrigger>(bay);
    place->tag = "Player";
    place->wholeInside = true;
    int settled = 0;
    place->onSettled.add(std::function<void()>([&] { ++settled; }));
    auto& ball = w.create_object("Ball");
    ball.set_tag("Player");
    // The ball is small, still and well within the zone, so it would pass by position alone. It
    // has no box collider to measure against the lines, and the place then counts nothing rather
    // than guess.
    sw::add_registered<sw::SphereCollider>(ball)->radius = 0.3f;
    sw::add_registered<sw::Rigidbody>(ball)->is_kinematic = true;
    run(80);
    EXPECT_EQ(settled, 0);
}

// The rubble zone counts what lies in it now, not what ever entered.
TEST_F(TriggerTest, RubbleCounterCountsWhatLiesInItAndReachesItsGoalOnce) {
    auto& z = zone();
    auto* counter = sw::add_registered<sw::game::RubbleCounter>(z);
    counter->goal = 2;
    counter->line = "Rubble";
    auto* label = sw::add_registered<sw::Text>(w.create_object("Label"));
    counter->label = label;
    int reached = 0;
    counter->onGoal.add(std::function<void()>([&] { ++reached; }));
    auto& a = mover("A", "Red");
    // The three start at -5, -8 and 8, apart from each other and outside the zone, so the first
    // text must read 0.
    auto& b = mover("B", "Red", -8.0f);
    auto& machine = mover("Machine", "Player", 8.0f);
    run(1);
    // The label is written at start-up, before anything has entered, so the player sees the goal
    // from the beginning.
    EXPECT_EQ(label->text(), "Rubble: 0 / 2");
    move_in(a);
    move_in(machine);
    run(2);
    // The machine went in during the same step as the block but is tagged Player, and only Red
    // things count as rubble.
    EXPECT_EQ(counter->count(), 1);
    EXPECT_EQ(label->text(), "Rubble: 1 / 2");
    EXPECT_EQ(reached, 0);
    move_in(b);
    run(2);
    EXPECT_EQ(label->text(), "Rubble: 2 / 2");
    EXPECT_EQ(reached, 1);
    move_out(a);
    run(2);
    // The figure goes down again when a block leaves, although the goal has already been reached.
    EXPECT_EQ(label->text(), "Rubble: 1 / 2");
    move_in(a);
    run(2);
    EXPECT_EQ(counter->count(), 2);
    // The count is back at the goal for the second time, but the list does not run again.
    EXPECT_EQ(reached, 1);
    // A block destroyed inside the zone is never moved out, so a counter relying on enter and exit
    // alone might keep it. The text has to drop all the same.
    w.destroy(b);
    run(2);
    EXPECT_EQ(label->text(), "Rubble: 1 / 2");
}

// Real blocks dropped into a zone come to rest and sleep there: they still
// count. One lands outside.
constexpr const char* kRubbleYard = R"({"objects": [
  {"name": "Ground", "transform": {"position": [0, -0.5, 0], "scale": [40, 1, 40]},
   "components": [{"type": "BoxCollider"}]},
  {"name": "Done", "active": false},
  {"name": "Line", "components": [{"type": "Text"}]},
  {"name": "Zone", "transform": {"position": [0, 1, 0]}, "components": [
    {"type": "BoxCollider", "size": [4, 2, 4], "isTrigger": true},
    {"type": "RubbleCounter", "goal": GOAL, "label": "/Line#Text",
     "onGoal": [{"target": "/Done", "call": "SetActive", "args": [true]}]}]},
  {"name": "B0", "tag": "Red", "transform": {"position": [-1, 3, 0]},
   "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 150}]},
  {"name": "B1", "tag": "Red", "transform": {"position": [1, 5, 0.5]},
   "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 150}]},
  {"name": "B2", "tag": "Red", "transform": {"position": [6, 3, 0]},
   "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 150}]}
]})";

struct RubbleGoalCase {
    // Kept as text because it is put into the scene data before loading. That way the goal goes
    // through the loader, and a 0 reaches the component as it would from a real scene.
    const char* goal;
    bool done;
    const char* line;
    int warnings;
};

std::ostream& operator<<(std::ostream& os, const RubbleGoalCase& c) {
    return os << "goal " << c.goal;
}

class RubbleYardTest : public TriggerTest, public ::testing::WithParamInterface<RubbleGoalCase> {};

TEST_P(RubbleYardTest, RestingBlocksKeepCounting) {
    const RubbleGoalCase& c = GetParam();
    std::string text = kRubbleYard;
    // The search is case-sensitive, so it skips the field name "goal" and finds the placeholder
    // after it.
    text.replace(text.find("GOAL"), 4, c.goal);
    auto loaded = sw::load_scene_text(text, "scenes/yard.json", {});
    ASSERT_FALSE(loaded.error) << loaded.error->message();
    for (auto& r : loaded.roots) w.add_root(std::move(r));
    // This is 8 s of game time. The blocks are free bodies here, not kinematic ones, and need the
    // time to fall and come to rest.
    run(400);  // long past Bullet putting them to sleep
    EXPECT_EQ(w.find_path("/Done")->active_self(), c.done);
    EXPECT_EQ(w.find_path("/Line")->get_component<sw::Text>()->text(), c.line);
    EXPECT_EQ(lines_with("/Zone RubbleCounter: goal 0 is below 1, using 1"), c.warnings);
}

// B2 lands at x = 6, outside a zone that reaches 2, so the count is 2 in each row. A goal of 0 is
// raised to 1 with a warning, and the text "2 / 1" shows that the count is not capped at the goal.
INSTANTIATE_TEST_SUITE_P(
    Goals, RubbleYardTest,
    ::testing::Values(RubbleGoalCase{"2", true, "Rubble in the zone: 2 / 2", 0},
                      RubbleGoalCase{"3", false, "Rubble in the zone: 2 / 3", 0},
                      RubbleGoalCase{"0", true, "Rubble in the zone: 2 / 1", 1}));

struct PourCase {
    // `poured_step` is the first step after which the list has run, or -1 if it must not run at
    // all.
    const char* what;
    const char* tag;
    float drift;   // units a step the machine creeps while inside
    int leave_at;  // step it drives out for one step, or -1
    int poured_step;
};

std::ostream& operator<<(std::ostream& os, const PourCase& c) {
    return os << c.what;
}

class PourSpotTest : public TriggerTest, public ::testing::WithParamInterface<PourCase> {};

TEST_P(PourSpotTest, PoursOnceTheMachineHasStoodOnTheSpot) {
    const PourCase& c = GetParam();
    auto* spot = sw::add_registered<sw::game::PourSpot>(zone());
    spot->seconds = 1.0f;
    spot->drumSpeed = 45.0f;
    int poured = 0, first = -1;
    spot->onPoured.add(std::function<void()>([&] { ++poured; }));
    auto& truck = mover("Truck", c.tag);
    // The spot looks for the drum under the machine by the path Model/Drum, so both names and the
    // nesting matter here.
    auto& drum = w.create_object("Drum", &w.create_object("Model", &truck));
    move_in(truck);
    for (int step = 1; step <= 120; ++step) {
        if (step == c.leave_at) move_out(truck);
        if (step == c.leave_at + 1) move_in(truck);
        // At 0.02 a step the truck overlaps the zone for over 100 steps, twice the time a pour
        // takes, so only its motion can keep the pour from happening.
        if (c.drift > 0) truck.transform().set_position({-0.8f + c.drift * step, 0, 0});
        run(1);
        if (poured && first < 0) first = step;
    }
    EXPECT_EQ(first, c.poured_step);
    EXPECT_EQ(poured, c.poured_step < 0 ? 0 : 1);
    // The drum turned exactly while it poured, and stopped after.
    const bool turned =
        sw::angle_between(drum.transform().local_rotation(), glm::quat(1, 0, 0, 0)) > 1;
    // The drum starts unrotated, so any angle from the identity is the spot's doing. In the rows
    // without a pour it must not turn at all, which means that creeping across does not even begin
    // one.
    EXPECT_EQ(turned, c.poured_step > 0);
}

// The step numbers follow the same sum as for SettleTrigger: 1 + 50 = 51, and for the truck that
// is back on step 31, 31 + 50 = 81, so a broken-off pour starts over.
INSTANTIATE_TEST_SUITE_P(
    Trucks, PourSpotTest,
    ::testing::Values(PourCase{"stopped on the spot", "Player", 0, -1, 51},
                      PourCase{"rolled slowly across", "Player", 0.02f, -1, -1},
                      PourCase{"drove off and came back", "Player", 0, 30, 81},
                      PourCase{"not the player's machine", "Untagged", 0, -1, -1}));

TEST_F(TriggerTest, PourSpotRaisesTheConcreteAndPoursWithoutADrum) {
    auto& spot_object = zone();
    auto& slab = w.create_object("Slab");
    // The slab's height in the scene, 0.2, is its finished height. The spot has to note it before
    // flattening the slab at start-up, or there would be nothing to grow back to.
    slab.transform().set_local_scale({2, 0.2f, 2});
    auto* spot = sw::add_registered<sw::game::PourSpot>(spot_object);
    spot->seconds = 1.0f;
    spot->fill = &slab;
    int poured = 0;
    spot->onPoured.add(std::function<void()>([&] { ++poured; }));
    auto& truck = mover("Truck", "Player");
    // The truck is still outside, so this frame shows the start-up alone: the slab is flat before
    // any pouring.
    run(1);
    EXPECT_LT(slab.transform().local_scale().y, 0.01f);
    move_in(truck);
    // One step to enter and 25 of the 50 that make a second, so progress should be one half and
    // the slab half of 0.2 high. A step is worth 0.02 of progress, and the tolerance allows for
    // one step either way.
    run(26);
    EXPECT_NEAR(spot->progress(), 0.5f, 0.03f);
    EXPECT_NEAR(slab.transform().local_scale().y, 0.1f, 0.01f);
    // This truck has no child objects, so there is no drum to turn. That is reported, but the pour
    // goes on.
    EXPECT_EQ(lines_with("has no Model/Drum"), 1);
    run(60);
    EXPECT_EQ(poured, 1);
    // The tolerance is much tighter than at the halfway mark: at the end the height must be the
    // original one, not merely the last step's value.
    EXPECT_NEAR(slab.transform().local_scale().y, 0.2f, 1e-5f);
    // Still the same single warning after the whole pour, so it is not repeated with each step.
    EXPECT_EQ(lines_with("has no Model/Drum"), 1);
}

}  // namespace
