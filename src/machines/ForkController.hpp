#pragma once
// The forklift's two-stage lift: the fork carriage rises alone until it
// passes the mast's top height, then carries the mast stage with it. Each
// part is kept between its own lowest and highest world height. Driving the
// machine is the vehicle's business.
//
// Each physics step: the coupling is read from the height the forks start
// the step at, the four clamps put a part that went past its limit in the
// last step back on it (world y only), then a held lift or lower moves the
// forks, and the coupled mast, by speedTranslate x step along their own up
// axes. Keys R/F and a pad's right shoulder (lift), left shoulder (lower)
// or right stick count as held while the machine's controls are on screen.

#include <glm/vec3.hpp>

#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"

namespace sw::game {

class ForkController : public sw::Behaviour {
    SW_COMPONENT(ForkController)
  public:
    sw::Ref<sw::SceneObject> fork;  // the fork carriage
    sw::Ref<sw::SceneObject> mast;  // the moving mast stage
    float speedTranslate = 0.6f;    // m/s, both parts
    glm::vec3 maxY{0.0f};           // only y: the forks' highest world height
    glm::vec3 minY{0.0f};           // the forks' lowest
    glm::vec3 maxYmast{0.0f};       // the mast's highest; above it the forks carry the mast
    glm::vec3 minYmast{0.0f};       // the mast's lowest
    bool movementup = false;        // hold flags, set by the on-screen buttons
    bool movementdown = false;

    void pointerdown1() { movementup = true; }
    void pointerup1() { movementup = false; }
    void pointerdown2() { movementdown = true; }
    void pointerUp2() { movementdown = false; }

    bool mast_coupled() const { return mastMoveTrue; }

    void fixed_update() override;

    static void describe(sw::TypeBuilder<ForkController>& t);

  private:
    bool mastMoveTrue = false;
};

}  // namespace sw::game
