#include "rewards/ShowRewardAdButton.hpp"

#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"
#include "platform/ui/widgets.hpp"
#include "progress/StoreScriptHandler.hpp"

namespace sw::game {

void ShowRewardAdButton::start() {
    sw::Button* button = object().get_component<sw::Button>();
    if (!button) button = sw::add_registered<sw::Button>(object());
    button->on_click.add([this] { showvideo(); });
}

void ShowRewardAdButton::showvideo() {
    // The video closes on a later frame; the menu may be gone by then, and
    // a watched video is paid all the same.
    sw::Ref<ShowRewardAdButton> self(this);
    sw::ads().show_rewarded([self](bool val) {
        if (ShowRewardAdButton* b = self.get())
            b->increasetext(val);
        else if (val)
            add_stored_coins(kVideoReward);
    });
}

void ShowRewardAdButton::increasetext(bool val) {
    if (!val) return;
    sw::log::info("Working");
    // Paid before the popups are touched: a popup missing from the scene
    // must not cost the player a watched video.
    add_stored_coins(kVideoReward);
    AdsPopup->set_active(false);
    CoinsPopup->set_active(true);
}

void ShowRewardAdButton::describe(sw::TypeBuilder<ShowRewardAdButton>& t) {
    t.field("AdsPopup", &ShowRewardAdButton::AdsPopup)
        .field("CoinsPopup", &ShowRewardAdButton::CoinsPopup)
        .op("showvideo", &ShowRewardAdButton::showvideo);
}

}  // namespace sw::game
