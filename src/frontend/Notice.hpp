#pragma once
// A short message that shows itself for a few seconds and hides again: why a
// level is locked, what was bought, what a video paid. Showing it again
// starts its time over.

#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/core/routine.hpp"
#include "platform/data/registry.hpp"
#include "platform/ui/widgets.hpp"

namespace sw::game {

class Notice : public sw::Behaviour {
    SW_COMPONENT(Notice)
  public:
    sw::Ref<sw::Text> text;
    float seconds = 2.0f;  // game time

    void Show(std::string message);

    static void describe(sw::TypeBuilder<Notice>& t);

  private:
    sw::Routine hide_later();
};

// Shows `message` on `notice` when the screen has one.
void show_notice(const sw::Ref<Notice>& notice, std::string message);

// Opens a web link. When no browser takes it (no opener on this device, or
// the opener failed) `notice` shows the address instead, so the player can
// still get there.
void open_link(const std::string& url, const sw::Ref<Notice>& notice);
// The links whose opener failed after open_link returned; call once a frame.
void show_failed_links(const sw::Ref<Notice>& notice);
// "No browser could open the link. Visit:" and the address on a line below.
std::string link_notice_text(const std::string& url);

}  // namespace sw::game
