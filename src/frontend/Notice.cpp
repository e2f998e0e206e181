#include "frontend/Notice.hpp"

namespace sw::game {

void Notice::Show(std::string message) {
    text->set_text(std::move(message));
    object().set_active(true);
    stop_routines("hide");
    start_routine(hide_later(), "hide");
}

sw::Routine Notice::hide_later() {
    co_await sw::wait_seconds(seconds);
    object().set_active(false);
}

void show_notice(const sw::Ref<Notice>& notice, std::string message) {
    if (Notice* n = notice.get()) n->Show(std::move(message));
}

void Notice::describe(sw::TypeBuilder<Notice>& t) {
    t.field("text", &Notice::text).field("seconds", &Notice::seconds).op("Show", &Notice::Show);
}

}  // namespace sw::game
