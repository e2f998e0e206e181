/*
 * Turns a finished run's seconds into stars and keeps each level's best time and best stars in the
 * settings store. record_completion rates the run with stars_for, compares it with what
 * stored_best_time and stored_stars read back, and writes just the values that improved. The
 * limits come from star_times_from, while format_run_time and show_stars present the results.
 */
#include "progress/LevelRecord.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/SkippedLevels.hpp"

namespace sw::game {

StarTimes star_times_from(const std::vector<float>& given, const std::string& where) {
    if (given.empty()) return {};
    // Equal times pass: with {30, 30} a 30 s run earns 3 stars and a slower one 1. A NaN in either
    // place fails its comparison and takes the default.
    if (given.size() == 2 && given[0] > 0.0f && given[1] >= given[0]) return {given[0], given[1]};
    sw::log::warning(where + ": starTimes must be [3-star, 2-star] seconds, positive and " +
                     "rising; using the default 60 s and 120 s");
    return {};
}

int stars_for(float seconds, StarTimes times) {
    if (seconds <= times.three) return 3;
    if (seconds <= times.two) return 2;
    return 1;
}

std::optional<float> stored_best_time(LevelMode mode, int level) {
    const std::string key = best_time_key(mode, level);
    const auto& store = sw::settings();
    if (!store.has(key)) return std::nullopt;
    // Another type reads as the default, -1: as bad as a negative time.
    const float best = store.get_float(key, -1.0f);
    if (std::isfinite(best) && best >= 0.0f) return best;
    sw::log::warning("level record: stored " + key + " \"" + store.value_text(key).value_or("") +
                     "\" is not a time; ignored");
    return std::nullopt;
}

int stored_stars(LevelMode mode, int level) {
    const std::string key = stars_key(mode, level);
    const auto& store = sw::settings();
    if (!store.has(key)) return 0;
    const int stars = store.get_int(key, -1);
    if (stars >= 0 && stars <= 3) return stars;
    sw::log::warning("level record: stored " + key + " \"" + store.value_text(key).value_or("") +
                     "\" is not 0 to 3 stars; ignored");
    return 0;
}

LevelResult record_completion(LevelMode mode, int level, float seconds, StarTimes times) {
    LevelResult r;
    r.time = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    r.stars = stars_for(r.time, times);
    auto& store = sw::settings();
    // Read before the write below, or the run would be compared with itself.
    const std::optional<float> best = stored_best_time(mode, level);
    // A tie is not a new best, so an equal time writes nothing.
    r.new_best = !best || r.time < *best;
    r.best = r.new_best ? r.time : *best;
    if (r.new_best) store.set_float(best_time_key(mode, level), r.time);
    const int had = stored_stars(mode, level);
    r.best_stars = std::max(had, r.stars);
    if (r.best_stars > had) store.set_int(stars_key(mode, level), r.best_stars);
    clear_skipped(mode, level);  // beaten now: the skip no longer counts
    return r;
}

std::string format_run_time(float seconds) {
    // Rounding to whole tenths before splitting lets the carry reach the minutes: 59.96 s becomes
    // 600 tenths and shows "1:00.0", not "0:60.0".
    const long tenths = std::lround(std::max(seconds, 0.0f) * 10.0f);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

void show_stars(sw::SceneObject& row, int stars) {
    for (std::size_t i = 0; i < row.child_count(); ++i) {
        sw::SceneObject& slot = *row.child(i);
        // An empty slot is passed over but still uses up its index.
        if (slot.child_count() > 0) slot.child(0)->set_active(static_cast<int>(i) < stars);
    }
}

}  // namespace sw::game
