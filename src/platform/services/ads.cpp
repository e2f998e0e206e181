#include "platform/services/ads.hpp"

#include <exception>
#include <string>

#include "platform/core/log.hpp"

namespace sw {

void AdService::initialize() {
    initialized_ = true;
    log::info("ads: initialize");
}

void AdService::show_interstitial() {
    ++interstitials_;
    log::info("ads: interstitial");
}

void AdService::show_rewarded(std::function<void(bool)> on_closed) {
    ++rewarded_;
    log::info("ads: rewarded video");
    pending_.push_back(std::move(on_closed));
}

void AdService::show_banner_top() {
    banner_ = true;
    log::info("ads: banner top");
}

void AdService::hide_banner() {
    banner_ = false;
    log::info("ads: banner hidden");
}

void AdService::new_frame() {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& callback : pending) {
        bool watched = true;
        if (!outcomes_.empty()) {
            watched = outcomes_.front();
            outcomes_.pop_front();
        }
        log::info(watched ? "ads: rewarded video watched" : "ads: rewarded video skipped");
        if (!callback) continue;
        try {
            callback(watched);
        } catch (const std::exception& e) {
            log::error(std::string("ads: rewarded video callback: ") + e.what());
        }
    }
}

AdService& ads() {
    static AdService instance;
    return instance;
}

}  // namespace sw
