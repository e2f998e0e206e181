/*
 * Two small demo components: one turns its object steadily, the other counts presses, shows the
 * count on a label and logs a line some time after it starts. Their describe methods give fields
 * and operations the names they are known by.
 */
#include "app/demo.hpp"

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace sw::app {

void DemoSpinner::update() {
    // Scaled by the frame's time, so the turn per second does not depend on the frame rate.
    transform().rotate(glm::vec3(0, 1, 0), speed * time().delta_time());
}

void DemoSpinner::describe(TypeBuilder<DemoSpinner>& t) {
    t.field("speed", &DemoSpinner::speed);
}

void DemoCounter::start() {
    // Shows the starting count at once, as it may be set through its field.
    show();
    start_routine(Ready(), "Ready");
}

Routine DemoCounter::Ready() {
    // Suspends only this routine; the frames go on meanwhile.
    co_await wait_seconds(readyAfter);
    log::info("demo: ready");
}

void DemoCounter::Press() {
    ++count;
    show();
}

void DemoCounter::TogglePanel() {
    panel->set_active(!panel->active_self());
}

void DemoCounter::Say(std::string message) {
    log::info("demo: " + message);
}

void DemoCounter::show() {
    label->set_text("Presses: " + std::to_string(count));
}

void DemoCounter::describe(TypeBuilder<DemoCounter>& t) {
    t.field("label", &DemoCounter::label)
        .field("panel", &DemoCounter::panel)
        .field("count", &DemoCounter::count)
        .field("readyAfter", &DemoCounter::readyAfter)
        .op("Press", &DemoCounter::Press)
        .op("TogglePanel", &DemoCounter::TogglePanel)
        .op("Say", &DemoCounter::Say);
}

void register_demo_types(TypeRegistry& registry) {
    registry.add<DemoSpinner>();
    registry.add<DemoCounter>();
}

}  // namespace sw::app
