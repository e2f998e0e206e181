#pragma once
// Runs a parsed script against the live game, between frames.

#include <functional>
#include <string>
#include <vector>

#include "app/script.hpp"
#include "platform/core/app_state.hpp"
#include "platform/ui/text_layout.hpp"

namespace sw {
class World;
}

namespace sw::app {

struct ScriptHost {
    World* world = nullptr;
    double frame_dt = 1.0 / 60.0;
    std::function<void()> run_frame;                                   // one whole frame
    std::function<bool(const std::string&, std::string&)> screenshot;  // null when headless
    // The window's way in for window events; null: straight to the app state.
    std::function<void(AppEvent)> app_event;
    // The texts the last drawn frame could not fit; null when headless.
    std::function<std::vector<CutText>()> cut_texts;
};

// 0 when the script ran to its end; 1 after the first failed expect or a
// command that could not be carried out, printed as "FILE:LINE: ...".
int run_script(const script::Script& script, const ScriptHost& host);

}  // namespace sw::app
