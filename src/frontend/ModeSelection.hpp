#pragma once
// The mode screen's controller. For now it holds the five process-wide mode
// flags that tell every later screen which mode the player chose; the screen
// itself (buttons, loading panel) joins it later.

#include "platform/core/behaviour.hpp"
#include "progress/StoredKeys.hpp"

namespace sw::game {

enum class GameMode { parking, road, house, destructable, free };

class ModeSelection : public sw::Behaviour {
    SW_COMPONENT(ModeSelection)
  public:
    // All false at process start and never stored: a fresh launch remembers
    // no mode. After the first choice exactly one is set.
    static inline bool ParkingMoode = false;
    static inline bool RoadConstruction = false;
    static inline bool HouseConstruction = false;
    static inline bool Destructable = false;
    static inline bool BuildingConstruction = false;  // free mode

    // Sets the flag of `mode` and clears the other four, as every mode button does.
    static void select_mode(GameMode mode);
    // The flag of one of the level modes.
    static bool is_set(LevelMode mode);
};

}  // namespace sw::game
