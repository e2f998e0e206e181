/*
 * Listens for timed prize claims while enabled and adds each amount to a counter of its own, apart
 * from the coin balance. The claim handler pays first, then refreshes the wallet bar and leaves a
 * flag for late_update, which refreshes it once more.
 */
#include "rewards/IntegrationTimedRewards.hpp"

#include <string>
#include <utility>

#include "frontend/MainMenu_Manager.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/timed_rewards.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

namespace {

// The timed prizes' own counter, written directly like the coin balance.
void add_to_reward_counter(int amount) {
    auto& store = sw::settings();
    // coin_sum holds the total to 0..INT32_MAX: 5 plus a prize of 10 stores 15, and a total past
    // the top stays at INT32_MAX instead of wrapping.
    store.set_int(kMyRewardKey, coin_sum(store.get_int(kMyRewardKey, 0), amount));
}

}  // namespace

void IntegrationTimedRewards::on_enable() {
    // A nonzero id means already subscribed; adding a second handler would count each claim twice
    // and lose the first id, leaving it impossible to remove.
    if (handler_ != 0) return;
    handler_ = sw::TimedRewards::Instance->add_claim_handler(
        [self = sw::Ref<IntegrationTimedRewards>(this)](int index) {
            if (IntegrationTimedRewards* me = self.get()) me->OnClaimPrizeTimedRewards(index);
        });
}

void IntegrationTimedRewards::on_disable() {
    if (handler_ == 0) return;
    if (sw::TimedRewards* service = sw::TimedRewards::Instance.get())
        service->remove_claim_handler(handler_);
    handler_ = 0;
}

void IntegrationTimedRewards::OnClaimPrizeTimedRewards(int index) {
    const sw::Prize prize = sw::TimedRewards::Instance->prize(index);
    sw::log::info(prize.unit);
    sw::log::info(std::to_string(prize.amount));
    // Paid before the label is touched, so the refresh below reads the new total.
    add_to_reward_counter(prize.amount);
    // The wallet bar shows the tokens beside the coins; a bar missing a
    // label keeps the claim.
    sw::guarded_step(*this, "refresh_wallet_bar", [] { MainMenu_Manager::refresh_wallet_bar(); });
    refresh_due_ = true;
}

void IntegrationTimedRewards::late_update() {
    // The flag is cleared before the refresh runs, so a refresh that fails is not retried every
    // frame.
    if (!std::exchange(refresh_due_, false)) return;
    sw::guarded_step(*this, "refresh_wallet_bar", [] { MainMenu_Manager::refresh_wallet_bar(); });
}

void IntegrationTimedRewards::describe(sw::TypeBuilder<IntegrationTimedRewards>& t) {
    t.op("OnClaimPrizeTimedRewards", &IntegrationTimedRewards::OnClaimPrizeTimedRewards);
}

}  // namespace sw::game
