#pragma once
// The machine store: browse the machines one at a time on a turntable, buy a
// locked one with coins, pick an owned one to play with. Ownership is one
// stored key per machine; prices come from the coin wallet.

#include <string>
#include <vector>

#include "frontend/Notice.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/core/routine.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/widgets.hpp"

namespace sw::game {

class SelectionStoreHandler : public sw::Behaviour {
    SW_COMPONENT(SelectionStoreHandler)
  public:
    // One model per machine, in machine order; only the one on show is active.
    std::vector<sw::Ref<sw::SceneObject>> objectSelected;
    // The machine on show, 0-based.
    int currentSelected = 0;
    sw::Ref<sw::SceneObject> leftButton;
    sw::Ref<sw::SceneObject> rightButton;
    sw::Ref<sw::SceneObject> selectPlayer;  // shown for an owned machine
    sw::Ref<sw::SceneObject> buyPlayer;     // shown for a machine not owned
    sw::Ref<sw::SceneObject> costOfPlayer;  // price tag, shown with Buy
    sw::Ref<sw::Text> costOfPlayerText;
    // Shown when the player cannot pay; only its own Close (or a watched
    // coin video) hides it again. Its text says how many coins are missing.
    sw::Ref<sw::SceneObject> notEnoughCoins;
    sw::Ref<sw::Text> notEnoughCoinsText;  // may be absent
    // Over Buy while the coins fall short: Buy looks out of reach but still
    // answers, with the coins missing (may be absent).
    sw::Ref<sw::SceneObject> buyShort;
    // Asks before spending ("Buy <machine> for <price>?"); without one Buy
    // spends at once.
    sw::Ref<sw::SceneObject> confirmBuy;
    sw::Ref<sw::Text> confirmBuyText;
    // On an owned machine: "In use" on the one the player plays with,
    // "Owned" on the others (either may be absent).
    sw::Ref<sw::SceneObject> ownedBadge;
    sw::Ref<sw::SceneObject> inUseBadge;
    // The machine strip: one chip per machine, in machine order; the shown
    // machine's chip is coloured and scrolled into view.
    sw::Ref<sw::ListView> machineList;
    std::vector<sw::Ref<sw::Image>> machineChips;
    sw::Color chipColor;
    sw::Color chipShownColor;
    sw::Ref<sw::Text> UserCoinsText;
    // Each machine's name label, in machine order, and the notice that says
    // what was bought (may be absent).
    std::vector<sw::Ref<sw::Text>> machineNames;
    sw::Ref<Notice> notice;
    sw::Ref<sw::SceneObject> loadingPanel;
    sw::Ref<sw::Image> LoadingBar;  // may be absent
    sw::Ref<sw::Text> loading_Text;

    // Process-wide, never stored, like the mode flags. A locked free-mode
    // pick sets the machine the next store opens on (-1: none); the main
    // menu opens its store when one is asked for.
    static inline int openOnMachine = -1;
    // Select sets it: the Free mode it starts brings up the store's pick
    // instead of its picker.
    static inline bool drivePick = false;

    void on_enable() override;
    // What the store spent or paid shows on the menu beneath once it closes.
    void on_disable() override;
    void start() override;

    // true: next machine, false: previous one.
    void leftRightState(bool temp);
    // Straight to machine `index` (the store's machine strip); an index
    // outside the list stops the step and changes nothing.
    void showMachine(int index);
    // The strip's arrows: the previous (-1) or next (+1) machine; at an end
    // nothing moves.
    void stepMachine(int delta);
    // Buy: the confirmation when the coins cover the price, otherwise the
    // coins missing and the coin video.
    void buyProduct();
    void confirmPurchase();
    void cancelPurchase();
    // The free-coins video from the not-enough-coins notice; paid only when
    // watched, as the main menu's offer pays.
    void watchCoinVideo();
    void UnlockAllGuns();
    void selectedPlayer();
    void updateCoins();
    void PlayButtonClickSound();
    void BackBtn();

    sw::Routine LoadScene();

    static void describe(sw::TypeBuilder<SelectionStoreHandler>& t);

  private:
    void delayedLeftRightState();
    void checkUnlockedState();
    void show_owned(bool owned);
    void show_buy_reach();
    void show_strip();
    void purchase(int machine);
    void coin_video_paid();
    std::string machine_name(int machine) const;

    int pending_ = -1;  // the machine the confirmation asks about
};

}  // namespace sw::game
