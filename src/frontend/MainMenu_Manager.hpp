#pragma once
// The main menu's controller: menu music at normal speed, the coin total,
// Play (to mode selection), settings dialog, sound toggle, store panel, the
// three web links and Exit. Other screens reach it through mmsh (the level
// bonus, the coin text).

#include <string>

#include "frontend/Notice.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

class MainMenu_Manager : public sw::Behaviour {
    SW_COMPONENT(MainMenu_Manager)
  public:
    // The current main menu; a menu that still lives stays registered.
    static inline sw::Ref<MainMenu_Manager> mmsh;

    // While set, the bar fills by itself, a fixed step per frame.
    bool isLoading = false;
    sw::Ref<sw::Image> LoadingBar;
    sw::Ref<sw::Text> loading_Text;
    sw::Ref<sw::SceneObject> loadingPanel;
    sw::Ref<sw::SceneObject> settingsDialoug;
    sw::Ref<sw::SceneObject> Shop;
    sw::Ref<sw::Image> soundButton;
    std::string soundOn;  // sprite names
    std::string SoundOff;
    sw::Ref<sw::Text> soundLabel;  // says "SOUND: ON" or "SOUND: OFF"; may be absent
    sw::Ref<sw::SceneObject> AdsPopup;
    sw::Ref<sw::Text> UserCoinsText;
    // Beside the coins in the wallet bar: the reward box's gems and the timed
    // prizes' tokens (either may be absent).
    sw::Ref<sw::Text> UserGemsText;
    sw::Ref<sw::Text> UserTokensText;
    // Optional: shown while progress cannot be saved (a read-only store, or
    // changes that could not be written).
    sw::Ref<sw::SceneObject> saveNotice;
    // Optional: the notice's text, told why when another copy holds the save.
    sw::Ref<sw::Text> saveNoticeLabel;
    // Optional: shows a link's address when no browser opens it.
    sw::Ref<Notice> linkNotice;

    void start() override;
    void late_update() override;

    void OnStart();
    // The wallet bar: coins, gems and tokens.
    void updateCoins();
    // The same on the menu that is up, if any (and a wallet to read): for
    // what pays or spends while the menu is beneath it.
    static void refresh_wallet_bar();
    void PlayButtonClickSound();
    void settingsDialougStatus(bool temp);
    void Play();
    void SoundToggle();
    void Exitbtn();
    void GotoShop();
    void OpenPrivacyLink();
    void OpenMoreapps();
    void rateUsApp();
    // The level-completion bonus. Static: the gameplay scene pays it while
    // no main menu lives (MainMenu_Manager::LevelReward()).
    static void LevelReward();

    // Sound on or off, as stored under "Vol" (on when nothing is stored).
    bool sound_state() const { return soundState; }

    static constexpr float kBarStepPerFrame = 0.006f;
    static constexpr int kLevelBonus = 200;

    static void describe(sw::TypeBuilder<MainMenu_Manager>& t);

  private:
    void level_reward_op() { LevelReward(); }
    void show_sound_state();

    bool soundState = true;
};

}  // namespace sw::game
