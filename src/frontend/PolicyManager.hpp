#pragma once
// The privacy gate of the launch scene. Starts the ad service on every
// launch; on first use types the privacy policy out and waits for Accept,
// later launches move on to the main menu at once. It also asks for the
// top banner, 2 s after the main menu is in.
//
// The banner request comes after the launch scene is gone, so the gate's
// object has to outlive that change: scene data binds KeepAcrossScenes into
// OnAcceptPolicy, and the gate removes its object once the banner is asked for.

#include <string>
#include <vector>

#include "frontend/Notice.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/ui.hpp"

namespace sw::game {

class PolicyManager : public sw::Behaviour {
    SW_COMPONENT(PolicyManager)
  public:
    sw::Ref<sw::SceneObject> PolicyPanel;
    // The policy page; empty takes the game's privacy-policy link setting.
    std::string url;
    sw::ActionList OnAcceptPolicy;
    // Entries 0 and 1 are shown once the policy is typed out.
    std::vector<sw::Ref<sw::SceneObject>> buttons;
    sw::Ref<sw::Text> text1;
    sw::Ref<sw::Text> PrivacyText;
    // Optional: shows the policy's address when no browser opens it.
    sw::Ref<Notice> linkNotice;

    void awake() override;
    void late_update() override;

    void ShowPolicy();
    void AcceptOurPrivacyPolicy();
    void VisitWebsite();
    // Yes on the privacy screen's quit question.
    void Quit();
    // Lets the gate's object live on into the main menu until the banner is
    // asked for.
    void KeepAcrossScenes();

    static void describe(sw::TypeBuilder<PolicyManager>& t);

  private:
    sw::Routine TextTyper(std::string msg);
    sw::Routine LoadScene();
};

}  // namespace sw::game
