#pragma once
// Levels the player skipped with the skip video, so the level grid can mark
// them: one bit a level under the mode's skipped-levels key (StoredKeys.hpp).
// Beating a level later takes its mark away.

#include "progress/StoredKeys.hpp"

namespace sw::game {

// Levels 0 to this have a bit; a mark for one past it is logged and dropped.
inline constexpr int kLastMarkableLevel = 30;

// Marks `level` skipped, unless it was completed before: a level once
// beaten keeps its check however it is passed later.
void mark_skipped(LevelMode mode, int level);
// Takes the mark away (a completion). A level without one is left alone,
// nothing written.
void clear_skipped(LevelMode mode, int level);
bool is_skipped(LevelMode mode, int level);

}  // namespace sw::game
