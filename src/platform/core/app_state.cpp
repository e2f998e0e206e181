/*
 * Folds six window and phone events into one flag, in front or away, kept in a function-local
 * state beside a single handler. Events run through report_app_event: each is classed as away or
 * back and compared with the flag, and only a change is logged and passed to the handler. One name
 * table serves both directions of the text conversion, so a name printed for an event parses back
 * to it.
 */
#include "platform/core/app_state.hpp"

#include <exception>
#include <string>

#include "platform/core/log.hpp"

namespace sw {

namespace {

struct Names {
    AppEvent event;
    std::string_view name;
};
constexpr Names kNames[] = {
    {AppEvent::minimize, "minimize"},     {AppEvent::restore, "restore"},
    {AppEvent::focus_lost, "focus-lost"}, {AppEvent::focus_gained, "focus-gained"},
    {AppEvent::background, "background"}, {AppEvent::foreground, "foreground"},
};

struct State {
    bool background = false;
    AppStateHandler handler;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::string_view app_event_name(AppEvent event) {
    for (const Names& n : kNames)
        if (n.event == event) return n.name;
    return "?";
}

std::optional<AppEvent> parse_app_event(std::string_view name) {
    for (const Names& n : kNames)
        if (n.name == name) return n.event;
    return std::nullopt;
}

bool app_event_is_away(AppEvent event) {
    return event == AppEvent::minimize || event == AppEvent::focus_lost ||
           event == AppEvent::background;
}

void report_app_event(AppEvent event, std::string_view why) {
    State& s = state();
    const bool away = app_event_is_away(event);
    // Minimising also takes the focus, and a phone says "will" then "did":
    // only the first of a run changes anything.
    if (away == s.background) return;
    // Set before the handler runs, so app_in_background() already gives the new answer inside it,
    // and a handler that throws does not undo the change.
    s.background = away;
    log::info(std::string("app: ") + (away ? "in the background (" : "in front again (") +
              std::string(why) + ")");
    if (!s.handler) return;
    try {
        s.handler(away);
    } catch (const std::exception& e) {
        log::error(std::string("app: answering ") + std::string(why) + ": " + e.what());
    }
}

bool app_in_background() {
    return state().background;
}

void set_app_state_handler(AppStateHandler handler) {
    state().handler = std::move(handler);
}

void reset_app_state() {
    state() = State{};
}

}  // namespace sw
