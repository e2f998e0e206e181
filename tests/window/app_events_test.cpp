/*
 * Checks both directions between app events and SDL events: events_for() turns an app event into
 * SDL events, and translate() reads SDL events back. The first test feeds one into the other; the
 * second gives translate() single events made by hand, including ones it must ignore.
 */
#include "platform/backend/app_events.hpp"

#include <gtest/gtest.h>

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace ev = sw::sdl_app_events;
using sw::AppEvent;

SDL_Event window_event(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// What a script sends arrives as a real window or phone sends it: a minimise
// loses the focus too, a phone says "will" before "did".
TEST(SdlAppEvents, WhatAScriptSendsReadsBackAsThatEvent) {
    for (AppEvent want : {AppEvent::minimize, AppEvent::restore, AppEvent::focus_lost,
                          AppEvent::focus_gained, AppEvent::background, AppEvent::foreground}) {
        SCOPED_TRACE(std::string(sw::app_event_name(want)));
        std::vector<SDL_Event> sent;
        ev::events_for(want, 7, [&](const SDL_Event& e) { sent.push_back(e); });
        ASSERT_FALSE(sent.empty());
        // One of the events sent must read back as the wanted one; the others only have to agree
        // with it on whether the app is away.
        bool named = false;
        for (const SDL_Event& e : sent) {
            auto got = ev::translate(e);
            // Stops the test on an empty result, because the lines below look inside it.
            ASSERT_TRUE(got);
            named |= got->event == want;
            EXPECT_EQ(sw::app_event_is_away(got->event), sw::app_event_is_away(want));
            EXPECT_FALSE(got->why.empty());
            if (e.type == SDL_WINDOWEVENT) {
                EXPECT_EQ(e.window.windowID, 7u);
            }
        }
        EXPECT_TRUE(named);
    }
}

TEST(SdlAppEvents, OnlyLifecycleEventsTranslate) {
    struct Case {
        SDL_Event e;
        std::optional<AppEvent> want;
    };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event ending{};
    // Unlike SDL_QUIT, this one does translate: the system is ending the app, which counts as
    // going to the background.
    ending.type = SDL_APP_TERMINATING;
    const Case cases[] = {
        {window_event(SDL_WINDOWEVENT_HIDDEN), AppEvent::minimize},
        {window_event(SDL_WINDOWEVENT_SHOWN), AppEvent::restore},
        {window_event(SDL_WINDOWEVENT_EXPOSED), std::nullopt},
        {window_event(SDL_WINDOWEVENT_SIZE_CHANGED), std::nullopt},
        {window_event(SDL_WINDOWEVENT_MAXIMIZED), std::nullopt},
        {window_event(SDL_WINDOWEVENT_CLOSE), std::nullopt},
        {key, std::nullopt},
        {quit, std::nullopt},
        {ending, AppEvent::background},
    };
    for (const Case& c : cases) {
        // Window events all share one type, so for them the trace shows the window event's own
        // number.
        SCOPED_TRACE(c.e.type == SDL_WINDOWEVENT ? int(c.e.window.event) : int(c.e.type));
        auto got = ev::translate(c.e);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->event, *c.want);
        }
    }
}

}  // namespace
