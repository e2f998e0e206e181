/*
 * Animates UI values by handing the world's tween list a function that writes the value for a
 * given progress. The free functions read the starting value at the call, capture the target by
 * reference and pass through start(), which builds the request. Tween is the component form:
 * Play() picks one of them by its property and keeps the returned id in running_, where 0 means
 * idle. Kill(), playing() and the completion callback work from that id.
 */
#include "platform/ui/tween.hpp"

#include "platform/core/world.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/widgets.hpp"

namespace sw {

namespace {

// Moves on_complete out of options, so the caller's copy is spent afterwards. The target's const
// is cast away for the request; the callers here pass objects they hold as non-const.
TweenId start(const Object& target, World* world, double seconds, TweenOptions& options,
              std::function<void(float)> apply) {
    if (!world) return 0;
    TweenRequest request;
    request.target = const_cast<Object*>(&target);
    if (options.owner) request.owner = Ref<Object>(const_cast<Object*>(options.owner));
    request.duration = seconds;
    request.ease = options.ease;
    request.apply = std::move(apply);
    request.on_complete = std::move(options.on_complete);
    return world->tweens().add(std::move(request));
}

float lerp(float a, float b, float k) {
    // Returns b itself at the end, since a + (b - a) can round to a neighbouring value. A k above
    // 1 also lands on b, while one below 0 extrapolates backwards.
    return k >= 1.0f ? b : a + (b - a) * k;
}

}  // namespace

TweenId tween_fill(Image& image, float to, double seconds, TweenOptions options) {
    const float from = image.fill_amount();
    // The captured reference relies on the tween stopping with its target, which is why the same
    // object is passed to start().
    return start(image, image.world(), seconds, options,
                 [&image, from, to](float k) { image.set_fill_amount(lerp(from, to, k)); });
}

TweenId tween_position(RectTransform& rect, glm::vec2 to, double seconds, TweenOptions options) {
    const glm::vec2 from = rect.anchored_position;
    return start(rect, rect.world(), seconds, options, [&rect, from, to](float k) {
        rect.anchored_position = {lerp(from.x, to.x, k), lerp(from.y, to.y, k)};
    });
}

TweenId tween_scale(SceneObject& object, glm::vec2 to, double seconds, TweenOptions options) {
    const glm::vec3 from = object.transform().local_scale();
    return start(object, object.world(), seconds, options, [&object, from, to](float k) {
        // Writes back the z read at the start, so a z changed while the tween runs is overwritten.
        object.transform().set_local_scale({lerp(from.x, to.x, k), lerp(from.y, to.y, k), from.z});
    });
}

TweenId tween_alpha(Graphic& graphic, float to, double seconds, TweenOptions options) {
    const float from = graphic.color.a;
    return start(graphic, graphic.world(), seconds, options,
                 [&graphic, from, to](float k) { graphic.color.a = lerp(from, to, k); });
}

void Tween::Play() {
    // Stops the previous run so that two tweens started here never compete, and leaves running_ at
    // 0 if missing() throws below.
    Kill();
    SceneObject& obj = target ? *target : object();
    TweenOptions options;
    options.ease = ease;
    // The callback captures this, so the tween has to end with this component as well as with its
    // target.
    options.owner = this;
    options.on_complete = [this] {
        // Cleared before the actions run: one of them may call Play() again, and clearing
        // afterwards would lose the new id.
        running_ = 0;
        onComplete.invoke();
    };
    // Throws, so the dereferences after each null check are not reached without a component.
    auto missing = [&](const char* what) {
        throw StepError(obj.path() + " has no " + std::string(what) + " to tween");
    };
    switch (property) {
        case Property::fill: {
            auto* img = obj.get_component<Image>();
            if (!img) missing("Image");
            running_ = tween_fill(*img, to, duration, std::move(options));
            break;
        }
        case Property::position: {
            auto* rect = obj.get_component<RectTransform>();
            if (!rect) missing("RectTransform");
            running_ = tween_position(*rect, toPosition, duration, std::move(options));
            break;
        }
        case Property::scale:
            running_ = tween_scale(obj, {to, to}, duration, std::move(options));
            break;
        case Property::alpha: {
            // An object with both an Image and a Text has its Image faded.
            Graphic* g = obj.get_component<Image>();
            if (!g) g = obj.get_component<Text>();
            if (!g) missing("Image or Text");
            running_ = tween_alpha(*g, to, duration, std::move(options));
            break;
        }
    }
}

void Tween::Kill() {
    if (running_ == 0) return;
    if (World* w = world()) w->tweens().kill(running_);
    running_ = 0;
}

bool Tween::playing() const {
    World* w = world();
    // A nonzero id is not enough: a tween that stopped with its target never ran the callback that
    // clears it.
    return running_ != 0 && w && w->tweens().running(running_);
}

void Tween::on_enable() {
    if (playOnEnable) Play();
}

void Tween::describe(TypeBuilder<Tween>& t) {
    t.field("target", &Tween::target)
        .choice("property", &Tween::property,
                std::array<const char*, 4>{"fill", "position", "scale", "alpha"})
        .field("to", &Tween::to)
        .field("toPosition", &Tween::toPosition)
        .field("duration", &Tween::duration)
        .choice("ease", &Tween::ease, kEaseNames)
        .field("playOnEnable", &Tween::playOnEnable)
        .field("onComplete", &Tween::onComplete)
        .op("Play", &Tween::Play)
        .op("Kill", &Tween::Kill);
}

}  // namespace sw
