/*
 * Runs the machine store around currentSelected, the index of the machine on show. A move to
 * another machine ends in delayedLeftRightState(), which redraws the arrows, the Buy or Select
 * buttons, the price and the strip from that index. Buying goes from buyProduct() to a question
 * whose machine is held in pending_, and then to purchase(), where the coins are taken. The
 * wallet's buyCurrentProduct() serves here only as a yes or no on whether the coins cover a price.
 * Selecting stores the pick and the mode before the gameplay scene starts to load.
 */
#include "frontend/SelectionStoreHandler.hpp"

#include <string>
#include <utility>

#include "frontend/MainMenu_Manager.hpp"
#include "frontend/ModeSelection.hpp"
#include "frontend/SceneLoading.hpp"
#include "frontend/SoundManager.hpp"
#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/Machines.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "rewards/ShowRewardAdButton.hpp"

namespace sw::game {

namespace {
constexpr int kGameplayScene = 4;

// For parts a scene may leave out: an unset object is passed over, while the required ones are
// dereferenced directly.
void show_if(const sw::Ref<sw::SceneObject>& object, bool on) {
    if (sw::SceneObject* o = object.get()) o->set_active(on);
}
}  // namespace

void SelectionStoreHandler::on_enable() {
    // The balance may have changed while the panel was hidden (rewards on
    // the menu); a store without a wallet just keeps its scene text.
    if (StoreScriptHandler::storeScript) updateCoins();
    // A question left open when the panel closed is not asked again.
    cancelPurchase();
}

void SelectionStoreHandler::on_disable() {
    MainMenu_Manager::refresh_wallet_bar();
}

void SelectionStoreHandler::start() {
    // The first machine is everybody's from the start.
    if (sw::settings().get_int(unlocked_player_key(0), 0) == 0)
        sw::settings().set_int(unlocked_player_key(0), 1);
    delayedLeftRightState();
    // Opened from a locked free-mode pick: on that machine, once.
    const int asked = std::exchange(openOnMachine, -1);
    // The request was put back to -1 before it is acted on, so an index outside the list, which
    // stops showMachine(), is not tried again by the next store.
    if (asked >= 0) showMachine(asked);
}

// Redraws everything that depends on currentSelected. With three machines, 0 shows only the right
// arrow, 1 shows both, and 2 hides the right one. With a single machine both tests at the ends
// hold and both arrows go. The models are not touched here: callers switch those themselves.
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
    show_strip();
}

void SelectionStoreHandler::show_owned(bool is_owned) {
    costOfPlayer->set_active(!is_owned);
    buyPlayer->set_active(!is_owned);
    selectPlayer->set_active(is_owned);
    // Ownership is part of the test, so a machine not owned shows neither badge even if it is the
    // stored pick.
    const bool in_use = is_owned && currentSelected == machine_in_use();
    show_if(inUseBadge, in_use);
    show_if(ownedBadge, is_owned && !in_use);
}

void SelectionStoreHandler::checkUnlockedState() {
    // Returns before the wallet is touched, so an owned machine can be shown in a scene without a
    // wallet. A locked one needs the wallet for its price.
    if (machine_owned(currentSelected)) {
        show_owned(true);
        return;
    }
    show_owned(false);
    costOfPlayerText->set_text(
        std::to_string(StoreScriptHandler::storeScript->returnCostOfProduct(currentSelected)));
    show_buy_reach();
}

void SelectionStoreHandler::show_buy_reach() {
    sw::SceneObject* dim = buyShort.get();
    if (!dim) return;
    StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
    // With no wallet, or nothing left to buy, there is no price to fall short of, so the cover
    // comes off.
    if (!wallet || machine_owned(currentSelected)) {
        dim->set_active(false);
        return;
    }
    dim->set_active(!wallet->buyCurrentProduct(currentSelected));
}

void SelectionStoreHandler::show_strip() {
    // Each chip is coloured again, which clears the previous highlight without having to remember
    // which chip had it.
    for (std::size_t i = 0; i < machineChips.size(); ++i)
        if (sw::Image* chip = machineChips[i].get())
            chip->color = static_cast<int>(i) == currentSelected ? chipShownColor : chipColor;
    sw::ListView* list = machineList.get();
    if (!list || !list->content) return;
    // The strip may hold fewer children than there are machines, so it scrolls only to a child
    // that exists.
    const auto chips = static_cast<int>(list->content->children().size());
    if (currentSelected >= 0 && currentSelected < chips) list->scroll_to_child(currentSelected);
}

// The step itself is not held to the list: callers must not ask for a move past either end.
// stepMachine() is the entry that checks first.
void SelectionStoreHandler::leftRightState(bool temp) {
    sw::at(objectSelected, currentSelected, "objectSelected")->set_active(false);
    currentSelected += temp ? 1 : -1;
    delayedLeftRightState();
    sw::at(objectSelected, currentSelected, "objectSelected")->set_active(true);
}

void SelectionStoreHandler::showMachine(int index) {
    // Looked up only for its range check, before anything changes, so a bad index leaves the
    // present machine on show.
    sw::at(objectSelected, index, "showMachine: machine");
    sw::at(objectSelected, currentSelected, "objectSelected")->set_active(false);
    currentSelected = index;
    // The arrow rule leaves the left arrow as it was at the last machine,
    // which a jump from the first one would leave hidden.
    leftButton->set_active(index > 0);
    delayedLeftRightState();
    // Comes after the old model is hidden, so asking for the machine already on show hides it and
    // brings it back.
    objectSelected[static_cast<std::size_t>(index)]->set_active(true);
}

void SelectionStoreHandler::stepMachine(int delta) {
    const int count = static_cast<int>(objectSelected.size());
    // Only the sign of delta counts: 5 moves one machine on, and 0 gives the same index, which the
    // next test turns away.
    const int to = currentSelected + (delta > 0 ? 1 : delta < 0 ? -1 : 0);
    if (to < 0 || to >= count || to == currentSelected) return;
    showMachine(to);
}

void SelectionStoreHandler::buyProduct() {
    StoreScriptHandler& wallet = *StoreScriptHandler::storeScript;
    const int price = wallet.returnCostOfProduct(currentSelected);
    if (!wallet.buyCurrentProduct(currentSelected)) {
        // With 320 coins against a price of 500, the text reads "Need 180 more".
        const int missing = coins_missing(wallet.getTotalEarnedCoins(), price);
        if (sw::Text* text = notEnoughCoinsText.get())
            text->set_text("Need " + std::to_string(missing) + " more");
        notEnoughCoins->set_active(true);
        return;
    }
    sw::SceneObject* confirm = confirmBuy.get();
    if (!confirm) {
        purchase(currentSelected);
        return;
    }
    // Kept apart from currentSelected, so the answer applies to the machine the question named
    // even if another one is on show by then.
    pending_ = currentSelected;
    if (sw::Text* text = confirmBuyText.get())
        text->set_text("Buy " + machine_name(currentSelected) + " for " + std::to_string(price) +
                       "?");
    confirm->set_active(true);
}

void SelectionStoreHandler::confirmPurchase() {
    // Cleared before anything is spent, so a second press on the same question finds -1 and buys
    // nothing.
    const int machine = std::exchange(pending_, -1);
    show_if(confirmBuy, false);
    if (machine < 0) {
        sw::log::info("store: no purchase to confirm");
        return;
    }
    // The coins may have changed while the question was up.
    if (!StoreScriptHandler::storeScript->buyCurrentProduct(machine)) {
        buyProduct();
        return;
    }
    purchase(machine);
}

void SelectionStoreHandler::cancelPurchase() {
    pending_ = -1;
    show_if(confirmBuy, false);
}

// Checks neither coins nor ownership: both callers have just asked the wallet. The inner block
// matters, because leaving it ends the batch, and only then does machine_owned() tell whether the
// purchase was kept.
void SelectionStoreHandler::purchase(int machine) {
    StoreScriptHandler& wallet = *StoreScriptHandler::storeScript;
    {
        // Coins and ownership reach the file together or not at all.
        sw::SettingsStore::Batch purchase(sw::settings());
        const long long price = wallet.returnCostOfProduct(machine);
        wallet.setTotalEarnedCoins(coin_sum(wallet.getTotalEarnedCoins(), -price));
        sw::settings().set_int(unlocked_player_key(machine), 1);
    }
    // A purchase that could not be saved was undone.
    const bool bought = machine_owned(machine);
    // Both redraws run whether or not the purchase was kept, so the balance and the buttons follow
    // what is stored.
    updateCoins();
    checkUnlockedState();
    if (!bought)
        show_notice(notice, "Could not save the purchase");
    else if (sw::settings().read_only())
        // Kept until the game closes: the player must not count on it.
        show_notice(notice, "Bought: " + machine_name(machine) + ", but it cannot be saved");
    else
        show_notice(notice, "Bought: " + machine_name(machine));
}

void SelectionStoreHandler::watchCoinVideo() {
    // The video closes on a later frame; a store gone by then still pays.
    sw::Ref<SelectionStoreHandler> self(this);
    sw::ads().show_rewarded([self](bool watched) {
        // A video broken off pays nothing and leaves the not-enough-coins panel open.
        if (!watched) return;
        add_stored_coins(ShowRewardAdButton::kVideoReward);
        if (SelectionStoreHandler* store = self.get()) store->coin_video_paid();
    });
}

// The coins are already stored when this runs; it only brings the panel up to date. The purchase
// that fell short is not tried again, so the player has to press Buy once more.
void SelectionStoreHandler::coin_video_paid() {
    notEnoughCoins->set_active(false);
    updateCoins();
    show_notice(notice, "+" + std::to_string(ShowRewardAdButton::kVideoReward) + " coins");
}

// Falls back to a 1-based number when there is no label: index 2 gives "machine 3". A negative
// index becomes a huge unsigned one and takes the same way out.
std::string SelectionStoreHandler::machine_name(int machine) const {
    const auto i = static_cast<std::size_t>(machine);
    if (i < machineNames.size() && machineNames[i]) return machineNames[i]->text();
    return "machine " + std::to_string(machine + 1);
}

// Takes no coins. One batch covers all the keys, so they are written together.
void SelectionStoreHandler::UnlockAllGuns() {
    sw::SettingsStore::Batch all(sw::settings());
    for (int i = 0; i < static_cast<int>(objectSelected.size()); ++i)
        sw::settings().set_int(unlocked_player_key(i), 1);
    checkUnlockedState();
}

// Does not test ownership; it relies on Select being shown only for an owned machine. The pick,
// the mode and drivePick are set before the routine starts, so they are in place whenever the next
// scene comes up.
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

// Needs a wallet, which is why on_enable() tests for one first. The cover over Buy is redrawn too,
// since it depends on the same balance.
void SelectionStoreHandler::updateCoins() {
    UserCoinsText->set_text(std::to_string(StoreScriptHandler::storeScript->getTotalEarnedCoins()));
    show_buy_reach();
}

void SelectionStoreHandler::PlayButtonClickSound() {
    SoundManager::click();
}

void SelectionStoreHandler::BackBtn() {
    // The panel lies over the screen it was opened from, which is what
    // closing it shows again.
    object().set_active(false);
}

void SelectionStoreHandler::describe(sw::TypeBuilder<SelectionStoreHandler>& t) {
    using S = SelectionStoreHandler;
    // pending_, openOnMachine and drivePick are left out of this table: they are run-time state,
    // not scene settings.
    t.field("objectSelected", &S::objectSelected)
        .field("currentSelected", &S::currentSelected)
        .field("leftButton", &S::leftButton)
        .field("rightButton", &S::rightButton)
        .field("selectPlayer", &S::selectPlayer)
        .field("buyPlayer", &S::buyPlayer)
        .field("costOfPlayer", &S::costOfPlayer)
        .field("costOfPlayerText", &S::costOfPlayerText)
        .field("notEnoughCoins", &S::notEnoughCoins)
        .field("notEnoughCoinsText", &S::notEnoughCoinsText)
        .field("buyShort", &S::buyShort)
        .field("confirmBuy", &S::confirmBuy)
        .field("confirmBuyText", &S::confirmBuyText)
        .field("ownedBadge", &S::ownedBadge)
        .field("inUseBadge", &S::inUseBadge)
        .field("machineList", &S::machineList)
        .field("machineChips", &S::machineChips)
        .field("chipColor", &S::chipColor)
        .field("chipShownColor", &S::chipShownColor)
        .field("UserCoinsText", &S::UserCoinsText)
        .field("machineNames", &S::machineNames)
        .field("notice", &S::notice)
        .field("loadingPanel", &S::loadingPanel)
        .field("LoadingBar", &S::LoadingBar)
        .field("loading_Text", &S::loading_Text)
        .op("leftRightState", &S::leftRightState)
        .op("showMachine", &S::showMachine)
        .op("stepMachine", &S::stepMachine)
        .op("buyProduct", &S::buyProduct)
        .op("confirmPurchase", &S::confirmPurchase)
        .op("cancelPurchase", &S::cancelPurchase)
        .op("watchCoinVideo", &S::watchCoinVideo)
        .op("UnlockAllGuns", &S::UnlockAllGuns)
        .op("selectedPlayer", &S::selectedPlayer)
        .op("updateCoins", &S::updateCoins)
        .op("PlayButtonClickSound", &S::PlayButtonClickSound)
        .op("BackBtn", &S::BackBtn);
}

}  // namespace sw::game
