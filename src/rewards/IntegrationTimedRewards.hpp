#pragma once
// Counts claimed timed prizes under "MY_REWARD_KEY", whatever their unit;
// the coin wallet does not change; the main menu's wallet bar shows the
// count as its tokens. Subscribed to the timed-reward service
// exactly while enabled.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class IntegrationTimedRewards : public sw::Behaviour {
    SW_COMPONENT(IntegrationTimedRewards)
  public:
    void on_enable() override;
    void on_disable() override;
    // The wallet bar again once the claim is settled: inside the claim's
    // batch it cannot yet tell a saved balance from an undone one.
    void late_update() override;

    void OnClaimPrizeTimedRewards(int index);

    static void describe(sw::TypeBuilder<IntegrationTimedRewards>& t);

  private:
    int handler_ = 0;  // 0: not subscribed
    bool refresh_due_ = false;
};

}  // namespace sw::game
