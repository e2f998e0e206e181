#pragma once
// The mode screen's controller. Holds the five process-wide mode flags that
// tell every later screen which mode the player chose, and the screen's
// buttons: four level modes lead to level selection, free mode straight to
// the gameplay scene.

#include "platform/core/behaviour.hpp"
#include "platform/core/routine.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"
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

    // The loading screen shown while level selection loads.
    sw::Ref<sw::SceneObject> loadingPanel;
    sw::Ref<sw::Image> LoadingBar;  // may be absent
    sw::Ref<sw::Text> loading_Text;

    // Mode buttons: the flag first, so the choice holds whatever happens next.
    void Parking_Mode();
    void Road_Construction_Mode();
    void House_Construction_Mode();
    void Destructable_Mode();
    void FREEMODE();
    void PlayButtonClickSound();
    // Back to the main menu in the background; no panel, the flags stay.
    void BackBtn();

    static void describe(sw::TypeBuilder<ModeSelection>& t);

  private:
    void level_mode(GameMode mode);
    sw::Routine LoadScene();
};

}  // namespace sw::game
