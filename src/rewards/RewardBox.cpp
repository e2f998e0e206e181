/*
 * Runs the reward cycle out of the settings store: start loads the claimed count, keeps or lifts
 * the lock, and draws the slots. A claim goes from WatchAdButtonClick through the video's callback
 * to AdClose, which moves the static count on and animates the bar; RewardUser pays and saves once
 * that tween completes. claiming_ spans this path and keeps a second claim out. The sixth claim
 * stores a completion time and sets opens_at_, which update checks until open_again resets the
 * cycle. awake has to run first, because it fills userRewards and the labels the later steps write
 * to.
 */
#include "rewards/RewardBox.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "frontend/MainMenu_Manager.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/app_services.hpp"
#include "platform/services/clock.hpp"
#include "platform/store/settings_store.hpp"
#include "platform/ui/tween.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/StoredKeys.hpp"
#include "progress/format_float.hpp"
#include "rewards/GameData.hpp"

namespace sw::game {

namespace {

using SysClock = std::chrono::system_clock;

// The payment waits for this animation, since RewardUser runs when the fill tween completes.
constexpr double kFillSeconds = 1.5;

// Writes the time in the form CheckForAvailableRewards parses back. Both sides start from
// sw::now_local, so the stored time and the current one are compared on the same local clock.
std::string now_as_text() {
    return sw::local_datetime_text(SysClock::to_time_t(sw::now_local()));
}

// The wallet's read, add, write; the stored balance directly when no
// wallet lives (a test scene), so a claim is never lost.
void add_to_wallet(int amount) {
    if (StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get())
        wallet->setTotalEarnedCoins(coin_sum(wallet->getTotalEarnedCoins(), amount));
    else
        add_stored_coins(amount);
}

// Throws rather than returning null, so callers use the result unchecked; the message names the
// parent and the index that scene data lacks.
sw::SceneObject& child_of(const sw::Ref<sw::SceneObject>& parent, int i, const char* what) {
    sw::SceneObject& p = *parent;
    if (i < 0 || static_cast<std::size_t>(i) >= p.child_count())
        throw sw::StepError(std::string(what) + " has no child " + std::to_string(i));
    return *p.child(static_cast<std::size_t>(i));
}

// A holder without children and one whose first child carries no Text end in the same error.
sw::Text& label_of(sw::SceneObject& holder, const char* what) {
    if (holder.child_count() > 0)
        if (auto* t = holder.child(0)->get_component<sw::Text>()) return *t;
    throw sw::StepError(std::string(what) + "'s child 0 has no Text");
}

// The configured wait as a clock duration; kept to a few centuries so a
// huge value cannot overflow the clock.
SysClock::duration lock_length(double minutes) {
    // At the upper bound, 1e8 minutes are 6e9 seconds, about 190 years. A negative wait becomes 0
    // and opens the box at once.
    const double seconds = std::clamp(minutes, 0.0, 1e8) * 60.0;
    return std::chrono::duration_cast<SysClock::duration>(std::chrono::duration<double>(seconds));
}

// "12:05" under an hour, "1:02:03" above.
std::string clock_text(long long seconds) {
    // A deadline already passed shows as 00:00 rather than as a negative time.
    seconds = std::max(0LL, seconds);
    char buf[32];
    // For 3723 seconds the hours are 3723 / 3600 = 1, the minutes 62 % 60 = 2 and the seconds 3723
    // % 60 = 3, which gives 1:02:03.
    if (seconds >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", seconds / 60, seconds % 60);
    return buf;
}

}  // namespace

void RewardBox::awake() {
    // The three lists are matched by position. A list shorter than six leaves the defaults in
    // place (Coins, no icon, amount 0), and entries past the sixth are ignored.
    for (std::size_t i = 0; i < userRewards.size(); ++i) {
        if (i < userRewardTypes.size()) userRewards[i].RewardType = userRewardTypes[i];
        if (i < userRewardIcons.size()) userRewards[i].Icon = userRewardIcons[i];
        if (i < userRewardAmounts.size()) userRewards[i].Amount = userRewardAmounts[i];
    }
    remainingAdsBadgeText = &label_of(*remainingAdsBadge, "remainingAdsBadge");
    watchAdButtonText = &label_of(watchAdButton->object(), "watchAdButton");
    // Kept before any claim replaces the label with the loading text; AdClose puts it back.
    watchAdButtonDefaultText = watchAdButtonText->text();
}

void RewardBox::start() {
    // Comes first because the three calls after it read the count and lock state it sets.
    CheckForAvailableRewards();
    DrawRewardsUI();
    UpdateRemainingRewardsTextUI();
    UpdateWatchedADsTextUI();
}

// Costs nothing while the box is open. While locked, it either refreshes the countdown or, once
// the deadline is reached, hands over to open_again.
void RewardBox::update() {
    if (!locked_) return;
    if (sw::now_local() >= opens_at_) {
        open_again();
        return;
    }
    show_time_left();
}

void RewardBox::OpenUI() {
    rewardBoxUICanvas->set_active(true);
    mainMenuUIPanel->set_active(false);
}

void RewardBox::CloseUI() {
    rewardBoxUICanvas->set_active(false);
    mainMenuUIPanel->set_active(true);
}

// Rebuilds the whole state from the store, both at scene start and when a running lock ends. A
// count below six only needs its slots marked; a full count also needs the completion time to
// decide between reset and lock.
void RewardBox::CheckForAvailableRewards() {
    auto& store = sw::settings();
    const int stored = store.get_int(kCurrentRewardIndex, 0);
    // Only a hand-edited store holds another value: clamping never pays
    // more than one cycle, and above 6 the lock still has to run out.
    currentRewardIndex = std::clamp(stored, 0, TOTAL_REWARDS);
    if (currentRewardIndex != stored)
        sw::log::warning("RewardBox: stored CurrentRewardIndex " + std::to_string(stored) +
                         " is outside 0 to 6; read as " + std::to_string(currentRewardIndex));
    locked_ = false;
    if (currentRewardIndex == TOTAL_REWARDS) {
        const std::string now_text = now_as_text();
        const std::time_t now = SysClock::to_time_t(sw::now_local());
        const bool present = store.has(kRewardsCompletionDateTime);
        const std::string text = store.get_text(kRewardsCompletionDateTime, now_text);
        auto completion = sw::parse_datetime_text(text);
        // The game never wrote a time before 1970: such a one is unreadable too.
        if (completion && *completion < 0) completion.reset();
        // Compared in whole seconds, the precision of time_t.
        const bool later = completion && *completion > now;
        if (!completion || !present || later) {
            // Absent, unreadable or ahead of a clock set back: the lock starts
            // now, and is written down so that it ends after the configured
            // wait instead of never or weeks late.
            if (present)
                sw::log::warning("RewardBox: stored RewardsCompletionDateTime '" + text + "' " +
                                 (later ? "is later than now" : "is not a date") +
                                 "; the lock starts now");
            // Parsed back from the text about to be stored, so this session and the next load
            // count from the same moment.
            completion = sw::parse_datetime_text(now_text);
            if (!completion) completion = now;
            store.set_text(kRewardsCompletionDateTime, now_text);
        }
        const SysClock::time_point done = SysClock::from_time_t(*completion);
        // Minutes since the sixth claim, the unit of waitTimeToActivateRewards. Completed 30
        // minutes ago with a wait of 60 gives 30: the box stays locked and opens 30 minutes from
        // now.
        const double elapsed = std::chrono::duration<double>(sw::now_local() - done).count() / 60.0;
        sw::log::info("Time Passed Since Last Reward: " +
                      format_float_general(static_cast<float>(elapsed)));
        if (waitTimeToActivateRewards <= elapsed) {
            // Never an empty time with a full count: that would lock the box again.
            sw::SettingsStore::Batch reopen(store);
            store.set_text(kRewardsCompletionDateTime, "");
            store.set_int(kCurrentRewardIndex, 0);
            currentRewardIndex = 0;
        } else {
            sw::log::info(
                "wait for " +
                format_float_general(static_cast<float>(waitTimeToActivateRewards - elapsed)) +
                " Minutes");
            locked_ = true;
            // Counted from the completion time, not from this load, so time spent outside the menu
            // shortens the wait.
            opens_at_ = done + lock_length(waitTimeToActivateRewards);
        }
    }
    // With a full count this reaches slot 5, which also turns the watch button off and shows the
    // locked panel. After a reset the count is 0 and nothing is marked.
    for (int i = 0; i < currentRewardIndex; ++i) MarkRewardAsCheked(i);
    if (locked_) show_time_left();
}

// Claimed slots are hidden, so drawing starts at the first unclaimed one; a count of 6 draws none.
void RewardBox::DrawRewardsUI() {
    for (int i = currentRewardIndex; i < TOTAL_REWARDS; ++i) {
        sw::SceneObject& slot = child_of(rewardsParent, i, "rewardsParent");
        const UserReward& reward = userRewards[static_cast<std::size_t>(i)];
        if (auto* icon = child_of(&slot, 1, "reward slot").get_component<sw::Image>())
            icon->set_sprite(reward.Icon);
        if (auto* amount = child_of(&slot, 2, "reward slot").get_component<sw::Text>())
            amount->set_text(std::to_string(reward.Amount));
    }
}

void RewardBox::UpdateRemainingRewardsTextUI() {
    remainingAdsBadgeText->set_text(std::to_string(TOTAL_REWARDS - currentRewardIndex));
}

void RewardBox::UpdateWatchedADsTextUI() {
    watchedAdsText->set_text(std::to_string(currentRewardIndex) + "/" +
                             std::to_string(TOTAL_REWARDS));
}

// Swaps one slot for its check mark. The bar follows the total count and not rewardIndex, so
// marking slots 0 to 2 at load sets it to 3 / 6 = 0.5 each time. The last slot also closes the box
// for further claims.
void RewardBox::MarkRewardAsCheked(int rewardIndex) {
    child_of(rewardsParent, rewardIndex, "rewardsParent").set_active(false);
    child_of(rewardsCheckMarksParent, rewardIndex, "rewardsCheckMarksParent").set_active(true);
    progressBarFill->set_fill_amount(static_cast<float>(currentRewardIndex) / TOTAL_REWARDS);
    if (rewardIndex == TOTAL_REWARDS - 1) {
        watchAdButton->set_interactable(false);
        remainingAdsBadge->set_active(false);
        noMoreRewardsPanel->set_active(true);
        currentRewardIndex = TOTAL_REWARDS;
    }
}

void RewardBox::WatchAdButtonClick() {
    // The button is off from the click to the payment; a call from a script
    // or a second binding must not start a second claim either.
    if (claiming_ || currentRewardIndex >= TOTAL_REWARDS) {
        sw::log::info("RewardBox: no claim now");
        return;
    }
    // Cleared so that the result of an earlier video cannot pay for this one.
    isAdWatched = false;
    claiming_ = true;
    watchAdButton->set_interactable(false);
    watchAdButtonText->set_text("LOADING..");
    // The same rewarded video as every other reward; it closes on a later
    // frame, and a box gone by then has nothing left to pay into.
    sw::ads().show_rewarded([self = sw::Ref<RewardBox>(this)](bool watched) {
        RewardBox* box = self.get();
        if (!box) return;
        box->isAdWatched = watched;
        sw::guarded_step(*box, "AdClose", [box] { box->AdClose(); });
    });
}

void RewardBox::AdClose() {
    watchAdButtonText->set_text(watchAdButtonDefaultText);
    // A skipped video changes neither the count nor the store; the same reward is offered again.
    if (!isAdWatched) {
        claiming_ = false;
        watchAdButton->set_interactable(true);
        return;
    }
    // Used up here, so a second AdClose call without a new video does not pay again.
    isAdWatched = false;
    // Copied before the count moves on, because RewardUser pays only after the animation. With a
    // count of 1, slot 1 is taken, the count becomes 2 and the bar runs to 2 / 6.
    currentReward = sw::at(userRewards, currentRewardIndex, "userRewards");
    // Moved on in memory only; the store keeps the old count until RewardUser saves the new one
    // together with the prize.
    ++currentRewardIndex;
    sw::TweenOptions options;
    options.owner = this;
    options.on_complete = [this] {
        sw::guarded_step(*this, "RewardUser", [this] { RewardUser(); });
    };
    sw::tween_fill(*progressBarFill, static_cast<float>(currentRewardIndex) / TOTAL_REWARDS,
                   kFillSeconds, std::move(options));
}

void RewardBox::RewardUser() {
    claiming_ = false;
    // Has to come before MarkRewardAsCheked, which turns the button off again after the sixth
    // claim.
    watchAdButton->set_interactable(true);
    const int amount = currentReward.Amount;
    const bool coins = currentReward.RewardType == UserRewardType::Coins;
    {
        // The prize, the count and the lock are saved together or not at all.
        sw::SettingsStore::Batch batch(sw::settings());
        if (coins) {
            sw::log::info("<color=orange>Coins Reward : +" + std::to_string(amount) + "</color>");
            // Coins are added to two balances, the one in GameData and the wallet's; gems go to
            // GameData alone.
            GameData::set_Coins(coin_sum(GameData::Coins(), amount));
            add_to_wallet(amount);
        } else {
            sw::log::info("<color=green>Gems Reward : +" + std::to_string(amount) + "</color>");
            GameData::set_Gems(coin_sum(GameData::Gems(), amount));
        }
        UpdateRemainingRewardsTextUI();
        UpdateWatchedADsTextUI();
        // The count was already raised in AdClose, so the slot just paid is one below it.
        MarkRewardAsCheked(currentRewardIndex - 1);
        sw::settings().set_int(kCurrentRewardIndex, currentRewardIndex);
        if (currentRewardIndex == TOTAL_REWARDS) {
            sw::settings().set_text(kRewardsCompletionDateTime, now_as_text());
            locked_ = true;
            // Goes through time_t as the stored text does, so the deadline has no fraction of a
            // second that a later load would not see.
            opens_at_ = SysClock::from_time_t(SysClock::to_time_t(sw::now_local())) +
                        lock_length(waitTimeToActivateRewards);
            show_time_left();
        }
    }
    // Shown once saved: the balance as it stands, and the menu's notice
    // whether it will last.
    if (MainMenu_Manager* menu = MainMenu_Manager::mmsh.get())
        if (sw::Text* label = menu->UserCoinsText.get())
            label->set_text(std::to_string(sw::settings().get_int(kTotalCoinsEarned, 0)));
    MainMenu_Manager::refresh_wallet_bar();
    // Either effect may be unset in the scene; the reward is paid and saved by then.
    if (sw::ParticleSystem* fx = (coins ? coinsRewardFx : gemssRewardFx).get()) fx->play();
}

void RewardBox::show_time_left() {
    sw::Text* label = noMoreRewardsTimeText.get();
    if (!label) return;
    // Rounded up, so the last 0.4 seconds still read 00:01 instead of 00:00 on a closed box.
    const auto left = std::chrono::ceil<std::chrono::seconds>(opens_at_ - sw::now_local());
    std::string text = "Opens in " + clock_text(left.count());
    // Called every frame while locked, but the label is written only when the text differs from
    // the last one shown.
    if (text != shown_time_left_) label->set_text(text);
    shown_time_left_ = std::move(text);
}

void RewardBox::open_again() {
    // The wait ran out while the menu stayed open: the same reset the next
    // load would make, shown at once.
    locked_ = false;
    CheckForAvailableRewards();
    // Not reset, for instance because the elapsed minutes fall just short of the wait.
    // CheckForAvailableRewards has then set the lock again, and update tries once more on a later
    // frame.
    if (currentRewardIndex != 0) return;
    // Undoes what MarkRewardAsCheked did for each slot; the lines below undo its changes for the
    // last one.
    for (int i = 0; i < TOTAL_REWARDS; ++i) {
        child_of(rewardsParent, i, "rewardsParent").set_active(true);
        child_of(rewardsCheckMarksParent, i, "rewardsCheckMarksParent").set_active(false);
    }
    progressBarFill->set_fill_amount(0.0f);
    remainingAdsBadge->set_active(true);
    noMoreRewardsPanel->set_active(false);
    watchAdButton->set_interactable(true);
    // Needed because a box that started locked has not drawn its slots yet, and one that started
    // at 4 drew only slots 4 and 5.
    DrawRewardsUI();
    UpdateRemainingRewardsTextUI();
    UpdateWatchedADsTextUI();
}

void RewardBox::describe(sw::TypeBuilder<RewardBox>& t) {
    using R = RewardBox;
    // The two names given for userRewardTypes stand in the order of UserRewardType, 0 for Coins
    // and 1 for Gems; a new kind of reward must be added to both.
    t.field("rewardBoxUICanvas", &R::rewardBoxUICanvas)
        .field("mainMenuUIPanel", &R::mainMenuUIPanel)
        .field("rewardsParent", &R::rewardsParent)
        .field("rewardsCheckMarksParent", &R::rewardsCheckMarksParent)
        .field("noMoreRewardsPanel", &R::noMoreRewardsPanel)
        .field("progressBarFill", &R::progressBarFill)
        .field("remainingAdsBadge", &R::remainingAdsBadge)
        .field("watchAdButton", &R::watchAdButton)
        .field("watchedAdsText", &R::watchedAdsText)
        .field("coinsRewardFx", &R::coinsRewardFx)
        .field("gemssRewardFx", &R::gemssRewardFx)
        .field("noMoreRewardsTimeText", &R::noMoreRewardsTimeText)
        .field("waitTimeToActivateRewards", &R::waitTimeToActivateRewards)
        .choice("userRewardTypes", &R::userRewardTypes, std::array<const char*, 2>{"Coins", "Gems"})
        .field("userRewardIcons", &R::userRewardIcons)
        .field("userRewardAmounts", &R::userRewardAmounts)
        .field("isAdWatched", &R::isAdWatched)
        .op("OpenUI", &R::OpenUI)
        .op("CloseUI", &R::CloseUI)
        .op("WatchAdButtonClick", &R::WatchAdButtonClick)
        .op("AdClose", &R::AdClose);
}

}  // namespace sw::game
