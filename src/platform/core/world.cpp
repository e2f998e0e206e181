/*
 * Runs the frame loop of a scene-object world and carries out the life cycle of its objects,
 * behaviours, routines and scene loads. New roots wait in a queue, get awake and on_enable, then
 * start, and only then join the per-step lists that the frame walks. Almost any step may create,
 * hide, move or kill things, so queues are moved out before they are walked, list slots are nulled
 * and closed up later, and queued objects are held weakly. The free functions answer for the
 * current world, a global that the constructor and run_frame set.
 */
#include "platform/core/world.hpp"

#include <algorithm>

#include "platform/core/log.hpp"

namespace sw {

// One list per repeating step, in the order behaviours joined it. Removal
// only clears the slot, so a step may disable others while the list runs.
class BehaviourList {
  public:
    explicit BehaviourList(int step) : step_(step) {}

    // Safe to call repeatedly: a behaviour already in the list, or one that does not want this
    // step, is left as it is. Its slot is its index in items, which lets remove work without a
    // search.
    void add(Behaviour& b) {
        if (b.slot_[step_] >= 0 || !b.wants_[step_]) return;
        b.slot_[step_] = static_cast<int>(items.size());
        items.push_back(&b);
    }
    // Leaves a hole instead of erasing, so the indices of the others, and of a walk in progress,
    // stay right until compact closes the gap.
    void remove(Behaviour& b) {
        int s = b.slot_[step_];
        if (s < 0) return;
        items[static_cast<std::size_t>(s)] = nullptr;
        b.slot_[step_] = -1;
        dirty_ = true;
    }
    // Closes the holes while keeping the order, and rewrites each moved slot: [A, null, C] becomes
    // [A, C] and C's slot goes from 2 to 1. It shifts entries, so run_list calls it only after its
    // walk.
    void compact() {
        if (!dirty_) return;
        std::size_t w = 0;
        for (Behaviour* b : items) {
            if (!b) continue;
            b->slot_[step_] = static_cast<int>(w);
            items[w++] = b;
        }
        items.resize(w);
        dirty_ = false;
    }
    // Holes stay in items until the next compact, so its size would count too many.
    std::size_t live_count() const {
        return static_cast<std::size_t>(
            std::count_if(items.begin(), items.end(), [](Behaviour* b) { return b != nullptr; }));
    }

    std::vector<Behaviour*> items;

  private:
    int step_;
    bool dirty_ = false;
};

// Indexed by the step constant, so the order of the initialisers has to match the values of
// kUpdate, kLate and kFixed.
struct World::Lists {
    BehaviourList step[Behaviour::kSteps] = {BehaviourList(Behaviour::kUpdate),
                                             BehaviourList(Behaviour::kLate),
                                             BehaviourList(Behaviour::kFixed)};
};

namespace {
// Not owned. It is cleared only by the destructor of the world it points to, so the end of an
// older world leaves a newer one in place.
World* g_current = nullptr;
// Slack for the rounding that builds up in summed doubles; without it a step or a wait that is due
// could slip to the next frame.
constexpr double kTimeEpsilon = 1e-7;
// Indexed by the step constant, like World::Lists::step, and must keep the same order.
constexpr const char* kStepNames[] = {"update", "late_update", "fixed_update"};
}  // namespace

namespace detail {
std::uint64_t current_frame() {
    return g_current ? g_current->time().frame : 0;
}
double current_game_time() {
    return g_current ? g_current->time().game_time : 0.0;
}
}  // namespace detail

const Time& clock_of(const Component& c) {
    World* w = c.object().world();
    return w ? w->time() : time();
}

// The fallback is static, so the returned reference stays valid when there is no world.
const Time& time() {
    static const Time fallback;
    return g_current ? g_current->time() : fallback;
}

// A negative scale becomes 0, so game time cannot run backwards through here; without a world the
// call does nothing.
void set_time_scale(float scale) {
    if (g_current) g_current->time().time_scale = std::max(0.0f, scale);
}

void log_step_error(const Component& where, std::string_view step, std::string_view message) {
    std::string line = where.object().path();
    line += ' ';
    line += where.type_name();
    line += '.';
    line += step;
    line += ": ";
    line += message;
    log::error(line);
}

World::World() : lists_(std::make_unique<Lists>()) {
    g_current = this;
}

World::~World() {
    // Exit steps run while the world's members still exist, scene objects before the persistent
    // ones.
    unload_roots(roots_);
    unload_roots(persistent_);
    unload_roots(roots_);  // made by the persistent ones on their way out
    // Frees the coroutine frames still listed; slots of routines already ended are null.
    for (auto* p : routines_)
        if (p) Routine::Handle::from_promise(*p).destroy();
    if (g_current == this) g_current = nullptr;
}

World* World::current() {
    return g_current;
}

// ---- frame ----------------------------------------------------------------

void World::run_frame(double dt) {
    // With more than one world, the free functions must answer for the one whose frame is running.
    g_current = this;
    time_.frame_dt = dt;
    ++time_.frame;
    time_.real_time += dt;
    // Must be settled before game time moves on below, since game_dt() is 0 while held.
    time_.held = hold_hook && hold_hook();
    time_.game_time += time_.game_dt();

    // Scene changes come before creation and starts, so a scene swapped in here gets its awake,
    // on_enable and start in this same frame, ahead of its first update.
    apply_pending_load();
    step_background_loads();
    run_creation();
    run_starts();
    run_fixed_steps();
    if (input_hook) input_hook();
    run_list(Behaviour::kUpdate);
    tweens_.advance(time_.game_dt());
    // A wait for the next frame does not depend on game time, so a zero delta alone would not hold
    // such routines back.
    if (!time_.held) run_routines();
    run_list(Behaviour::kLate);
    if (render_hook) render_hook();
    // Comes last, so an object passed to destroy() during the frame can still be used by the
    // stages after it.
    run_destroys();
}

void World::run_list(int step) {
    BehaviourList& list = lists_->step[step];
    // The size is taken once: a behaviour that joins during the walk waits for the next run of
    // this list. Indexing also survives the reallocation that such a join can cause.
    const std::size_t n = list.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list.items[i];
        if (!b) continue;
        // Caught per behaviour, so one that throws does not cost the rest of the list their step.
        try {
            switch (step) {
                case Behaviour::kUpdate:
                    b->update();
                    break;
                case Behaviour::kLate:
                    b->late_update();
                    break;
                default:
                    b->fixed_update();
                    break;
            }
        } catch (const std::exception& e) {
            log_step_error(*b, kStepNames[step], e.what());
        } catch (...) {
            log_step_error(*b, kStepNames[step], "unknown error");
        }
    }
    list.compact();
}

void World::run_fixed_steps() {
    fixed_accumulator_ += time_.game_dt();
    int steps = 0;
    while (fixed_accumulator_ + kTimeEpsilon >= time_.fixed_dt) {
        // Reached only when another step is due after the last one allowed. The backlog is
        // dropped, not carried: 0.5 s of game time at 0.02 s a step is 25 steps, of which 8 run
        // and the other 0.34 s is lost to physics.
        if (steps == time_.max_fixed_steps) {
            fixed_accumulator_ = 0.0;
            break;
        }
        run_list(Behaviour::kFixed);
        if (physics_hook) physics_hook(time_.fixed_dt);
        fixed_accumulator_ -= time_.fixed_dt;
        ++steps;
    }
}

// Repeats until nothing is queued, so roots made by an awake or on_enable are created in the same
// call. The queue is moved out first because add_root appends to it while these steps run.
void World::run_creation() {
    while (!creation_queue_.empty()) {
        auto queue = std::move(creation_queue_);
        creation_queue_.clear();
        for (auto& ref : queue)
            if (SceneObject* o = ref.get(); o && !o->created_) create_tree(*o);
    }
}

void World::flush_creation() {
    run_creation();
}

void World::create_tree(SceneObject& object) {
    // Mark the whole tree first: creation steps may toggle objects in it.
    std::vector<SceneObject*> stack{&object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->created_ = true;
        for (auto& c : o->children_) stack.push_back(c.get());
    }
    // An object that is hidden now is only marked as created; its behaviours get neither awake nor
    // on_enable here.
    if (object.active_in_hierarchy()) activate_tree(object);
}

// Wakes the object's own behaviours before its children's. Any of those steps may hide the object,
// so its state is asked again before each component and child.
void World::activate_tree(SceneObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        if (!object.active_in_hierarchy()) return;
        Component* c = object.components_[i].get();
        if (c->is_behaviour()) wake_behaviour(static_cast<Behaviour&>(*c));
    }
    for (auto& ref : children_of(object)) {
        if (!object.active_in_hierarchy()) return;
        SceneObject* child = ref.get();
        // Earlier steps may have destroyed, moved or hidden the child. One not yet marked created
        // is left out as well.
        if (child && child->parent_ == &object && child->active_self_ && child->created_)
            activate_tree(*child);
    }
}

// A step may move a child elsewhere (keep it across scenes, reparent it) or
// destroy it while its siblings are walked: walk a weak snapshot.
std::vector<Ref<SceneObject>> World::children_of(const SceneObject& object) {
    std::vector<Ref<SceneObject>> out;
    out.reserve(object.children_.size());
    for (auto& c : object.children_) out.emplace_back(c.get());
    return out;
}

// Awake runs once and also for a disabled behaviour; on_enable needs it enabled on an active
// object. The flag is set before the call, so a step that leads back here cannot run awake twice.
void World::wake_behaviour(Behaviour& b) {
    if (!b.awoken_) {
        b.awoken_ = true;
        guarded_step(b, "awake", [&] { b.awake(); });
    }
    // Read after awake, which may have changed any of these; live_ keeps on_enable from running
    // twice in a row.
    if (b.enabled_ && !b.live_ && b.object().active_in_hierarchy()) enable_behaviour(b);
}

// Steps may add components and children while these walk a tree: index
// loops, since a range loop would read a reallocated vector.
void World::deactivate_tree(SceneObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (!c->is_behaviour()) continue;
        auto& b = static_cast<Behaviour&>(*c);
        // Done for disabled behaviours too, since start_routine asks only that the object is
        // created and active, not that the behaviour is enabled.
        stop_routines(b, {}, true);
        if (b.live_) disable_behaviour(b);
    }
    // Also children already hidden: a disable step above may have hidden one
    // while this tree was going inactive, which left its behaviours live.
    for (auto& ref : children_of(object)) {
        SceneObject* child = ref.get();
        if (child && child->parent_ == &object) deactivate_tree(*child);
    }
}

// The first time, the behaviour is only queued for start, and run_starts puts it in the step
// lists; once started, it joins them here directly. That keeps update from running before start.
void World::enable_behaviour(Behaviour& b) {
    b.live_ = true;
    guarded_step(b, "on_enable", [&] { b.on_enable(); });
    if (!b.live_) return;  // it disabled itself
    if (!b.started_) {
        // Disabling and enabling again before start must not queue it twice.
        if (!b.start_queued_) {
            b.start_queued_ = true;
            start_queue_.emplace_back(&b);
        }
        return;
    }
    for (auto& list : lists_->step) list.add(b);
}

// It leaves the lists before on_disable runs, so a walk in progress that has not reached it yet
// will skip it.
void World::disable_behaviour(Behaviour& b) {
    b.live_ = false;
    for (auto& list : lists_->step) list.remove(b);
    guarded_step(b, "on_disable", [&] { b.on_disable(); });
}

// Repeats until the queue is empty, so a behaviour enabled by another's start has its own start in
// the same call.
void World::run_starts() {
    while (!start_queue_.empty()) {
        auto queue = std::move(start_queue_);
        start_queue_.clear();
        for (auto& ref : queue) {
            Behaviour* b = ref.get();
            if (!b) continue;
            // Cleared before the checks below: one that was disabled while waiting is dropped here
            // and must be able to queue again when next enabled.
            b->start_queued_ = false;
            if (!b->live_ || b->started_) continue;
            // Set before the call, so a start that turns its behaviour off and on again joins the
            // lists through enable_behaviour; the add below then does nothing. A start that throws
            // still counts as done.
            b->started_ = true;
            guarded_step(*b, "start", [&] { b->start(); });
            if (b->live_)
                for (auto& list : lists_->step) list.add(*b);
        }
    }
}

void World::forget_step(Behaviour& b, int step) {
    lists_->step[step].remove(b);
}

// Takes out the raw pointers that the step lists and routines hold, so it must run before the
// behaviour is freed. It does not call on_disable; callers run deactivate_tree first for that.
void World::forget_behaviour(Behaviour& b) {
    for (auto& list : lists_->step) list.remove(b);
    stop_routines(b, {}, true);
    b.live_ = false;
}

std::size_t World::update_count() const {
    return lists_->step[Behaviour::kUpdate].live_count();
}

// ---- routines -------------------------------------------------------------

void World::start_routine(Behaviour& owner, Routine routine, const char* name) {
    Routine::Handle h = routine.release();
    if (!h) return;
    if (!owner.object().created_ || !owner.object().active_in_hierarchy()) {
        log::warning(owner.object().path() + " " + std::string(owner.type_name()) + ": routine " +
                     name + " not started, its object is inactive");
        h.destroy();
        return;
    }
    auto& p = h.promise();
    p.owner = &owner;
    p.name = name;
    p.slot = routines_.size();
    routines_.push_back(&p);
    owner.routines_.push_back(&p);
    // Runs the first stretch inside this call. The routine may finish there and be freed, so p
    // must not be used afterwards.
    resume(&p);
}

// Runs the routine up to its next wait or its end, then frees it if it finished, threw or was
// killed meanwhile. The promise lives in that frame, so p may be gone when this returns.
void World::resume(Routine::promise_type* p) {
    auto h = Routine::Handle::from_promise(*p);
    p->running = true;
    // Left at none unless the body sets a new wait, and run_routines does not resume a routine in
    // that state.
    p->wait = WaitKind::none;
    h.resume();
    p->running = false;
    // Rethrown only to read its message; an error ends the routine.
    if (p->error) {
        try {
            std::rethrow_exception(p->error);
        } catch (const std::exception& e) {
            log_step_error(*p->owner, p->name, e.what());
        } catch (...) {
            log_step_error(*p->owner, p->name, "unknown error");
        }
        p->killed = true;
    }
    if (p->killed || h.done()) {
        // Both flags are reset because kill_routine would otherwise only mark the routine again
        // instead of freeing it.
        p->running = false;
        p->killed = false;
        kill_routine(p);
    }
}

// A coroutine must not be destroyed while it is executing, so one that stops itself is only
// marked, and resume finishes the job once it has suspended.
void World::kill_routine(Routine::promise_type* p) {
    if (p->running) {
        p->killed = true;  // finish the current step first
        return;
    }
    // A hole, not an erase: run_routines may be walking this list, and the other routines' slots
    // must stay right.
    routines_[p->slot] = nullptr;
    routines_dirty_ = true;
    auto& own = p->owner->routines_;
    own.erase(std::find(own.begin(), own.end(), p));
    // Comes last because p is part of the frame being freed.
    Routine::Handle::from_promise(*p).destroy();
}

void World::stop_routines(Behaviour& owner, std::string_view name, bool all) {
    auto list = owner.routines_;  // kill_routine edits the owner's list
    for (auto* p : list)
        if (all || name == p->name) kill_routine(p);
}

void World::run_routines() {
    // Routines started during the walk have already run their first stretch, so they are not
    // visited until the next pass.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Routine::promise_type* p = routines_[i];
        // Whatever it waits for, a routine goes on only in a frame later than its wait_frame.
        if (!p || p->running || time_.frame <= p->wait_frame) continue;
        bool ready = false;
        switch (p->wait) {
            case WaitKind::frame:
                ready = true;
                break;
            case WaitKind::seconds:
                ready = time_.game_time + kTimeEpsilon >= p->wake_time;
                break;
            case WaitKind::until:
                try {
                    // The condition is the game's own code and may throw; that is logged and ends
                    // this routine alone.
                    ready = p->until();
                } catch (const std::exception& e) {
                    log_step_error(*p->owner, p->name, e.what());
                    kill_routine(p);
                    continue;
                } catch (...) {
                    log_step_error(*p->owner, p->name, "unknown error");
                    kill_routine(p);
                    continue;
                }
                break;
            case WaitKind::none:
                break;
        }
        if (ready) resume(p);
    }
    // Closes the holes only after the walk and renews each slot, which kill_routine relies on to
    // find its entry.
    if (routines_dirty_) {
        std::size_t w = 0;
        for (auto* p : routines_) {
            if (!p) continue;
            p->slot = w;
            routines_[w++] = p;
        }
        routines_.resize(w);
        routines_dirty_ = false;
    }
}

// ---- objects --------------------------------------------------------------

SceneObject& World::create_object(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(std::move(name));
    if (parent) return parent->add_child(std::move(obj));
    return add_root(std::move(obj));
}

// Only hands the tree to the world and queues it; awake and the rest wait for run_creation.
SceneObject& World::add_root(std::unique_ptr<SceneObject> root) {
    SceneObject& r = *root;
    r.set_world_recursive(this);
    roots_.push_back(std::move(root));
    creation_queue_.emplace_back(&r);
    return r;
}

// Hands ownership to the caller, so dropping the result frees the whole tree. Null when the object
// is not a root of this world.
std::unique_ptr<SceneObject> World::take_root(SceneObject& object) {
    for (auto* list : {&roots_, &persistent_}) {
        auto it =
            std::find_if(list->begin(), list->end(), [&](auto& r) { return r.get() == &object; });
        if (it != list->end()) {
            auto out = std::move(*it);
            list->erase(it);
            return out;
        }
    }
    return nullptr;
}

void World::keep_across_scenes(SceneObject& object) {
    if (is_persistent(object)) return;
    SceneObject* root = &object;
    // Only roots can move between the lists, so a child is detached first. Its former ancestors
    // stay with the scene.
    if (object.parent()) object.set_parent(nullptr, true);
    if (auto owned = take_root(*root)) persistent_.push_back(std::move(owned));
}

bool World::is_persistent(const SceneObject& object) const {
    const SceneObject* root = &object;
    while (root->parent()) root = root->parent();
    return std::any_of(persistent_.begin(), persistent_.end(),
                       [&](auto& r) { return r.get() == root; });
}

// Only marks and queues, so a second call for the same object is harmless; run_destroys does the
// work.
void World::destroy(SceneObject& object) {
    if (object.destroy_pending_) return;
    object.destroy_pending_ = true;
    destroy_queue_.emplace_back(&object);
}

// Children go before their parent. Each behaviour is out of the lists before its on_destroy, which
// only those that had awake receive.
void World::destroy_tree_steps(SceneObject& object) {
    for (std::size_t i = 0; i < object.children_.size(); ++i)
        destroy_tree_steps(*object.children_[i]);
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (!c->is_behaviour()) continue;
        auto& b = static_cast<Behaviour&>(*c);
        forget_behaviour(b);
        if (b.awoken_) guarded_step(b, "on_destroy", [&] { b.on_destroy(); });
    }
}

// Repeats until the queue is empty, so objects that an exit step asks to destroy go in the same
// call.
void World::run_destroys() {
    while (!destroy_queue_.empty()) {
        auto queue = std::move(destroy_queue_);
        destroy_queue_.clear();
        for (auto& ref : queue) {
            SceneObject* o = ref.get();
            if (!o) continue;  // went with an ancestor
            bool ancestor_pending = false;
            // An ancestor that is also marked takes this object along; handling both would run its
            // on_destroy twice.
            for (SceneObject* p = o->parent_; p; p = p->parent_)
                ancestor_pending |= p->destroy_pending_;
            if (ancestor_pending) continue;
            if (o->created_ && o->active_in_hierarchy()) deactivate_tree(*o);
            destroy_tree_steps(*o);
            if (!ref.alive()) continue;  // its own steps destroyed it
            // The parent is read only now, since the exit steps may have moved the object.
            // Removing it from its owner's list is what frees it.
            if (SceneObject* parent = o->parent_) {
                auto& siblings = parent->children_;
                siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                            [&](auto& c) { return c.get() == o; }));
            } else {
                // The returned owner is dropped on purpose, which frees the tree.
                take_root(*o);
            }
        }
    }
}

// Two passes, so every on_disable of the active trees runs before the first on_destroy, while the
// other roots are still in place. Memory is freed only at the end.
void World::unload_roots(std::vector<std::unique_ptr<SceneObject>>& roots) {
    // Exit steps may create roots (they go with the rest) or move them: index
    // loops over the live list.
    for (std::size_t i = 0; i < roots.size(); ++i) {
        SceneObject& r = *roots[i];
        if (r.created_ && r.active_in_hierarchy()) deactivate_tree(r);
    }
    for (std::size_t i = 0; i < roots.size(); ++i) destroy_tree_steps(*roots[i]);
    roots.clear();
}

// "/A/B/C" splits into the root name A and the rest B/C. Roots may share a name, so the search
// goes on to the next A when one has no such child.
SceneObject* World::find_path(std::string_view path) const {
    if (path.empty() || path.front() != '/') return nullptr;
    path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    for (auto* list : {&persistent_, &roots_})
        for (auto& r : *list)
            if (r->name() == first && !r->destroy_pending_)
                if (SceneObject* found = r->find_path(rest)) return found;
    return nullptr;
}

namespace {
// The first component of that type in hierarchy order; with `live_only`,
// only on active objects and, for behaviours, enabled ones.
Component* find_in(const SceneObject& o, std::string_view type_name, bool live_only) {
    // A hidden object hides everything below it, so the whole subtree is skipped.
    if (live_only && !o.active_in_hierarchy()) return nullptr;
    for (const auto& c : o.components()) {
        if (c->type_name() != type_name) continue;
        if (!live_only || !c->is_behaviour() || static_cast<const Behaviour&>(*c).enabled())
            return c.get();
    }
    for (auto& child : o.children())
        if (Component* c = find_in(*child, type_name, live_only)) return c;
    return nullptr;
}
}  // namespace

Component* World::find_component(std::string_view type_name, bool live_only) const {
    for (auto* list : {&persistent_, &roots_})
        for (auto& r : *list)
            if (Component* c = find_in(*r, type_name, live_only)) return c;
    return nullptr;
}

// A callback may free the other object or disable a later behaviour here, so both are checked
// again for each component.
void World::send_trigger(SceneObject& object, TriggerEvent event, SceneObject& other) {
    Ref<SceneObject> other_ref(&other);
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (!c->is_behaviour() || !other_ref.alive()) continue;
        auto& b = static_cast<Behaviour&>(*c);
        if (!b.live_) continue;
        switch (event) {
            case TriggerEvent::enter:
                guarded_step(b, "on_trigger_enter", [&] { b.on_trigger_enter(other); });
                break;
            case TriggerEvent::stay:
                guarded_step(b, "on_trigger_stay", [&] { b.on_trigger_stay(other); });
                break;
            case TriggerEvent::exit:
                guarded_step(b, "on_trigger_exit", [&] { b.on_trigger_exit(other); });
                break;
        }
    }
}

// ---- scenes ---------------------------------------------------------------

void World::set_scene_list(std::vector<SceneInfo> scenes, SceneJobFactory factory) {
    scenes_ = std::move(scenes);
    factory_ = std::move(factory);
}

// Returns the entry's own index field, while load_scene and make_job use the result as a position
// in scenes_, so the two have to agree.
int World::scene_index(std::string_view name) const {
    for (auto& s : scenes_)
        if (s.name == name) return s.index;
    return -1;
}

void World::load_scene(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= scenes_.size()) {
        log::error("load scene: no scene " + std::to_string(index) + " in the scene list");
        return;
    }
    // Only noted here, so the caller's scene is not torn down under it. A later request before the
    // next frame replaces this one.
    pending_immediate_ = index;
}

void World::load_scene(std::string_view name) {
    int index = scene_index(name);
    if (index < 0) {
        log::error("load scene: no scene named '" + std::string(name) + "' in the scene list");
        return;
    }
    load_scene(index);
}

std::unique_ptr<SceneBuildJob> World::make_job(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= scenes_.size()) {
        log::error("load scene: no scene " + std::to_string(index) + " in the scene list");
        return nullptr;
    }
    auto job = factory_ ? factory_(scenes_[static_cast<std::size_t>(index)]) : nullptr;
    if (!job) log::error("load scene: nothing can build scene " + std::to_string(index));
    return job;
}

std::shared_ptr<LoadOperation> World::load_scene_async(int index) {
    auto op = std::make_shared<LoadOperation>();
    op->index_ = index;
    op->job = make_job(index);
    // A load that cannot start stays not done, like one that fails later.
    if (op->job) background_.push_back(op);
    return op;
}

std::shared_ptr<LoadOperation> World::load_scene_async(std::string_view name) {
    int index = scene_index(name);
    if (index < 0) {
        log::error("load scene: no scene named '" + std::string(name) + "' in the scene list");
        return std::make_shared<LoadOperation>();
    }
    return load_scene_async(index);
}

// Blocks until the scene is built. The current scene is touched only after success, so a failed
// load leaves it as it was.
bool World::load_scene_now(int index) {
    auto job = make_job(index);
    if (!job) return false;
    while (!job->step()) {
    }
    if (job->failed()) {
        log::error("load scene: scene " + std::to_string(index) +
                   " failed to load: " + job->failure());
        return false;
    }
    replace_scene(index, job->take_roots());
    return true;
}

void World::apply_pending_load() {
    if (pending_immediate_ < 0) return;
    int index = pending_immediate_;
    // Cleared before loading, so a request made by an exit step or the loaded hook is kept for the
    // next frame.
    pending_immediate_ = -1;
    // On failure the background loads carry on.
    if (!load_scene_now(index)) return;
    // A background load of the same scene is served by this one; one of
    // another scene gives way, so an older request never replaces it later.
    for (auto& op : background_) {
        if (op->index_ == index) {
            op->progress_ = 1.0f;
            op->done_ = true;
        } else {
            log::info("load scene: the background load of scene " + std::to_string(op->index_) +
                      " gave way to scene " + std::to_string(index));
        }
        op->job.reset();
    }
    background_.clear();
}

void World::step_background_loads() {
    for (std::size_t i = 0; i < background_.size();) {
        // A copy, since the erase below may drop the list's share while the operation is still
        // needed.
        auto op = background_[i];
        if (!op->job->step()) {
            // Held below 1 until the scene has really been swapped in.
            op->progress_ = std::min(op->job->progress(), 0.99f);
            ++i;
            continue;
        }
        // Removed before the swap, whose exit steps may start further loads and change this list.
        // The next entry moves into place i, so i is not advanced.
        background_.erase(background_.begin() + static_cast<long>(i));
        if (op->job->failed()) {
            log::error("load scene: scene " + std::to_string(op->index_) +
                       " failed to load: " + op->job->failure());
            continue;  // stays not done: the current scene goes on
        }
        replace_scene(op->index_, op->job->take_roots());
        op->progress_ = 1.0f;
        op->done_ = true;
        op->job.reset();
    }
}

// The old scene's exit steps run while active_index_ and active_name_ still tell of it; persistent
// roots are left alone. The index must be a valid position, which make_job has checked for both
// callers.
void World::replace_scene(int index, std::vector<std::unique_ptr<SceneObject>> roots) {
    unload_roots(roots_);
    active_index_ = index;
    active_name_ = scenes_[static_cast<std::size_t>(index)].name;
    for (auto& r : roots) add_root(std::move(r));
    if (scene_loaded_hook) scene_loaded_hook(index);
}

}  // namespace sw
