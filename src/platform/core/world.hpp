#pragma once
// The world: every live scene object, the scene list and loads, time, and the
// frame loop that calls behaviour steps in a fixed order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/tween.hpp"

namespace sw {

struct Time {
    double frame_dt = 1.0 / 60.0;  // real seconds of the last frame
    double fixed_dt = 1.0 / 50.0;  // game seconds per physics step
    float time_scale = 1.0f;
    double game_time = 0.0;   // scaled seconds since start
    double real_time = 0.0;   // unscaled
    std::uint64_t frame = 0;  // frames run so far
    int max_fixed_steps = 8;  // per frame, so a slow frame cannot snowball
    // Game time stands still this frame (an advert is up), whatever the
    // game's own time scale, which is kept for when it goes on.
    bool held = false;

    // Game seconds this frame.
    double game_dt() const { return held ? 0.0 : frame_dt * time_scale; }
    float delta_time() const { return static_cast<float>(game_dt()); }
    float fixed_delta_time() const { return static_cast<float>(fixed_dt); }
    float unscaled_delta_time() const { return static_cast<float>(frame_dt); }
};

// The time of the current world (a default when there is none).
const Time& time();
// The time of the world that component lives in, else the current one.
const Time& clock_of(const Component& c);
void set_time_scale(float scale);

struct SceneInfo {
    int index = -1;
    std::string name;
    std::string file;
};

// Builds one scene's objects over as many calls as it needs; the data layer
// implements it for scene files.
class SceneBuildJob {
  public:
    virtual ~SceneBuildJob() = default;
    // Does a bounded amount of work; returns true once finished (built or failed).
    virtual bool step() = 0;
    virtual float progress() const = 0;
    virtual bool failed() const = 0;
    // Why it failed ("file: place: reason"), for the log.
    virtual std::string failure() const { return {}; }
    virtual std::vector<std::unique_ptr<SceneObject>> take_roots() = 0;
};
using SceneJobFactory = std::function<std::unique_ptr<SceneBuildJob>(const SceneInfo&)>;

// Handle of a background load.
class LoadOperation {
  public:
    float progress() const { return progress_; }
    bool done() const { return done_; }
    int scene_index() const { return index_; }

  private:
    friend class World;
    float progress_ = 0.0f;
    bool done_ = false;
    int index_ = -1;
    std::unique_ptr<SceneBuildJob> job;
};

enum class TriggerEvent { enter, stay, exit };

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world behaviours run in (the most recently made one).
    static World* current();

    // One frame of `dt` real seconds. While hold_hook says so at its start,
    // game time stands still: no physics steps, tweens or routines, and
    // behaviours see a delta time of 0. Stages, in order:
    //  1. pending scene change (immediate load, or a finished background load)
    //  2. creation and enable steps of new objects
    //  3. first-frame steps of behaviours that have not had one
    //  4. 0..n physics steps: fixed_update, the physics hook, trigger callbacks
    //  5. input hook
    //  6. update
    //  7. tweens, by game time
    //  8. routines whose wait is over
    //  9. late_update
    // 10. render hook
    // 11. deferred destroys
    void run_frame(double dt);

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Tweens& tweens() { return tweens_; }

    // Scene list and loads.
    void set_scene_list(std::vector<SceneInfo> scenes, SceneJobFactory factory);
    const std::vector<SceneInfo>& scene_list() const { return scenes_; }
    int scene_index(std::string_view name) const;  // -1 when unknown
    // Replaces the scene before the next frame. Unknown scenes are logged and ignored.
    void load_scene(int index);
    void load_scene(std::string_view name);
    // Builds the scene over the following frames; it replaces the current
    // one when done. Never null: a load that cannot start is logged and
    // never reports done, and so is one that an immediate load of another
    // scene overtakes.
    std::shared_ptr<LoadOperation> load_scene_async(int index);
    std::shared_ptr<LoadOperation> load_scene_async(std::string_view name);
    int active_scene_index() const { return active_index_; }
    const std::string& active_scene_name() const { return active_name_; }
    // Loads a scene into an empty world at once (start-up, tests).
    bool load_scene_now(int index);

    // Objects. New objects get their creation steps in stage 2 of the next
    // frame (or at once through flush_creation()).
    SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
    SceneObject& add_root(std::unique_ptr<SceneObject> root);
    void keep_across_scenes(SceneObject& object);
    bool is_persistent(const SceneObject& object) const;
    // Destroyed at the end of the frame.
    void destroy(SceneObject& object);
    void flush_creation();

    const std::vector<std::unique_ptr<SceneObject>>& scene_roots() const { return roots_; }
    const std::vector<std::unique_ptr<SceneObject>>& persistent_roots() const {
        return persistent_;
    }
    // "/A/B": persistent roots first, then the scene's.
    SceneObject* find_path(std::string_view path) const;
    // First component of that type name in hierarchy order; with
    // `live_only`, only an enabled behaviour of an active object, or another
    // component of an active object.
    Component* find_component(std::string_view type_name, bool live_only = false) const;
    template <class T>
    T* find() const;

    // Trigger callbacks of every live behaviour on `object`.
    void send_trigger(SceneObject& object, TriggerEvent event, SceneObject& other);

    // Hooks for the physics, input and render subsystems.
    std::function<void(double)> physics_hook;
    std::function<void()> input_hook;
    std::function<void()> render_hook;
    // Asked once at the start of each frame: true holds game time.
    std::function<bool()> hold_hook;
    // Called after a new scene's objects are in (before their creation steps).
    std::function<void(int)> scene_loaded_hook;

    std::size_t update_count() const;

  private:
    friend class SceneObject;
    friend class Behaviour;
    struct Lists;

    std::unique_ptr<SceneBuildJob> make_job(int index);
    void apply_pending_load();
    void step_background_loads();
    void replace_scene(int index, std::vector<std::unique_ptr<SceneObject>> roots);
    void unload_roots(std::vector<std::unique_ptr<SceneObject>>& roots);
    void run_creation();
    void run_starts();
    void run_fixed_steps();
    void run_list(int step);
    void run_routines();
    void run_destroys();

    void create_tree(SceneObject& object);
    void activate_tree(SceneObject& object);
    static std::vector<Ref<SceneObject>> children_of(const SceneObject& object);
    void wake_behaviour(Behaviour& b);
    void deactivate_tree(SceneObject& object);
    void enable_behaviour(Behaviour& b);
    void disable_behaviour(Behaviour& b);
    void destroy_tree_steps(SceneObject& object);
    void forget_behaviour(Behaviour& b);
    void forget_step(Behaviour& b, int step);
    void resume(Routine::promise_type* p);
    void kill_routine(Routine::promise_type* p);
    void start_routine(Behaviour& owner, Routine routine, const char* name);
    void stop_routines(Behaviour& owner, std::string_view name, bool all);
    std::unique_ptr<SceneObject> take_root(SceneObject& object);

    Time time_;
    Tweens tweens_;
    std::vector<SceneInfo> scenes_;
    SceneJobFactory factory_;
    int active_index_ = -1;
    std::string active_name_;
    int pending_immediate_ = -1;
    std::vector<std::shared_ptr<LoadOperation>> background_;

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<std::unique_ptr<SceneObject>> persistent_;
    // Weak, since a queued object may be destroyed before its turn.
    std::vector<Ref<SceneObject>> creation_queue_;
    std::vector<Ref<Behaviour>> start_queue_;
    std::vector<Ref<SceneObject>> destroy_queue_;
    std::unique_ptr<Lists> lists_;
    std::vector<Routine::promise_type*> routines_;
    bool routines_dirty_ = false;
    double fixed_accumulator_ = 0.0;
};

template <class T>
T* World::find() const {
    return dynamic_cast<T*>(find_component(T::static_type_name()));
}

// Logs a failed step in the one format scripts and developers grep for:
// "ERROR <object path> <Class>.<step>: <message>".
void log_step_error(const Component& where, std::string_view step, std::string_view message);

// Runs one step of a component, logging anything it throws.
template <class F>
void guarded_step(const Component& where, std::string_view step, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log_step_error(where, step, e.what());
    } catch (...) {
        log_step_error(where, step, "unknown error");
    }
}

}  // namespace sw
