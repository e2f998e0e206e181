#pragma once
// What every level model holds and does, whatever its mode: the objective
// text, the opening cutscene and the countdown set-up. One class per mode
// derives from it (the mode's level list names its class).

#include <string>
#include <vector>

#include "levelplay/TimerScript.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class LevelModelBase : public sw::Behaviour {
  public:
    std::string primaryObjective;
    std::vector<std::string> secondaryObjectives;  // held, not shown
    bool containsCutScene = false;
    bool skipCutScene = false;  // set: the cutscene's end shows nothing
    float cutSceneDuration = 0.0f;
    float timeAloted = 0.0f;
    sw::Ref<TimerScript> timerScript;
    bool isTimeOn = false;
    // [3-star, 2-star] seconds for this level's rating; empty: the default.
    std::vector<float> starTimes;

    // Level start: hands the countdown its time and the on-screen text, and
    // shows or hides it with the time bar.
    void start() override;

    // The cutscene step: after cutSceneDuration, unless skipped, brings back
    // the gameplay buttons and the objective; either way it hides the skip
    // button. The controller runs it.
    sw::Routine cutSceneCalled();
    void skipCutSceneHandler();

  protected:
    LevelModelBase() = default;

    template <class T>
    static void describe_common(sw::TypeBuilder<T>& t) {
        t.field("primaryObjective", &LevelModelBase::primaryObjective)
            .field("secondaryObjectives", &LevelModelBase::secondaryObjectives)
            .field("containsCutScene", &LevelModelBase::containsCutScene)
            .field("skipCutScene", &LevelModelBase::skipCutScene)
            .field("cutSceneDuration", &LevelModelBase::cutSceneDuration)
            .field("timeAloted", &LevelModelBase::timeAloted)
            .field("timerScript", &LevelModelBase::timerScript)
            .field("isTimeOn", &LevelModelBase::isTimeOn)
            .field("starTimes", &LevelModelBase::starTimes)
            .op("skipCutSceneHandler", &LevelModelBase::skipCutSceneHandler);
    }
};

}  // namespace sw::game
