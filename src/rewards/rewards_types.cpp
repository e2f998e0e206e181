#include "platform/data/registry.hpp"
#include "rewards/IntegrationDailyRewards.hpp"
#include "rewards/IntegrationTimedRewards.hpp"
#include "rewards/RewardBox.hpp"
#include "rewards/ShowRewardAdButton.hpp"

namespace sw::game {

// Every behaviour of this subsystem, one line each.
void register_rewards_types(TypeRegistry& registry) {
    registry.add<RewardBox>();
    registry.add<ShowRewardAdButton>();
    registry.add<IntegrationDailyRewards>();
    registry.add<IntegrationTimedRewards>();
}

}  // namespace sw::game
