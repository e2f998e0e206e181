/*
 * Shows a timed message and uses it as the fallback for web links. Failures known at once go
 * through open_link, later ones through show_failed_links, and both end in show_link_notice, which
 * logs the address even when the screen has no notice.
 */
#include "frontend/Notice.hpp"

#include "platform/core/log.hpp"
#include "platform/services/app_services.hpp"

namespace sw::game {

void Notice::Show(std::string message) {
    text->set_text(std::move(message));
    object().set_active(true);
    // The earlier timer must go first, or it would cut the new message short: with 2 s set, a
    // second Show at 1.5 s hides at 3.5 s, not at 2 s.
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

std::string link_notice_text(const std::string& url) {
    return "No browser could open the link. Visit:\n" + url;
}

namespace {

void show_link_notice(const sw::Ref<Notice>& notice, const std::string& url) {
    sw::log::info("link shown on screen: " + url);
    show_notice(notice, link_notice_text(url));
}

}  // namespace

void open_link(const std::string& url, const sw::Ref<Notice>& notice) {
    // A refused URL (not http or https) is the game's fault, not the device's:
    // open_url logs it and there is no address worth showing.
    const std::size_t accepted = sw::opened_urls().size();
    // The count is taken before the call, so false with a longer list means an accepted URL that
    // did not open.
    if (!sw::open_url(url) && sw::opened_urls().size() > accepted) show_link_notice(notice, url);
}

void show_failed_links(const sw::Ref<Notice>& notice) {
    for (const std::string& url : sw::take_failed_urls()) show_link_notice(notice, url);
}

void Notice::describe(sw::TypeBuilder<Notice>& t) {
    t.field("text", &Notice::text).field("seconds", &Notice::seconds).op("Show", &Notice::Show);
}

}  // namespace sw::game
