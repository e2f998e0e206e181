#pragma once
// Pays claimed daily prizes into the coin wallet, whatever their unit: the
// balance is saved with the claim and the main menu's coin label shows it.
// Subscribed to the daily-reward service exactly while enabled, so one
// claim pays once however often the object is shown and hidden.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class IntegrationDailyRewards : public sw::Behaviour {
    SW_COMPONENT(IntegrationDailyRewards)
  public:
    void on_enable() override;
    void on_disable() override;
    // The wallet bar again once the claim is settled: inside the claim's
    // batch it cannot yet tell a saved balance from an undone one.
    void late_update() override;

    void OnClaimPrizeDailyRewards(int day);

    static void describe(sw::TypeBuilder<IntegrationDailyRewards>& t);

  private:
    int handler_ = 0;  // 0: not subscribed
    bool refresh_due_ = false;
};

}  // namespace sw::game
