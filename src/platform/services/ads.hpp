#pragma once
// The ad service: local house adverts only, never any network. Headless runs
// take rewarded-video outcomes from the script and log every request.

#include <deque>
#include <functional>

namespace sw {

class AdService {
  public:
    void initialize();
    void show_interstitial();
    // The result (watched to the end or not) reaches the callback on the main
    // loop after the advert closes, never inside this call.
    void show_rewarded(std::function<void(bool)> on_closed);
    void show_banner_top();
    void hide_banner();

    // Outcomes of the next rewarded videos (headless; default: watched).
    void queue_rewarded_outcome(bool watched) { outcomes_.push_back(watched); }
    // Called once a frame in the input stage: closes adverts that are done.
    void new_frame();

    bool initialized() const { return initialized_; }
    bool banner_visible() const { return banner_; }
    int interstitials_shown() const { return interstitials_; }
    int rewarded_shown() const { return rewarded_; }

  private:
    std::deque<bool> outcomes_;
    std::deque<std::function<void(bool)>> pending_;
    bool initialized_ = false;
    bool banner_ = false;
    int interstitials_ = 0;
    int rewarded_ = 0;
};

AdService& ads();

}  // namespace sw
