/*
 * Listens for daily prize claims while enabled and adds each prize's amount to the stored coins. A
 * claim refreshes the wallet bar at once and sets a flag that makes late_update refresh it again.
 */
#include "rewards/IntegrationDailyRewards.hpp"

#include <string>
#include <utility>

#include "frontend/MainMenu_Manager.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/daily_rewards.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoreScriptHandler.hpp"

namespace sw::game {

void IntegrationDailyRewards::on_enable() {
    // A second enable without a disable between must not subscribe twice, or one claim would pay
    // double.
    if (handler_ != 0) return;
    handler_ = sw::DailyRewards::Instance->add_claim_handler(
        [self = sw::Ref<IntegrationDailyRewards>(this)](int day) {
            // The handler looks the object up through its Ref at claim time, so a claim arriving
            // after the object is gone does nothing.
            if (IntegrationDailyRewards* me = self.get()) me->OnClaimPrizeDailyRewards(day);
        });
}

void IntegrationDailyRewards::on_disable() {
    if (handler_ == 0) return;
    // The service may already be gone, for example at shutdown; the id is still reset so a later
    // enable subscribes anew.
    if (sw::DailyRewards* service = sw::DailyRewards::Instance.get())
        service->remove_claim_handler(handler_);
    handler_ = 0;
}

void IntegrationDailyRewards::OnClaimPrizeDailyRewards(int day) {
    const sw::Prize prize = sw::DailyRewards::Instance->prize(day);
    sw::log::info(prize.unit);
    sw::log::info(std::to_string(prize.amount));
    add_stored_coins(prize.amount);
    // The label is no part of the payment: a menu missing one keeps the claim.
    sw::guarded_step(*this, "updateCoins", [] { MainMenu_Manager::refresh_wallet_bar(); });
    refresh_due_ = true;
}

void IntegrationDailyRewards::late_update() {
    // Reads and clears the flag in one step, so several claims before this call share one refresh.
    if (!std::exchange(refresh_due_, false)) return;
    sw::guarded_step(*this, "updateCoins", [] { MainMenu_Manager::refresh_wallet_bar(); });
}

void IntegrationDailyRewards::describe(sw::TypeBuilder<IntegrationDailyRewards>& t) {
    t.op("OnClaimPrizeDailyRewards", &IntegrationDailyRewards::OnClaimPrizeDailyRewards);
}

}  // namespace sw::game
