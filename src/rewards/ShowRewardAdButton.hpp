#pragma once
// Makes its object's button (one is added when there is none) a
// watch-a-video-for-coins button: a video watched to the end pays 500 coins
// and swaps the offer popup for the coins popup. A skipped one does nothing.

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class ShowRewardAdButton : public sw::Behaviour {
    SW_COMPONENT(ShowRewardAdButton)
  public:
    sw::Ref<sw::SceneObject> AdsPopup;    // hidden when the reward is paid
    sw::Ref<sw::SceneObject> CoinsPopup;  // shown when the reward is paid

    static constexpr int kVideoReward = 500;

    void start() override;
    void showvideo();

    static void describe(sw::TypeBuilder<ShowRewardAdButton>& t);

  private:
    void increasetext(bool val);
};

}  // namespace sw::game
