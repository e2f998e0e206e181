#pragma once
// The main menu's ad-watch reward box: a cycle of six coin or gem rewards,
// claimed one at a time with the watch button (a rewarded video, paid only
// when watched to the end), then locked for `waitTimeToActivateRewards` minutes
// after the sixth claim. Slots turn into check marks; a progress bar, a
// badge (rewards left), a "k/6" counter and, while locked, the time until
// the box opens again show where the cycle stands. A stored completion time
// later than now (the clock was set back) or unreadable counts as now, with
// a warning, so the lock never lasts longer than its wait.

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/effects.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

enum class UserRewardType { Coins = 0, Gems = 1 };

struct UserReward {
    UserRewardType RewardType = UserRewardType::Coins;
    std::string Icon;  // sprite name
    int Amount = 0;
};

class RewardBox : public sw::Behaviour {
    SW_COMPONENT(RewardBox)
  public:
    static constexpr int TOTAL_REWARDS = 6;

    sw::Ref<sw::SceneObject> rewardBoxUICanvas;
    sw::Ref<sw::SceneObject> mainMenuUIPanel;
    sw::Ref<sw::SceneObject> rewardsParent;  // slot i: child 1 the icon, child 2 the amount
    sw::Ref<sw::SceneObject> rewardsCheckMarksParent;
    sw::Ref<sw::SceneObject> noMoreRewardsPanel;
    sw::Ref<sw::Image> progressBarFill;
    sw::Ref<sw::SceneObject> remainingAdsBadge;  // child 0 holds its label
    sw::Ref<sw::Text> remainingAdsBadgeText;     // set on creation
    sw::Ref<sw::Button> watchAdButton;           // child 0 holds its label
    sw::Ref<sw::Text> watchAdButtonText;         // set on creation
    std::string watchAdButtonDefaultText;        // set on creation
    sw::Ref<sw::Text> watchedAdsText;
    sw::Ref<sw::ParticleSystem> coinsRewardFx;
    sw::Ref<sw::ParticleSystem> gemssRewardFx;
    // Where the locked box shows how long until it opens; may be unset.
    sw::Ref<sw::Text> noMoreRewardsTimeText;
    double waitTimeToActivateRewards = 0.0;  // minutes

    // Filled from scene data's three lists (type, icon, amount by position).
    std::array<UserReward, TOTAL_REWARDS> userRewards{};
    std::vector<UserRewardType> userRewardTypes;
    std::vector<std::string> userRewardIcons;
    std::vector<int> userRewardAmounts;

    static inline UserReward currentReward;
    static inline int currentRewardIndex = 0;
    bool isAdWatched = false;

    void awake() override;
    void start() override;
    void update() override;

    void OpenUI();
    void CloseUI();
    void WatchAdButtonClick();
    // Ends a watch attempt: pays only when it counted as watched.
    void AdClose();

    // Between a click and the end of the payment.
    bool claiming() const { return claiming_; }

    static void describe(sw::TypeBuilder<RewardBox>& t);

  private:
    void CheckForAvailableRewards();
    void DrawRewardsUI();
    void UpdateRemainingRewardsTextUI();
    void UpdateWatchedADsTextUI();
    void MarkRewardAsCheked(int rewardIndex);
    void RewardUser();
    void show_time_left();
    // The box was locked on this first frame and its time is now over.
    void open_again();

    bool claiming_ = false;
    bool locked_ = false;
    std::chrono::system_clock::time_point opens_at_{};
    std::string shown_time_left_;
};

}  // namespace sw::game
