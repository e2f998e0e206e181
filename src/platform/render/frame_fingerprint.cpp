/*
 * Turns the 3D scene and the UI into two separate 64-bit hashes, and cuts game time into numbered
 * slots. Both hashes feed each value through add_bytes, which folds it in word by word with mix,
 * so the order of the adds is part of the result. Nothing is remembered here between calls: a
 * caller has to keep the earlier values to compare with.
 */
#include "platform/render/frame_fingerprint.hpp"

#include <cmath>
#include <cstring>

#include "platform/core/world.hpp"
#include "platform/render/effects.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/ui/ui.hpp"

namespace sw {

namespace {

constexpr std::uint64_t kMultiplier = 0x9fb21c651e98df25ull;

// Both multipliers are odd, so each step can be undone modulo 2^64: from one h, two different
// words never give the same result, and two different h stay different under the same word. An
// even multiplier would lose bits.
std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h ^= word * kMultiplier;
    h = (h << 29) | (h >> 35);
    return h * 0x100000001b3ull;
}

void add_color(Fingerprint& f, const Color& c) {
    f.add(c.r);
    f.add(c.g);
    f.add(c.b);
    f.add(c.a);
}

void add_rect(Fingerprint& f, const PixelRect& r) {
    f.add(r.x);
    f.add(r.y);
    f.add(r.w);
    f.add(r.h);
}

// Instances are hashed as whole arrays: no padding may hide in them.
static_assert(sizeof(MeshInstance) == sizeof(glm::mat4) + sizeof(glm::vec4) + 2 * sizeof(float));

}  // namespace

// Values count by their bits: 0.0 and -0.0 hash differently though they compare equal.
void Fingerprint::add_bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t word;
    for (; size >= sizeof word; size -= sizeof word, p += sizeof word) {
        std::memcpy(&word, p, sizeof word);
        hash_ = mix(hash_, word);
    }
    // Here size is what is left, 0 to 7. A 12-byte vec3 gives one full word and a tail of 4; 16
    // bytes give two words and an empty tail, which is still mixed in.
    word = 0;
    std::memcpy(&word, p, size);
    // The length tells "ab" from "ab\0".
    hash_ = mix(hash_, word ^ (static_cast<std::uint64_t>(size) << 56));
}

std::uint64_t scene_fingerprint(const World& world, const RenderList& list) {
    Fingerprint f;
    for (const MeshBatch& b : list.batches) {
        // The batch's place in the fixed array stands for its shape, texture and flags. Empty
        // batches add their count too, so an instance moving to another batch changes the hash.
        f.add(b.instances.size());
        if (!b.instances.empty())
            f.add_bytes(b.instances.data(), b.instances.size() * sizeof(MeshInstance));
    }
    f.add(list.cameras.size());
    // Camera depth is not added, since the list is already in draw order.
    for (const Camera* c : list.cameras) {
        f.add(c->view());
        f.add(c->field_of_view);
        f.add(c->near_plane);
        f.add(c->far_plane);
        f.add(c->clear);
        add_color(f, c->clear_color);
        f.add(c->viewport_position);
        f.add(c->viewport_size);
    }
    f.add(list.light != nullptr);
    if (const DirectionalLight* l = list.light) {
        add_color(f, l->color);
        f.add(l->intensity);
        f.add(l->ambient);
        f.add(l->direction());
    }
    f.add(list.environment != nullptr);
    if (const Environment* e = list.environment) {
        f.add(e->fog);
        f.add(e->fog_from_sky);
        add_color(f, e->fog_color);
        f.add(e->fog_start);
        f.add(e->fog_end);
        add_color(f, e->ambient);
        add_color(f, e->ambient_ground);
    }
    // Asked of the world rather than read from the Environment, because game code may have picked
    // another sky.
    const SkyMaterial& sky = active_sky(world);
    add_color(f, sky.top);
    add_color(f, sky.horizon);
    add_color(f, sky.bottom);
    add_color(f, sky.sun_color);
    f.add(sky.sun_intensity);
    add_color(f, sky.ambient);
    visit_line_renderers(world, [&](const LineRenderer& line) {
        f.add(line.start_point());
        f.add(line.end_point());
        f.add(line.drawn_width());
        add_color(f, line.color);
    });
    visit_particle_systems(world, [&](const ParticleSystem& system) {
        // An idle system adds a steady 0, so it does not make frames differ.
        f.add(system.particles().size());
        for (const ParticleSystem::Particle& p : system.particles()) {
            f.add(p.position);
            f.add(p.size);
            add_color(f, p.color);
        }
    });
    return f.value();
}

UiFingerprint ui_fingerprint(const World& world) {
    UiFingerprint out;
    Fingerprint f;
    const PixelRect whole = screen().rect();
    visit_ui(world, [&](const UiItem& item) {
        if (!item.object) return;
        const SceneObject& o = *item.object;
        const auto* img = o.get_component<Image>();
        const auto* text = o.get_component<Text>();
        // A disabled component counts as absent, so changes to it leave the hash alone.
        if (img && !img->enabled()) img = nullptr;
        if (text && !text->enabled()) text = nullptr;
        if (!img && !text) return;
        const auto* button = o.get_component<Button>();
        if (button && !button->enabled()) button = nullptr;

        // What lies under an opaque plain image that fills the screen is
        // never seen: start again from it.
        const bool cover = img && img->sprite.empty() && !item.clip && img->color.a >= 1.0f &&
                           (img->fill_method == FillMethod::none || img->fill_amount() >= 1.0f) &&
                           (!button || button->interactable) && item.rect.x <= whole.x &&
                           item.rect.y <= whole.y && item.rect.right() >= whole.right() &&
                           item.rect.bottom() >= whole.bottom();
        // This relies on items arriving back to front. The covering image itself is hashed below,
        // and a later one starts over again.
        if (cover) {
            f = Fingerprint{};
            out.covers_screen = true;
        }
        add_rect(f, item.rect);
        f.add(item.scale);
        f.add(item.clip.has_value());
        if (item.clip) add_rect(f, *item.clip);
        if (img) {
            add_color(f, img->color);
            f.add(std::string_view(img->sprite));
            f.add(img->fill_method);
            f.add(img->fill_amount());
            f.add(img->fill_origin());
            f.add(img->fill_clockwise);
            f.add(img->preserve_aspect);
        }
        if (button) {
            f.add(button->interactable);
            f.add(button->pressed());
        }
        if (text) {
            f.add(std::string_view(text->text()));
            add_color(f, text->color);
            f.add(text->font_size);
            f.add(text->alignment);
        }
    });
    // Added after the visit, because a covering image resets f and would drop it.
    f.add(screen().width());
    f.add(screen().height());
    out.value = f.value();
    return out;
}

// At 30 fps, time 0.05 gives 1.5 and so slot 1. Floor also keeps slots even below zero: -0.01 s
// falls in slot -1, where a plain cast would give 0.
std::optional<std::int64_t> animation_slot(double game_time, float fps) {
    if (!std::isfinite(fps) || fps <= 0.0f || !std::isfinite(game_time)) return std::nullopt;
    // A little slack: frames of 1/60 s meet 30 slots a second every second
    // frame, whatever the last bits of the sum of their times.
    return static_cast<std::int64_t>(std::floor(game_time * static_cast<double>(fps) + 1e-3));
}

}  // namespace sw
