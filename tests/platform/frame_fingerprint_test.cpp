// What a frame shows as a number: every change that shows on screen changes
// it, changes that do not show leave it, so the window draws exactly the
// frames that differ.
#include "platform/render/frame_fingerprint.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"

namespace {

using glm::vec2;
using glm::vec3;
using sw::PixelRect;

// A small scene with one of each thing drawn: a camera, light, sky, a mesh,
// a line, a particle emitter, and a canvas with a backdrop, a button, a
// label and a hidden popup; below it a canvas drawn first.
struct Scene {
    // Each case builds its own Scene, so nothing one case alters in a world reaches the next. The
    // UI types are registered before the first add_registered call further down, which works on
    // registered types.
    Scene() {
        sw::register_ui_types(sw::types());
        // The screen and the active sky are globals, not part of the world, so a new scene puts
        // both back first; otherwise a size left by an earlier test would change every number
        // taken here.
        sw::screen().reset();  // 1280x720
        sw::set_active_sky(nullptr);

        auto& cam = w.create_object("Camera");
        cam.transform().set_local_position({0, 2, -10});
        camera = cam.add_component<sw::Camera>();
        light = w.create_object("Sun").add_component<sw::DirectionalLight>();
        auto& env_object = w.create_object("Environment");
        env = env_object.add_component<sw::Environment>();
        env->sky = env_object.add_component<sw::SkyMaterial>();
        mesh = w.create_object("Box").add_component<sw::MeshRenderer>();
        line = w.create_object("Cable").add_component<sw::LineRenderer>();
        line->set_positions({0, 0, 0}, {0, 5, 0});
        sparks = w.create_object("Sparks").add_component<sw::ParticleSystem>();
        hidden_mesh = w.create_object("Stored").add_component<sw::MeshRenderer>();
        // Switched off before the first frame, so this mesh is never part of the starting picture.
        // One test turns it on and expects a new number; another alters it while hidden and
        // expects the old one.
        hidden_mesh->object().set_active(false);

        auto& under = w.create_object("Under");
        // The negative order puts this canvas beneath the UI canvas, which keeps its default. Its
        // image lies within the area of the backdrop, so whether it counts depends on the backdrop
        // hiding the whole screen.
        sw::add_registered<sw::Canvas>(under)->sort_order = -1;
        under_image = sw::add_registered<sw::Image>(box(under, "Hint", {0, 0, 100, 100}));
        auto& ui = w.create_object("UI");
        sw::add_registered<sw::Canvas>(ui);
        backdrop = sw::add_registered<sw::Image>(box(ui, "Backdrop", {0, 0, 400, 300}));
        auto& play = box(ui, "Play", {100, 100, 200, 80});
        // The image and the button sit on one object, and the label is its child. Moving or hiding
        // that object therefore affects the label too, and greying the button changes how this
        // image is drawn.
        face = sw::add_registered<sw::Image>(play);
        face->sprite = "rounded";
        button = sw::add_registered<sw::Button>(play);
        label = sw::add_registered<sw::Text>(box(play, "Label", {0, 0, 200, 80}));
        label->set_text("PLAY");
        popup = &box(ui, "Popup", {0, 0, 300, 200});
        popup_text = sw::add_registered<sw::Text>(*popup);
        popup_text->set_text("Quit?");
        popup->set_active(false);
        // Creation is finished and one frame run before any number is taken, so a later difference
        // comes from the change under test and not from the scene starting up.
        w.flush_creation();
        w.run_frame(1.0 / 60.0);
    }
    // This body runs before the members are destroyed, so the global sky is cleared while the
    // world and its sky component still exist, and no pointer to a dead sky is left behind.
    ~Scene() {
        sw::set_active_sky(nullptr);
        sw::screen().reset();
    }

    // Makes a child whose rectangle is given directly in offsets and sizes from the parent's
    // corner: {100, 100, 200, 80} spans 100 to 300 across and 100 to 180 along the other axis. The
    // world owns the object; callers only keep a reference.
    sw::SceneObject& box(sw::SceneObject& parent, const std::string& name, PixelRect r) {
        auto& o = w.create_object(name, &parent);
        auto* rt = sw::add_registered<sw::RectTransform>(o);
        // With both anchors on the same point the parent's size adds nothing, so size_delta is the
        // size itself. A zero pivot makes anchored_position the place of the box's own corner.
        rt->anchor_min = rt->anchor_max = rt->pivot = vec2(0.0f);
        rt->anchored_position = {r.x, r.y};
        rt->size_delta = {r.w, r.h};
        return o;
    }
    // Matches the size that the screen has after a reset. The backdrop already starts at offset
    // zero, so only its size has to grow.
    void backdrop_fills_the_screen() {
        backdrop->object().get_component<sw::RectTransform>()->size_delta = {1280, 720};
    }
    // The whole frame, as the window puts it together.
    std::uint64_t fingerprint() {
        // Collected again on every call, so a change made just before is seen without running a
        // frame.
        sw::collect_render_list(w, list);
        sw::Fingerprint f;
        f.add(sw::scene_fingerprint(w, list));
        // Only the value goes in; the covers_screen flag is left out and tested separately. Scene
        // and UI are always added in the same order, which keeps the results of two calls
        // comparable.
        f.add(sw::ui_fingerprint(w).value);
        return f.value();
    }

    // Owns every object and component that the pointers below refer to, so they are valid only as
    // long as this Scene. They stay usable for hidden or disabled components too.
    sw::World w;
    sw::RenderList list;
    sw::Camera* camera = nullptr;
    sw::DirectionalLight* light = nullptr;
    sw::Environment* env = nullptr;
    sw::MeshRenderer* mesh = nullptr;
    sw::MeshRenderer* hidden_mesh = nullptr;
    sw::LineRenderer* line = nullptr;
    sw::ParticleSystem* sparks = nullptr;
    sw::Image* under_image = nullptr;
    sw::Image* backdrop = nullptr;
    sw::Image* face = nullptr;
    sw::Button* button = nullptr;
    sw::Text* label = nullptr;
    sw::SceneObject* popup = nullptr;
    sw::Text* popup_text = nullptr;
};

// One row of a test table: the text names the row when an expectation fails, and the function
// alters a newly built Scene.
struct Change {
    const char* what;
    std::function<void(Scene&)> apply;
};

TEST(FrameFingerprint, StaysTheSameWhileNothingChanges) {
    Scene s;
    const std::uint64_t first = s.fingerprint();
    EXPECT_EQ(s.fingerprint(), first);
    // Ten frames pass a sixth of a second of world time, so a clock or frame counter mixed into
    // the number would fail here.
    for (int i = 0; i < 10; ++i) s.w.run_frame(1.0 / 60.0);
    EXPECT_EQ(s.fingerprint(), first) << "frames that move nothing";
}

TEST(FrameFingerprint, EveryChangeThatShowsChangesIt) {
    const std::vector<Change> changes = {
        {"mesh moved",
         [](Scene& s) {
             // A hundredth of a unit is enough to count: positions must not be rounded coarsely
             // before they are added.
             s.mesh->transform().set_local_position({0, 0.01f, 0});
         }},
        {"mesh turned",
         [](Scene& s) {
             s.mesh->transform().set_local_euler_angles({0, 1, 0});
         }},
        {"mesh scaled",
         [](Scene& s) {
             s.mesh->transform().set_local_scale({2, 1, 1});
         }},
        {"mesh colour",
         [](Scene& s) {
             s.mesh->color = {1, 0, 0, 1};
         }},
        {"mesh shape", [](Scene& s) { s.mesh->shape = sw::MeshShape::sphere; }},
        {"mesh texture", [](Scene& s) { s.mesh->texture = sw::MeshTexture::checker; }},
        {"texture scale", [](Scene& s) { s.mesh->texture_scale = 0.5f; }},
        {"mesh hidden", [](Scene& s) { s.mesh->object().set_active(false); }},
        {"mesh disabled", [](Scene& s) { s.mesh->set_enabled(false); }},
        {"mesh shown", [](Scene& s) { s.hidden_mesh->object().set_active(true); }},
        {"camera moved",
         [](Scene& s) {
             s.camera->transform().set_local_position({0, 2, -9});
         }},
        {"field of view", [](Scene& s) { s.camera->field_of_view = 50; }},
        {"camera clear", [](Scene& s) { s.camera->clear = sw::CameraClear::color; }},
        {"clear colour",
         [](Scene& s) {
             s.camera->clear_color = {1, 0, 0, 1};
         }},
        {"viewport",
         [](Scene& s) {
             s.camera->viewport_size = {0.5f, 1};
         }},
        {"light turned",
         [](Scene& s) {
             s.light->transform().set_local_euler_angles({40, 0, 0});
         }},
        {"light intensity", [](Scene& s) { s.light->intensity = 0.5f; }},
        {"fog", [](Scene& s) { s.env->fog_end = 100; }},
        {"ambient",
         [](Scene& s) {
             s.env->ambient = {0, 0, 0, 1};
         }},
        {"sky colour",
         [](Scene& s) {
             s.env->sky->top = {0, 0, 0, 1};
         }},
        {"line end",
         [](Scene& s) {
             s.line->end = {0, 4, 0};
         }},
        {"line width", [](Scene& s) { s.line->width = 0.2f; }},
        {"particles out",
         [](Scene& s) {
             // Starting the emitter is followed by a frame, so that there are particles to draw
             // when the number is taken.
             s.sparks->play();
             s.w.run_frame(1.0 / 60.0);
         }},
        {"backdrop colour",
         [](Scene& s) {
             s.backdrop->color = {0, 0, 0, 1};
         }},
        {"backdrop sprite", [](Scene& s) { s.backdrop->sprite = "panel"; }},
        {"backdrop fill",
         [](Scene& s) {
             // Both settings are needed: a fill method with the amount left alone still draws the
             // whole image, as the covering test further down relies on.
             s.backdrop->fill_method = sw::FillMethod::horizontal;
             s.backdrop->set_fill_amount(0.5f);
         }},
        {"widget moved",
         [](Scene& s) {
             s.face->object().get_component<sw::RectTransform>()->anchored_position = {110, 100};
         }},
        {"widget hidden", [](Scene& s) { s.face->object().set_active(false); }},
        {"image disabled", [](Scene& s) { s.face->set_enabled(false); }},
        {"button greyed", [](Scene& s) { s.button->set_interactable(false); }},
        {"text", [](Scene& s) { s.label->set_text("PLAY!"); }},
        {"text colour",
         [](Scene& s) {
             s.label->color = {1, 0, 0, 1};
         }},
        {"font size", [](Scene& s) { s.label->font_size = 30; }},
        {"alignment", [](Scene& s) { s.label->alignment = sw::TextAlign::center; }},
        {"popup shown", [](Scene& s) { s.popup->set_active(true); }},
        {"canvas below",
         [](Scene& s) {
             // Counts here because the backdrop is only 400 by 300. The same change is expected to
             // leave the number alone once the backdrop fills the screen.
             s.under_image->color = {1, 0, 0, 1};
         }},
        {"screen size", [](Scene&) { sw::screen().set_size(1920, 1080); }},
    };
    for (const Change& change : changes) {
        // A new scene per row also resets the screen size, which one of the rows changes globally.
        Scene s;
        const std::uint64_t before = s.fingerprint();
        change.apply(s);
        EXPECT_NE(s.fingerprint(), before) << change.what;
    }
}

TEST(FrameFingerprint, ChangesThatDoNotShowLeaveIt) {
    const std::vector<Change> changes = {
        {"hidden mesh moved",
         [](Scene& s) {
             s.hidden_mesh->transform().set_local_position({5, 0, 0});
         }},
        {"hidden mesh colour",
         [](Scene& s) {
             s.hidden_mesh->color = {1, 0, 0, 1};
         }},
        {"hidden text", [](Scene& s) { s.popup_text->set_text("Really quit?"); }},
        {"a button's actions", [](Scene& s) { s.button->on_click.add([] {}); }},
        {"object renamed", [](Scene& s) { s.mesh->object().set_name("Crate"); }},
        {"emitter stopped", [](Scene& s) { s.sparks->stop(); }},
        {"the same text again", [](Scene& s) { s.label->set_text("PLAY"); }},
        {"hidden and shown again",
         [](Scene& s) {
             // Both switches happen between two frames, so the object ends as it began; the number
             // must depend on the final state and not on how often it was toggled.
             s.face->object().set_active(false);
             s.face->object().set_active(true);
         }},
    };
    for (const Change& change : changes) {
        Scene s;
        const std::uint64_t before = s.fingerprint();
        change.apply(s);
        // Unlike the test above, a frame runs before comparing, so effects that only appear on the
        // next update would be caught as well.
        s.w.run_frame(1.0 / 60.0);
        EXPECT_EQ(s.fingerprint(), before) << change.what;
    }
}

TEST(FrameFingerprint, WhatAnOpaqueFullScreenImageCoversDoesNotCount) {
    Scene s;
    s.backdrop_fills_the_screen();
    // An assertion that stops the test: if the backdrop did not cover the screen, the comparisons
    // below would prove nothing.
    ASSERT_TRUE(sw::ui_fingerprint(s.w).covers_screen);
    const std::uint64_t before = sw::ui_fingerprint(s.w).value;
    s.under_image->color = {1, 0, 0, 1};  // a canvas drawn before it
    EXPECT_EQ(sw::ui_fingerprint(s.w).value, before);
    // The second half guards against a number that ignores everything once the screen is covered.
    // The label belongs to the same canvas as the backdrop but comes after it, so it must still
    // count.
    s.label->set_text("GO");  // drawn over it
    EXPECT_NE(sw::ui_fingerprint(s.w).value, before);
}

TEST(FrameFingerprint, OnlyAnOpaquePlainImageOverTheWholeScreenCoversIt) {
    const std::vector<Change> not_covering = {
        {"smaller than the screen",
         [](Scene& s) {
             // One pixel short in height is enough to let something beneath show through.
             s.backdrop->object().get_component<sw::RectTransform>()->size_delta = {1280, 719};
         }},
        {"see-through", [](Scene& s) { s.backdrop->color.a = 0.9f; }},
        {"rounded", [](Scene& s) { s.backdrop->sprite = "panel"; }},
        {"an icon", [](Scene& s) { s.backdrop->sprite = "coin"; }},
        {"part filled",
         [](Scene& s) {
             // Even 99 percent filled leaves a gap, so nearly full must not be treated as full.
             s.backdrop->fill_method = sw::FillMethod::radial360;
             s.backdrop->set_fill_amount(0.99f);
         }},
        {"disabled", [](Scene& s) { s.backdrop->set_enabled(false); }},
        {"greyed button",
         [](Scene& s) {
             // The backdrop's own colour stays opaque here; the greyed button on the same object
             // is what stops it from counting as a cover.
             sw::add_registered<sw::Button>(s.backdrop->object())->set_interactable(false);
         }},
    };
    for (const Change& change : not_covering) {
        Scene s;
        // Enlarged before the change is applied, because the first row sets the size itself and
        // would otherwise be overwritten.
        s.backdrop_fills_the_screen();
        change.apply(s);
        EXPECT_FALSE(sw::ui_fingerprint(s.w).covers_screen) << change.what;
    }
    Scene s;
    s.backdrop_fills_the_screen();
    // The counterpart of the part filled row: the method differs but the amount is untouched, so
    // it is the amount and not the method that decides.
    s.backdrop->fill_method = sw::FillMethod::horizontal;  // filled all the way
    EXPECT_TRUE(sw::ui_fingerprint(s.w).covers_screen);
}

TEST(Fingerprint, TellsApartWhatHashesOfConcatenationsMix) {
    // Adds each piece with its own call, so the checks below show whether the borders between
    // calls are part of the result.
    auto of = [](std::initializer_list<std::string_view> parts) {
        sw::Fingerprint f;
        for (auto p : parts) f.add(p);
        return f.value();
    };
    // Joined together, both sides read "abc"; only the place of the split tells them apart.
    EXPECT_NE(of({"ab", "c"}), of({"a", "bc"}));
    EXPECT_NE(of({"ab"}), of({"ab", ""}));
    // The length is given explicitly because a view built from the bare literal would end at the
    // zero byte and equal "ab", leaving nothing to compare.
    EXPECT_NE(of({std::string_view("ab\0", 3)}), of({"ab"}));
    EXPECT_EQ(of({"Play", "Store"}), of({"Play", "Store"}));
    sw::Fingerprint a, b;
    a.add(0.0f);
    b.add(1.0f);
    EXPECT_NE(a.value(), b.value());
}

}  // namespace
