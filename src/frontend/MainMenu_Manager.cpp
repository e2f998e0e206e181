/*
 * Sets up the menu once in start, then answers button presses and does a little polling each
 * frame. The wallet texts are not live: they change only when updateCoins runs, either from
 * OnStart or through refresh_wallet_bar, which other screens call after a payment. Sound state
 * lives in soundState for drawing and in the settings store for the next menu. late_update
 * collects links that failed late and moves the self-filling bar.
 */
#include "frontend/MainMenu_Manager.hpp"

#include "frontend/SceneLoading.hpp"
#include "frontend/SelectionStoreHandler.hpp"
#include "frontend/SoundManager.hpp"
#include "frontend/game_settings.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/app_services.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "rewards/GameData.hpp"

namespace sw::game {

// The sound state is read before the button is drawn from it. A stored volume above zero counts as
// on, so 0.3 shows as on. Any machine index from 0 up opens the store, and a negative one means no
// request.
void MainMenu_Manager::start() {
    sw::claim_register(mmsh, this);
    soundState = sw::settings().get_float(kVol, kVolumeDefault) > 0.0f;
    show_sound_state();
    OnStart();
    // Sent here by a locked free-mode pick: the store, without the offer over it.
    if (SelectionStoreHandler::openOnMachine >= 0)
        GotoShop();
    else
        AdsPopup->set_active(true);
}

void MainMenu_Manager::OnStart() {
    // The previous scene may have left time slowed or stopped, so normal speed is restored before
    // anything in the menu relies on game time.
    sw::set_time_scale(1.0f);
    SoundManager::_SoundManager->playMainMenuSounds(1.0f);
    // The flag is consumed here, and written only when it is set.
    if (sw::settings().get_int(kComingFromGP, 0) == 1) sw::settings().set_int(kComingFromGP, 0);
    StoreScriptHandler::storeScript->firstTimeComing(0);
    updateCoins();
}

// The coin text and the wallet are required here, while the gem and token texts may be missing.
// The save notice is switched both ways, so it disappears on the next refresh once there is no
// reason to show it; its label keeps the old text meanwhile.
void MainMenu_Manager::updateCoins() {
    UserCoinsText->set_text(std::to_string(StoreScriptHandler::storeScript->getTotalEarnedCoins()));
    if (sw::Text* gems = UserGemsText.get()) gems->set_text(std::to_string(GameData::Gems()));
    if (sw::Text* tokens = UserTokensText.get())
        tokens->set_text(std::to_string(sw::settings().get_int(kMyRewardKey, 0)));
    // Shown with the coins: a balance the player sees must say when it will not last.
    const char* why = progress_not_saved_text();
    if (sw::SceneObject* n = saveNotice.get()) n->set_active(why != nullptr);
    if (sw::Text* label = saveNoticeLabel.get(); label && why) label->set_text(why);
}

// Does nothing when no menu is registered or no wallet exists, so callers need not check either,
// as updateCoins itself would use the wallet unchecked.
void MainMenu_Manager::refresh_wallet_bar() {
    MainMenu_Manager* menu = mmsh.get();
    if (menu && StoreScriptHandler::storeScript) menu->updateCoins();
}

void MainMenu_Manager::PlayButtonClickSound() {
    SoundManager::_SoundManager->playButtonClickSound();
}

void MainMenu_Manager::settingsDialougStatus(bool temp) {
    settingsDialoug->set_active(temp);
}

// Scene 2 is mode selection. The interstitial is requested as soon as the load routine has been
// started, without waiting for the scene to arrive.
void MainMenu_Manager::Play() {
    start_routine(load_scene_with_panel(2, loadingPanel, LoadingBar, loading_Text), "LoadScene");
    sw::ads().show_interstitial();
}

// Only full volume or silence is ever written. A stored 0.3 therefore goes to 0 on the first press
// and to 1 on the second, not back to 0.3.
void MainMenu_Manager::SoundToggle() {
    soundState = !soundState;
    // Stored, so the next menu (and the next launch) starts as the player left it.
    const float volume = soundState ? 1.0f : 0.0f;
    sw::settings().set_float(kVol, volume);
    sw::set_listener_volume(volume);
    show_sound_state();
}

// Draws purely from soundState, so callers must update that first.
void MainMenu_Manager::show_sound_state() {
    soundButton->set_sprite(soundState ? soundOn : SoundOff);
    if (sw::Text* label = soundLabel.get())
        label->set_text(soundState ? "SOUND: ON" : "SOUND: OFF");
}

void MainMenu_Manager::Exitbtn() {
    sw::log::info("main menu: quit");
    sw::request_quit();
}

void MainMenu_Manager::GotoShop() {
    Shop->set_active(true);
}

// A link can fail at once or after open_link has returned. The first case is shown by open_link,
// the second by late_update, and both use linkNotice. The other two link buttons work the same
// way.
void MainMenu_Manager::OpenPrivacyLink() {
    open_link(game_urls().privacyPolicy, linkNotice);
}

void MainMenu_Manager::OpenMoreapps() {
    open_link(game_urls().moreApps, linkNotice);
}

void MainMenu_Manager::rateUsApp() {
    open_link(game_urls().storePage, linkNotice);
}

// Touches stored coins only, never a menu member, and leaves the coin text as it was; a visible
// menu needs refresh_wallet_bar afterwards.
void MainMenu_Manager::LevelReward() {
    add_stored_coins(kLevelBonus);
}

// Failed links are polled before the isLoading test, since the early return would otherwise hold
// them back whenever the bar is idle. LoadingBar is needed only while isLoading is set.
void MainMenu_Manager::late_update() {
    show_failed_links(linkNotice);
    if (!isLoading) return;
    sw::Image& bar = *LoadingBar;
    // The step is per frame, not per second: from empty, 0.006 a frame takes 167 frames, about 2.8
    // s at 60 frames a second.
    bar.set_fill_amount(bar.fill_amount() + kBarStepPerFrame);  // clamped to 1
    // The exact comparison works because the clamp lands on 1 itself, where a sum of steps might
    // pass it by.
    if (bar.fill_amount() == 1.0f) isLoading = false;
}

void MainMenu_Manager::describe(sw::TypeBuilder<MainMenu_Manager>& t) {
    using M = MainMenu_Manager;
    // LevelReward is static, so its op is bound through the member wrapper level_reward_op, like
    // the other member functions in this list.
    t.field("isLoading", &M::isLoading)
        .field("LoadingBar", &M::LoadingBar)
        .field("loading_Text", &M::loading_Text)
        .field("loadingPanel", &M::loadingPanel)
        .field("settingsDialoug", &M::settingsDialoug)
        .field("Shop", &M::Shop)
        .field("soundButton", &M::soundButton)
        .field("soundOn", &M::soundOn)
        .field("SoundOff", &M::SoundOff)
        .field("soundLabel", &M::soundLabel)
        .field("AdsPopup", &M::AdsPopup)
        .field("UserCoinsText", &M::UserCoinsText)
        .field("UserGemsText", &M::UserGemsText)
        .field("UserTokensText", &M::UserTokensText)
        .field("saveNotice", &M::saveNotice)
        .field("saveNoticeLabel", &M::saveNoticeLabel)
        .field("linkNotice", &M::linkNotice)
        .op("OnStart", &M::OnStart)
        .op("updateCoins", &M::updateCoins)
        .op("PlayButtonClickSound", &M::PlayButtonClickSound)
        .op("settingsDialougStatus", &M::settingsDialougStatus)
        .op("Play", &M::Play)
        .op("SoundToggle", &M::SoundToggle)
        .op("Exitbtn", &M::Exitbtn)
        .op("GotoShop", &M::GotoShop)
        .op("OpenPrivacyLink", &M::OpenPrivacyLink)
        .op("OpenMoreapps", &M::OpenMoreapps)
        .op("rateUsApp", &M::rateUsApp)
        .op("LevelReward", &M::level_reward_op);
}

}  // namespace sw::game
