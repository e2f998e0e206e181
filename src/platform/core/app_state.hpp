#pragma once
// Whether the app is in front of the player. The window backend turns SDL's
// window events (focus lost, minimised, hidden) and a phone's background and
// foreground events into this one signal, and scripts send the same events;
// the game answers it in one handler. Repeats are dropped: the handler hears
// each change once.

#include <functional>
#include <optional>
#include <string_view>

namespace sw {

enum class AppEvent { minimize, restore, focus_lost, focus_gained, background, foreground };

// "minimize", "restore", "focus-lost", "focus-gained", "background", "foreground".
std::string_view app_event_name(AppEvent event);
std::optional<AppEvent> parse_app_event(std::string_view name);
// Whether the event takes the app away from the player.
bool app_event_is_away(AppEvent event);

// `why` names the event for the log. Main thread only.
void report_app_event(AppEvent event, std::string_view why);
bool app_in_background();

// Told each change: true when the app went to the background. What it throws
// is logged; the app goes on. Empty: no handler.
using AppStateHandler = std::function<void(bool in_background)>;
void set_app_state_handler(AppStateHandler handler);

// In front, no handler (tests).
void reset_app_state();

}  // namespace sw
