/*
 * Keeps one int of level bits per mode, changed by reading it, altering one bit and writing it
 * back. Both writers ask is_skipped first, so a call that would change nothing writes nothing.
 */
#include "progress/SkippedLevels.hpp"

#include <string>

#include "platform/core/log.hpp"
#include "platform/store/settings_store.hpp"
#include "progress/LevelRecord.hpp"

namespace sw::game {

namespace {

bool markable(int level) {
    return level >= 0 && level <= kLastMarkableLevel;
}

// Bits as stored; another type than an int reads as none.
unsigned stored_bits(LevelMode mode) {
    return static_cast<unsigned>(sw::settings().get_int(skipped_levels_key(mode), 0));
}

void store_bits(LevelMode mode, unsigned bits) {
    sw::settings().set_int(skipped_levels_key(mode), static_cast<int>(bits));
}

}  // namespace

void mark_skipped(LevelMode mode, int level) {
    if (!markable(level)) {
        sw::log::warning("skipped levels: " + std::string(level_mode_name(mode)) + " level " +
                         std::to_string(level) + " has no mark; not stored");
        return;
    }
    if (stored_stars(mode, level) > 0 || is_skipped(mode, level)) return;
    // Marking level 3 when level 1 is marked turns 2 into 2 | 8 = 10.
    store_bits(mode, stored_bits(mode) | (1u << level));
}

void clear_skipped(LevelMode mode, int level) {
    if (!is_skipped(mode, level)) return;
    store_bits(mode, stored_bits(mode) & ~(1u << level));
}

bool is_skipped(LevelMode mode, int level) {
    // The range test must precede the shift, which is undefined for a negative or too large count.
    // For level 3, 10 >> 3 is 1, so the bit is set.
    return markable(level) && (stored_bits(mode) >> level & 1u) != 0;
}

}  // namespace sw::game
