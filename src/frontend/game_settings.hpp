#pragma once
// The game's settings files in assets/settings/:
//  - urls.json, the three web links (privacy-policy page, store page,
//    more-apps page):
//    {"privacyPolicy": "https://...", "storePage": "https://...", "moreApps": ""}
//  - ads.json, the least time between two interstitials and the session's
//    quiet start, when none is shown:
//    {"interstitialMinSeconds": 180, "firstInterstitialAfterSeconds": 180}
// A missing or bad file, or a missing or bad entry, is logged once and the
// built-in value is used instead; nothing here stops the game.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/services/ads.hpp"

namespace sw::game {

struct GameUrls {
    std::string privacyPolicy;
    std::string storePage;
    std::string moreApps;  // empty: the game has no more-apps page
};

// The values used when the file does not give one.
GameUrls default_game_urls();

// Reads the settings text; `label` names it in log lines. Every problem is
// logged and falls back to the built-in value of that entry.
GameUrls parse_game_urls(std::string_view text, std::string_view label);

inline constexpr const char* kInterstitialMinSeconds = "interstitialMinSeconds";
inline constexpr const char* kFirstInterstitialAfterSeconds = "firstInterstitialAfterSeconds";

struct AdTimings {
    double interstitialMinSeconds = sw::AdService::kDefaultInterstitialMinSeconds;
    double firstInterstitialAfterSeconds = sw::AdService::kDefaultQuietStartSeconds;
};

// The times ads.json gives; each bad or missing one is logged (`label`
// names the file) and the ad service's default is used for it.
AdTimings parse_ad_timings(std::string_view text, std::string_view label);

// Reads the settings files of the assets folder: urls.json becomes the
// game's links, ads.json the ad service's interstitial times. Start-up calls
// this with the real assets folder.
void load_game_settings(const std::filesystem::path& assets_folder);

// The game's links. On the first call without load_game_settings, the
// settings file is looked for in the assets folder next to the program (or
// under the working directory) and read once.
const GameUrls& game_urls();

// Tests: replace the links, or forget them so the next game_urls() reads again.
void set_game_urls(GameUrls urls);
void reset_game_urls();

}  // namespace sw::game
