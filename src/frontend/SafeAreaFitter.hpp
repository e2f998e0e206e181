#pragma once
// Keeps its object's RectTransform on the screen's content area (the safe
// area, which no notch, rounded corner or system bar covers, less the banner
// advert's strip): screen content goes under it.

#include <utility>

#include <glm/vec2.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class SafeAreaFitter : public sw::Behaviour {
    SW_COMPONENT(SafeAreaFitter)
  public:
    void on_enable() override;
    // The screen can change under a running scene (rotation, resize).
    void update() override;

    static void describe(sw::TypeBuilder<SafeAreaFitter>& t);

  private:
    void fit();

    std::pair<glm::vec2, glm::vec2> applied_{glm::vec2(-1.0f), glm::vec2(-1.0f)};
    bool warned_ = false;
};

}  // namespace sw::game
