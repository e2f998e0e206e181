#include "frontend/PolicyManager.hpp"

#include "frontend/game_settings.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

namespace {

// Bytes of the UTF-8 character that starts with `lead`, so a typed accent
// never shows half.
std::size_t char_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

void PolicyManager::awake() {
    sw::ads().initialize();
    if (sw::platform() == sw::Platform::iphone) {
        object().set_active(false);
        return;
    }
    if (url.empty()) url = game_urls().privacyPolicy;
    ShowPolicy();
}

void PolicyManager::ShowPolicy() {
    if (sw::settings().get_int(kPrivacyPolicy, 0) == 1) {
        OnAcceptPolicy.invoke();
        PolicyPanel->set_active(false);
        start_routine(LoadScene(), "LoadScene");
    } else {
        PolicyPanel->set_active(true);
        start_routine(TextTyper(PrivacyText->text()), "TextTyper");
    }
}

void PolicyManager::AcceptOurPrivacyPolicy() {
    // Accepted before the text is typed out: the gate outlives its panel.
    stop_routines("TextTyper");
    OnAcceptPolicy.invoke();
    sw::settings().set_int(kPrivacyPolicy, 1);
    PolicyPanel->set_active(false);
    start_routine(LoadScene(), "LoadScene");
}

void PolicyManager::VisitWebsite() {
    open_link(url, linkNotice);
}

void PolicyManager::Quit() {
    sw::log::info("privacy gate: quit");
    sw::request_quit();
}

void PolicyManager::late_update() {
    // Kept into the main menu for the banner, the gate leaves that menu's
    // failed links to it.
    if (linkNotice) show_failed_links(linkNotice);
}

void PolicyManager::KeepAcrossScenes() {
    world()->keep_across_scenes(object());
}

sw::Routine PolicyManager::TextTyper(std::string msg) {
    text1->set_text("");
    for (std::size_t i = 0; i < msg.size();) {
        std::size_t n = std::min(char_length(static_cast<unsigned char>(msg[i])), msg.size() - i);
        text1->set_text(text1->text() + msg.substr(i, n));
        i += n;
        co_await sw::wait_seconds(0.02);
    }
    sw::at(buttons, 0, "buttons")->set_active(true);
    sw::at(buttons, 1, "buttons")->set_active(true);
}

sw::Routine PolicyManager::LoadScene() {
    co_await sw::wait_seconds(0.001);
    World::current()->load_scene(1);
    co_await sw::wait_seconds(2.0);
    sw::ads().show_banner_top();
    // Its work is done; a gate kept for the banner does not stay on.
    World* w = World::current();
    if (w->is_persistent(object())) w->destroy(object());
}

void PolicyManager::describe(sw::TypeBuilder<PolicyManager>& t) {
    using P = PolicyManager;
    t.field("PolicyPanel", &P::PolicyPanel)
        .field("url", &P::url)
        .field("OnAcceptPolicy", &P::OnAcceptPolicy)
        .field("buttons", &P::buttons)
        .field("text1", &P::text1)
        .field("PrivacyText", &P::PrivacyText)
        .field("linkNotice", &P::linkNotice)
        .op("ShowPolicy", &P::ShowPolicy)
        .op("AcceptOurPrivacyPolicy", &P::AcceptOurPrivacyPolicy)
        .op("VisitWebsite", &P::VisitWebsite)
        .op("Quit", &P::Quit)
        .op("KeepAcrossScenes", &P::KeepAcrossScenes);
}

}  // namespace sw::game
