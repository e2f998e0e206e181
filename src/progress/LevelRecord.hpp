#pragma once
// A level's record: its best time and the stars it earned, kept under their
// own keys (see StoredKeys.hpp). A completion can only improve them.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/scene_object.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

// A run at or under `three` seconds earns 3 stars, at or under `two` 2,
// anything slower 1: every completion earns at least one.
struct StarTimes {
    float three = 60.0f;
    float two = 120.0f;
};

// A level's `starTimes` field, [3-star, 2-star] seconds. Empty means the
// default; a list that is not two positive, rising times is the default
// too, with a warning naming `where`.
StarTimes star_times_from(const std::vector<float>& given, const std::string& where);

int stars_for(float seconds, StarTimes times);

// The stored best time, or none. A stored value that is no time (text, NaN,
// negative) counts as none and the log says so; the next completion
// replaces it.
std::optional<float> stored_best_time(LevelMode mode, int level);
// The stored stars 0..3 (0: never completed); anything else is logged and
// read as 0.
int stored_stars(LevelMode mode, int level);

struct LevelResult {
    float time = 0.0f;  // this run
    float best = 0.0f;  // after this run
    bool new_best = false;
    int stars = 0;       // this run
    int best_stars = 0;  // after this run
};

// Stores a completion in `seconds`: the best time only improves, the stars
// only rise. The caller's store batch makes it part of the level's payment.
LevelResult record_completion(LevelMode mode, int level, float seconds, StarTimes times);

// "1:05.3": minutes, seconds and tenths.
std::string format_run_time(float seconds);

// A row of star slots: each child is a slot whose first child, the gold
// star, shows for the first `stars` slots only.
void show_stars(sw::SceneObject& row, int stars);

}  // namespace sw::game
