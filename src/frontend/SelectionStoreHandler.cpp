#include "frontend/SelectionStoreHandler.hpp"

#include <string>
#include <utility>

#include "frontend/ModeSelection.hpp"
#include "frontend/SceneLoading.hpp"
#include "frontend/SoundManager.hpp"
#include "platform/core/world.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/Machines.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

namespace {
constexpr int kModeSelectionScene = 2;
constexpr int kGameplayScene = 4;
}  // namespace

void SelectionStoreHandler::on_enable() {
    // The balance may have changed while the panel was hidden (rewards on
    // the menu); a store without a wallet just keeps its scene text.
    if (StoreScriptHandler::storeScript) updateCoins();
}

void SelectionStoreHandler::start() {
    // The first machine is everybody's from the start.
    if (sw::settings().get_int(unlocked_player_key(0), 0) == 0)
        sw::settings().set_int(unlocked_player_key(0), 1);
    delayedLeftRightState();
    // Opened from a locked free-mode pick: on that machine, once.
    const int asked = std::exchange(openOnMachine, -1);
    if (asked >= 0) showMachine(asked);
}

void SelectionStoreHandler::delayedLeftRightState() {
    const int count = static_cast<int>(objectSelected.size());
    const int i = currentSelected;
    if (i < count - 1) {
        leftButton->set_active(true);
        rightButton->set_active(true);
    }
    if (i == 0) leftButton->set_active(false);
    // Arriving at the last machine from the left leaves the left arrow shown.
    if (i == count - 1) rightButton->set_active(false);
    checkUnlockedState();
}

void SelectionStoreHandler::show_owned(bool is_owned) {
    costOfPlayer->set_active(!is_owned);
    buyPlayer->set_active(!is_owned);
    selectPlayer->set_active(is_owned);
}

void SelectionStoreHandler::checkUnlockedState() {
    if (machine_owned(currentSelected)) {
        show_owned(true);
        return;
    }
    show_owned(false);
    costOfPlayerText->set_text(
        std::to_string(StoreScriptHandler::storeScript->returnCostOfProduct(currentSelected)));
}

void SelectionStoreHandler::leftRightState(bool temp) {
    sw::at(objectSelected, currentSelected, "objectSelected")->set_active(false);
    currentSelected += temp ? 1 : -1;
    delayedLeftRightState();
    sw::at(objectSelected, currentSelected, "objectSelected")->set_active(true);
}

void SelectionStoreHandler::showMachine(int index) {
    sw::at(objectSelected, index, "showMachine: machine");
    sw::at(objectSelected, currentSelected, "objectSelected")->set_active(false);
    currentSelected = index;
    // The arrow rule leaves the left arrow as it was at the last machine,
    // which a jump from the first one would leave hidden.
    leftButton->set_active(index > 0);
    delayedLeftRightState();
    objectSelected[static_cast<std::size_t>(index)]->set_active(true);
}

void SelectionStoreHandler::buyProduct() {
    StoreScriptHandler& wallet = *StoreScriptHandler::storeScript;
    if (!wallet.buyCurrentProduct(currentSelected)) {
        notEnoughCoins->set_active(true);
        return;
    }
    {
        // Coins and ownership reach the file together or not at all.
        sw::SettingsStore::Batch purchase(sw::settings());
        const long long price = wallet.returnCostOfProduct(currentSelected);
        wallet.setTotalEarnedCoins(coin_sum(wallet.getTotalEarnedCoins(), -price));
        sw::settings().set_int(unlocked_player_key(currentSelected), 1);
    }
    // A purchase that could not be saved was undone.
    const bool bought = machine_owned(currentSelected);
    show_owned(bought);
    updateCoins();
    show_notice(notice, bought ? "Bought: " + machine_name(currentSelected)
                               : std::string("Could not save the purchase"));
}

std::string SelectionStoreHandler::machine_name(int machine) const {
    const auto i = static_cast<std::size_t>(machine);
    if (i < machineNames.size() && machineNames[i]) return machineNames[i]->text();
    return "machine " + std::to_string(machine + 1);
}

void SelectionStoreHandler::UnlockAllGuns() {
    sw::SettingsStore::Batch all(sw::settings());
    for (int i = 0; i < static_cast<int>(objectSelected.size()); ++i)
        sw::settings().set_int(unlocked_player_key(i), 1);
    checkUnlockedState();
}

void SelectionStoreHandler::selectedPlayer() {
    sw::settings().set_int(kCurrentSelectedPlayer, currentSelected);
    // The pick is played where no level fixes the machine.
    ModeSelection::select_mode(GameMode::free);
    drivePick = true;
    start_routine(LoadScene(), "LoadScene");
}

sw::Routine SelectionStoreHandler::LoadScene() {
    return load_scene_with_panel(kGameplayScene, loadingPanel, LoadingBar, loading_Text);
}

void SelectionStoreHandler::updateCoins() {
    UserCoinsText->set_text(std::to_string(StoreScriptHandler::storeScript->getTotalEarnedCoins()));
}

void SelectionStoreHandler::PlayButtonClickSound() {
    SoundManager::click();
}

void SelectionStoreHandler::BackBtn() {
    // Not awaited: the store stays up until mode selection replaces it.
    World::current()->load_scene_async(kModeSelectionScene);
}

void SelectionStoreHandler::describe(sw::TypeBuilder<SelectionStoreHandler>& t) {
    using S = SelectionStoreHandler;
    t.field("objectSelected", &S::objectSelected)
        .field("currentSelected", &S::currentSelected)
        .field("leftButton", &S::leftButton)
        .field("rightButton", &S::rightButton)
        .field("selectPlayer", &S::selectPlayer)
        .field("buyPlayer", &S::buyPlayer)
        .field("costOfPlayer", &S::costOfPlayer)
        .field("costOfPlayerText", &S::costOfPlayerText)
        .field("notEnoughCoins", &S::notEnoughCoins)
        .field("UserCoinsText", &S::UserCoinsText)
        .field("machineNames", &S::machineNames)
        .field("notice", &S::notice)
        .field("loadingPanel", &S::loadingPanel)
        .field("LoadingBar", &S::LoadingBar)
        .field("loading_Text", &S::loading_Text)
        .op("leftRightState", &S::leftRightState)
        .op("showMachine", &S::showMachine)
        .op("buyProduct", &S::buyProduct)
        .op("UnlockAllGuns", &S::UnlockAllGuns)
        .op("selectedPlayer", &S::selectedPlayer)
        .op("updateCoins", &S::updateCoins)
        .op("PlayButtonClickSound", &S::PlayButtonClickSound)
        .op("BackBtn", &S::BackBtn);
}

}  // namespace sw::game
