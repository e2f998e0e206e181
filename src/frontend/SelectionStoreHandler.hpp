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
    // Shown when the player cannot pay; only its own Close hides it again.
    sw::Ref<sw::SceneObject> notEnoughCoins;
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
    void start() override;

    // true: next machine, false: previous one.
    void leftRightState(bool temp);
    // Straight to machine `index` (the store's machine strip); an index
    // outside the list stops the step and changes nothing.
    void showMachine(int index);
    void buyProduct();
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
    std::string machine_name(int machine) const;
};

}  // namespace sw::game
