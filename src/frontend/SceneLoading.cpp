/*
 * Runs a background scene load as a routine that refreshes the panel once per frame.
 */
#include "frontend/SceneLoading.hpp"

#include "platform/core/world.hpp"

namespace sw::game {

std::string loading_percentage_text(float progress) {
    float percent = progress * 100.0f;
    // The cast drops the fraction, so 0.999 reads "99%".
    return std::to_string(static_cast<int>(percent)) + "%";
}

sw::Routine load_scene_with_panel(int scene, Ref<SceneObject> panel, Ref<Image> bar,
                                  Ref<Text> text) {
    panel->set_active(true);
    auto load = World::current()->load_scene_async(scene);
    // A load that is already done skips the loop, leaving text and bar untouched.
    while (!load->done()) {
        text->set_text(loading_percentage_text(load->progress()));
        if (Image* b = bar.get()) b->set_fill_amount(load->progress());
        co_await sw::next_frame();
    }
}

}  // namespace sw::game
