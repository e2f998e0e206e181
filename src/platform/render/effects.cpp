/*
 * Supplies effect behaviours: a line between two points, a particle emitter, a keyed clip and the
 * animator that plays such clips. The line and the emitter only hold state; the visit functions at
 * the end hand them to a caller from the world's object trees. The emitter moves its particles in
 * update() and adds new ones through emit(), for both bursts and the steady rate. The animator
 * picks a clip by state name, samples it at its own running time and writes the pose to the
 * target's local transform. Bad numbers are replaced or refused here before they can spread.
 */
#include "platform/render/effects.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/render/frame_fingerprint.hpp"
#include "platform/services/app_services.hpp"

namespace sw {

namespace {

// Float sums of frame times land a hair short of a whole number of seconds.
constexpr double kTimeSlack = 1e-6;

// Keeps NaN and infinity out of the arithmetic; a negative value passes unchanged, so gravity and
// speed may point the other way.
float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Positive infinity becomes 0 as well, not a huge value, so an infinite lifetime means none.
float non_negative(float v) {
    return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
}

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Color mix(const Color& a, const Color& b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
            a.a + (b.a - a.a) * f};
}

// Walks depth first, parents before children. An object that is not active hides its whole
// subtree, so active_self() on the way down is enough and no parent needs checking. A disabled
// component is skipped, but its object's children are still visited.
template <class T>
void visit_tree(const SceneObject& o, const std::function<void(const T&)>& fn) {
    if (!o.active_self()) return;
    for (auto& c : o.components())
        if (auto* t = dynamic_cast<const T*>(c.get()); t && t->enabled()) fn(*t);
    for (auto& child : o.children()) visit_tree(*child, fn);
}

template <class T>
void visit_world(const World& world, const std::function<void(const T&)>& fn) {
    for (auto& r : world.persistent_roots()) visit_tree(*r, fn);
    for (auto& r : world.scene_roots()) visit_tree(*r, fn);
}

}  // namespace

// --- LineRenderer -------------------------------------------------------------

glm::vec3 LineRenderer::start_point() const {
    // A live object wins over the fixed point and is read at each call, so the line follows it;
    // once the reference yields null, the end falls back to the fixed point.
    if (SceneObject* o = start_object.get()) return o->transform().position();
    return start;
}

glm::vec3 LineRenderer::end_point() const {
    if (SceneObject* o = end_object.get()) return o->transform().position();
    return end;
}

float LineRenderer::drawn_width() const {
    return non_negative(width);
}

void LineRenderer::set_positions(glm::vec3 a, glm::vec3 b) {
    start = a;
    end = b;
    // The references must be dropped, or a live object would keep overriding the points just set.
    start_object.reset();
    end_object.reset();
}

void LineRenderer::describe(TypeBuilder<LineRenderer>& t) {
    t.field("startObject", &LineRenderer::start_object)
        .field("endObject", &LineRenderer::end_object)
        .field("start", &LineRenderer::start)
        .field("end", &LineRenderer::end)
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color);
}

// --- ParticleSystem -----------------------------------------------------------

void ParticleSystem::play() {
    // Particles are moved and cleared by the active component's own callbacks, so an inactive one
    // must not start emitting.
    if (!enabled() || !object().active_in_hierarchy()) {
        log::warning(object().path() + " ParticleSystem: play refused, the system is not active");
        return;
    }
    playing_ = true;
    // Restarting clears the cycle and the fraction of a particle owed, but particles already alive
    // stay and count against the limit for the new burst.
    cycle_time_ = 0.0;
    rate_carry_ = 0.0;
    emit(static_cast<std::size_t>(std::clamp(burst_count, 0, static_cast<int>(kMaxParticles))));
}

// Ends emission only: update() keeps moving and ageing the living particles until they expire.
void ParticleSystem::stop() {
    playing_ = false;
}

void ParticleSystem::clear() {
    particles_.clear();
}

void ParticleSystem::on_enable() {
    if (play_on_awake) play();
}

void ParticleSystem::on_disable() {
    stop();
    clear();
}

void ParticleSystem::emit(std::size_t count) {
    // The inner min keeps the unsigned subtraction from wrapping round. Once the pool is full the
    // surplus is dropped, not queued for later.
    count = std::min(count, kMaxParticles - std::min(particles_.size(), kMaxParticles));
    if (count == 0) return;
    const Transform& tf = transform();
    glm::vec3 origin = tf.position();
    glm::quat turn = tf.rotation();
    float cone = glm::radians(std::clamp(finite_or(spread, 0.0f), 0.0f, 180.0f));
    float cos_min = std::cos(cone);
    float v = finite_or(speed, 0.0f);
    float life = non_negative(lifetime);
    float size = non_negative(start_size);
    // Uniform over the cap of the unit sphere around +y, then turned with the object.
    for (std::size_t i = 0; i < count; ++i) {
        // Drawing the cosine instead of the angle gives the even spread, since area on a sphere
        // grows evenly with height. A spread of 60 degrees draws from 0.5 to 1, 180 draws from -1
        // to 1 (the full sphere), and 0 always goes straight along +y.
        float cos_t = random_range(cos_min, 1.0f);
        // Rounding can push the difference just below 0, which would make the root NaN.
        float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
        float phi = random_range(0.0f, glm::two_pi<float>());
        glm::vec3 dir{sin_t * std::cos(phi), cos_t, sin_t * std::sin(phi)};
        // Position and velocity are fixed in world space at birth, so turning or moving the object
        // later does not drag its living particles along. Lifetime is fixed here too.
        particles_.push_back({origin, turn * dir * v, 0.0f, life, size, start_color});
    }
}

void ParticleSystem::update() {
    float dt = clock_of(*this).delta_time();
    // Written as a negation so that a NaN step also returns.
    if (!(dt > 0.0f)) return;  // frozen (or a bad clock)

    float g = finite_or(gravity, 0.0f);
    float size0 = non_negative(start_size);
    float size1 = non_negative(end_size);
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so the new speed already counts for this step. Gravity
        // pulls along world y, whatever way the object is turned.
        p.velocity.y -= g * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before sizes and colours are worked out. New ones are emitted further
    // down, so even a particle with a lifetime of 0 remains until the next running update.
    std::erase_if(particles_, [](const Particle& p) {
        return static_cast<double>(p.age) + kTimeSlack >= static_cast<double>(p.lifetime);
    });
    for (auto& p : particles_) {
        float f = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        // Start and end values are read from the fields each frame, so changing them restyles
        // living particles. From size 1 to 3, a particle aged 0.5 of 2 seconds has f = 0.25 and
        // size 1.5.
        p.size = size0 + (size1 - size0) * f;
        p.color = mix(start_color, end_color, f);
    }

    // Everything above also runs after emission has ended, so the last particles finish their
    // lives.
    if (!playing_) return;
    double cycle = non_negative(duration);
    double before = cycle_time_;
    cycle_time_ += dt;
    double emitting = dt;  // seconds of this frame inside the emission window
    if (loop) {
        // A long frame may cross several cycles, and each owes a burst: with a duration of 1,
        // going from 0.9 by 2.5 reaches 3.4, which gives 3 bursts and leaves 0.4. A duration of 0
        // never repeats the burst, but the steady rate goes on.
        if (cycle > 0.0 && cycle_time_ + kTimeSlack >= cycle) {
            double cycles = std::floor((cycle_time_ + kTimeSlack) / cycle);
            // The slack can count a cycle as complete a hair early, which would leave a slightly
            // negative time.
            cycle_time_ = std::max(0.0, cycle_time_ - cycles * cycle);
            auto burst = static_cast<double>(std::clamp(burst_count, 0, int(kMaxParticles)));
            emit(static_cast<std::size_t>(std::min(cycles * burst, double(kMaxParticles))));
        }
    } else {
        // Only the part of the frame before the end emits: with a duration of 1, going from 0.9 by
        // 0.25 counts 0.1 seconds.
        emitting = std::max(0.0, std::min(cycle_time_, cycle) - before);
    }

    double per_second = non_negative(rate);
    // The fraction is carried over so that low rates still emit: at 10 per second, 0.25 seconds
    // owes 2.5, so 2 appear and 0.5 waits; the next such frame owes 3.
    double owed = rate_carry_ + per_second * emitting;
    double whole = std::floor(owed + kTimeSlack);
    rate_carry_ = std::clamp(owed - whole, 0.0, 1.0);
    // The limit is applied as a double, before the cast, since converting a value too large for
    // size_t is undefined.
    emit(static_cast<std::size_t>(std::min(whole, double(kMaxParticles))));

    // Tested after emission, so the last partial frame still gives its particles.
    if (!loop && cycle_time_ + kTimeSlack >= cycle) playing_ = false;
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
    t.field("playOnAwake", &ParticleSystem::play_on_awake)
        .field("loop", &ParticleSystem::loop)
        .field("burstCount", &ParticleSystem::burst_count)
        .field("rate", &ParticleSystem::rate)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("spread", &ParticleSystem::spread)
        .field("gravity", &ParticleSystem::gravity)
        .field("startSize", &ParticleSystem::start_size)
        .field("endSize", &ParticleSystem::end_size)
        .field("startColor", &ParticleSystem::start_color)
        .field("endColor", &ParticleSystem::end_color)
        .field("duration", &ParticleSystem::duration)
        .op("Play", &ParticleSystem::play)
        .op("Stop", &ParticleSystem::stop)
        .op("Clear", &ParticleSystem::clear);
}

// --- AnimationClip ------------------------------------------------------------

const std::string& AnimationClip::state() const {
    return state_name.empty() ? object().name() : state_name;
}

void AnimationClip::set_target(Ref<SceneObject> target) {
    // Giving a dead reference counts as setting no target.
    target_set_ = target.alive();
    target_ = target.get();
    target_.set_field_name("target");
}

// Returns an empty string when the clip is playable. A clip with key times but no channels passes,
// and its pose then changes nothing.
std::string AnimationClip::problem() const {
    if (times.empty()) return "it has no key times";
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (!std::isfinite(times[i]) || times[i] < 0.0f)
            return "key time " + std::to_string(i) + " is not a time of 0 or more";
        // Equal times are refused too; sample() divides by the gap between neighbouring keys.
        if (i > 0 && !(times[i] > times[i - 1]))
            return "key times are not ascending (key " + std::to_string(i) + " is at " +
                   std::to_string(times[i]) + ", after " + std::to_string(times[i - 1]) + ")";
    }
    struct Channel {
        const char* name;
        const std::vector<glm::vec3>& values;
    };
    for (const Channel& c :
         {Channel{"positions", positions}, Channel{"eulers", eulers}, Channel{"scales", scales}}) {
        if (c.values.empty()) continue;
        if (c.values.size() != times.size())
            return std::string(c.name) + " has " + std::to_string(c.values.size()) +
                   " values for " + std::to_string(times.size()) + " key times";
        for (std::size_t i = 0; i < c.values.size(); ++i)
            if (!finite(c.values[i]))
                return std::string(c.name) + " value " + std::to_string(i) + " is not finite";
    }
    return {};
}

AnimationClip::Pose AnimationClip::sample(float t) const {
    Pose pose;
    // Checked on every call because the code below indexes the channels by key number and reads
    // the ends of the times, which needs matching, non-empty lists.
    if (!problem().empty()) return pose;
    std::size_t a = 0, b = 0;
    float f = 0.0f;
    if (t >= times.back()) {
        a = b = times.size() - 1;
    } else if (t > times.front()) {
        // Finds the first key later than t. With keys at 0, 1 and 3, t = 2 gives b = 2, a = 1 and
        // f = 0.5. Outside the keys a equals b and f stays 0, so the end pose is held.
        b = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) -
                                     times.begin());
        a = b - 1;
        f = (t - times[a]) / (times[b] - times[a]);
    }
    if (!positions.empty()) {
        pose.has_position = true;
        pose.position = glm::mix(positions[a], positions[b], f);
    }
    if (!scales.empty()) {
        pose.has_scale = true;
        pose.scale = glm::mix(scales[a], scales[b], f);
    }
    if (!eulers.empty()) {
        // Turns of more than half a circle between two keys are not kept: from 0 to 270 degrees
        // about one axis it goes back 90. Longer turns need keys in between.
        pose.has_rotation = true;
        // slerp takes the shorter way round itself.
        pose.rotation =
            glm::normalize(glm::slerp(euler_to_quat(eulers[a]), euler_to_quat(eulers[b]), f));
    }
    return pose;
}

void AnimationClip::describe(TypeBuilder<AnimationClip>& t) {
    t.field("stateName", &AnimationClip::state_name)
        .field("times", &AnimationClip::times)
        .field("positions", &AnimationClip::positions)
        .field("eulers", &AnimationClip::eulers)
        .field("scales", &AnimationClip::scales)
        .field("loop", &AnimationClip::loop);
    // A property, so that assigning it runs set_target() and keeps the flag in step with the
    // reference.
    t.property("target", &AnimationClip::target, &AnimationClip::set_target);
}

// --- Animator -----------------------------------------------------------------

void Animator::awake() {
    // This pass only reports; find_clip() applies the same rules at play time. Only playable clips
    // enter the list, so a broken clip does not block a later one of the same state.
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        AnimationClip* c = clips[i].get();
        std::string where = object().path() + " Animator: clips[" + std::to_string(i) + "]";
        if (!c) {
            log::warning(where + " is not set or is gone; ignored");
            continue;
        }
        std::string problem = c->problem();
        if (!problem.empty()) {
            log::warning(where + " (state '" + c->state() + "' on " + c->object().path() +
                         ") ignored: " + problem);
            continue;
        }
        if (std::find(seen.begin(), seen.end(), c->state()) != seen.end()) {
            log::warning(where + " (on " + c->object().path() + ") repeats state '" + c->state() +
                         "'; the first one plays");
            continue;
        }
        seen.push_back(c->state());
    }
}

void Animator::start() {
    if (!default_state.empty()) play(default_state);
}

AnimationClip* Animator::find_clip(const std::string& state) const {
    for (auto& ref : clips)
        if (AnimationClip* c = ref.get(); c && c->state() == state && c->problem().empty())
            return c;
    return nullptr;
}

// Restarts the state from time 0, even if it is already playing. When the clip or its target is
// unavailable it returns before changing anything, so an earlier animation goes on.
void Animator::play(const std::string& state) {
    AnimationClip* c = find_clip(state);
    if (!c) {
        log::warning(object().path() + " Animator: no playable state '" + state + "'");
        return;
    }
    SceneObject* target = c->has_target() ? c->target().get() : &object();
    if (!target) {
        log::warning(object().path() + " Animator: state '" + state + "' not played, its target (" +
                     c->object().path() + " target) is gone");
        return;
    }
    clip_ = c;
    target_ = target;
    state_ = state;
    time_ = 0.0;
    shown_slot_ = animation_slot(clock_of(*this).game_time, loop_frame_rate);
    playing_ = true;
    // update() skips this frame, so the pose at time 0 is not advanced by a step that began before
    // the play.
    started_frame_ = clock_of(*this).frame;
    apply();
}

void Animator::stop() {
    playing_ = false;
}

// Writes only the channels the clip has, leaving the others as they are. The clip and target must
// be alive: play() has just set them and update() checks them first.
void Animator::apply() {
    AnimationClip::Pose pose = clip_->sample(static_cast<float>(time_));
    Transform& t = target_->transform();
    if (pose.has_position) t.set_local_position(pose.position);
    if (pose.has_rotation) t.set_local_rotation(pose.rotation);
    if (pose.has_scale) t.set_local_scale(pose.scale);
}

void Animator::update() {
    if (!playing_) return;
    const Time& clock = clock_of(*this);
    if (clock.frame == started_frame_) return;
    std::string why;
    if (!clip_)
        why = "its clip is gone";
    else if (!target_)
        why = "its target is gone";
    else if (std::string problem = clip_->problem(); !problem.empty())
        why = "its clip on " + clip_->object().path() + " is no longer playable: " + problem;
    // The target keeps its last pose; a new play() is needed to go on.
    if (!why.empty()) {
        log::warning(object().path() + " Animator: state '" + state_ + "' stopped, " + why);
        playing_ = false;
        return;
    }

    // A negative speed holds the clip still; it does not run backwards.
    float rate = std::isfinite(speed) ? std::max(speed, 0.0f) : 0.0f;
    double t = time_ + static_cast<double>(clock.delta_time()) * rate;
    double length = clip_->length();
    if (t + kTimeSlack >= length) {
        if (clip_->loop && length > 0.0) {
            // With a length of 2, a time of 2.5 wraps to 0.5. The slack is added so that a time
            // just short of the end wraps as well, then taken off again; the clamp below catches
            // the tiny negative result.
            t = std::fmod(t + kTimeSlack, length) - kTimeSlack;
            t = std::max(t, 0.0);
        } else if (clip_->loop) {
            // A zero length would make fmod return NaN.
            t = 0.0;
        } else {
            // Lands exactly on the last key; apply() below still runs, so the final pose is shown.
            t = length;
            playing_ = false;
        }
    }
    time_ = t;
    if (clip_->loop)
        if (const auto slot = animation_slot(clock.game_time, loop_frame_rate)) {
            // Time has already been stored, so a looping clip keeps its pace while its pose is
            // written only once per slot. Clips that do not loop skip this and are posed on every
            // update.
            if (slot == shown_slot_) return;
            shown_slot_ = *slot;
        }
    apply();
}

void Animator::describe(TypeBuilder<Animator>& t) {
    t.field("clips", &Animator::clips)
        .field("defaultState", &Animator::default_state)
        .field("speed", &Animator::speed)
        .field("loopFrameRate", &Animator::loop_frame_rate)
        .op("Play", &Animator::play)
        .op("Stop", &Animator::stop);
}

// --- Registration -------------------------------------------------------------

void visit_line_renderers(const World& world, const std::function<void(const LineRenderer&)>& fn) {
    visit_world(world, fn);
}

void visit_particle_systems(const World& world,
                            const std::function<void(const ParticleSystem&)>& fn) {
    // Whether a system is still emitting is not considered, so one that has stopped but has living
    // particles is visited too.
    visit_world(world, fn);
}

void register_effects_types(TypeRegistry& registry) {
    registry.add<LineRenderer>();
    registry.add<ParticleSystem>();
    registry.add<AnimationClip>();
    registry.add<Animator>();
}

}  // namespace sw
