#pragma once
// A worker figure on the site playing one of its two work animations, chosen
// by scene data. Animation events or action lists may switch it later.

#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/render/effects.hpp"

namespace sw::game {

// The value's name is the name of the animation state played.
enum class AnimationToPlay { Work_1 = 0, Work_2 = 1 };

class student : public sw::Behaviour {
    SW_COMPONENT(student)
  public:
    AnimationToPlay SelectAnim = AnimationToPlay::Work_1;

    void start() override;
    // Plays state `name` on the figure's Animator.
    void SetAnimation(std::string name);

    static void describe(sw::TypeBuilder<student>& t);

  private:
    // The Animator on this object, looked up on first use; null after
    // logging that there is none.
    sw::Animator* animator(const std::string& state);

    sw::Ref<sw::Animator> anim;
};

}  // namespace sw::game
