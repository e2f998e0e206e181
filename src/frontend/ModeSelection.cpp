#include "frontend/ModeSelection.hpp"

namespace sw::game {

void ModeSelection::select_mode(GameMode mode) {
    ParkingMoode = mode == GameMode::parking;
    RoadConstruction = mode == GameMode::road;
    HouseConstruction = mode == GameMode::house;
    Destructable = mode == GameMode::destructable;
    BuildingConstruction = mode == GameMode::free;
}

bool ModeSelection::is_set(LevelMode mode) {
    switch (mode) {
        case LevelMode::parking:
            return ParkingMoode;
        case LevelMode::road:
            return RoadConstruction;
        case LevelMode::house:
            return HouseConstruction;
        case LevelMode::destructable:
            return Destructable;
    }
    return false;
}

}  // namespace sw::game
