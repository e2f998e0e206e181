#pragma once
// Game behaviours: components with steps the world calls at fixed points of
// its frame (see World::run_frame for the order).

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/routine.hpp"
#include "platform/core/scene_object.hpp"

namespace sw {

class Behaviour : public Component {
  public:
    Behaviour() { is_behaviour_ = true; }
    ~Behaviour() override;

    // Steps. Only overridden ones are scheduled: the base versions of the
    // repeating steps take the behaviour off their list the first time they
    // run, so idle behaviours cost nothing per frame.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update();
    virtual void late_update();
    virtual void fixed_update();
    virtual void on_trigger_enter(SceneObject& /*other*/) {}
    virtual void on_trigger_stay(SceneObject& /*other*/) {}
    virtual void on_trigger_exit(SceneObject& /*other*/) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    bool is_active_and_enabled() const;

    // Runs the routine's first step now, up to its first wait. The routine
    // ends with this behaviour's object (deactivation or destruction). The
    // name must outlive the routine: pass a string literal.
    void start_routine(Routine routine, const char* name = "routine");
    void stop_routines(std::string_view name);
    void stop_all_routines();
    std::size_t routine_count() const { return routines_.size(); }

  private:
    friend class World;
    friend class BehaviourList;
    enum Step : std::uint8_t { kUpdate = 0, kLate = 1, kFixed = 2, kSteps = 3 };

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // enable step has run and disable has not
    bool start_queued_ = false;
    bool wants_[kSteps] = {true, true, true};
    int slot_[kSteps] = {-1, -1, -1};
    std::vector<Routine::promise_type*> routines_;
};

}  // namespace sw
