#pragma once
// Tweens of UI values: an Image's fill amount, a widget's anchored position,
// an object's scale and a graphic's colour alpha, each from where it stands
// to a target over `seconds` of game time (see core/tween.hpp). A tween
// stops with its target; given an owner, also with the owner, so a callback
// never reaches a behaviour that is gone. Without a world nothing runs and
// 0 comes back.

#include <functional>

#include <glm/vec2.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/core/tween.hpp"
#include "platform/data/registry.hpp"

namespace sw {

class Image;
class Graphic;
class RectTransform;

struct TweenOptions {
    Ease ease = kDefaultEase;
    std::function<void()> on_complete;
    const Object* owner = nullptr;
};

TweenId tween_fill(Image& image, float to, double seconds, TweenOptions options = {});
TweenId tween_position(RectTransform& rect, glm::vec2 to, double seconds,
                       TweenOptions options = {});
// The transform's local scale (x and y; z is kept).
TweenId tween_scale(SceneObject& object, glm::vec2 to, double seconds, TweenOptions options = {});
TweenId tween_alpha(Graphic& graphic, float to, double seconds, TweenOptions options = {});

// Scene data's way in: `Play` tweens `property` of `target` (this object
// when unset) to `to` (fill, alpha, uniform scale) or `toPosition`, then
// runs `onComplete`. A new Play replaces the running one; deactivating or
// destroying this object stops it without `onComplete`.
class Tween : public Behaviour {
    SW_COMPONENT(Tween)
  public:
    enum class Property { fill, position, scale, alpha };

    Ref<SceneObject> target;
    Property property = Property::fill;
    float to = 1.0f;
    glm::vec2 toPosition{0.0f};
    float duration = 1.0f;
    Ease ease = kDefaultEase;
    bool playOnEnable = false;
    ActionList onComplete;

    void Play();
    void Kill();
    bool playing() const;

    void on_enable() override;
    void on_disable() override { Kill(); }

    static void describe(TypeBuilder<Tween>& t);

  private:
    TweenId running_ = 0;
};

}  // namespace sw
