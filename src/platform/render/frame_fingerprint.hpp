#pragma once
// What one frame shows, boiled down to a number, so the window can leave a
// frame undrawn when nothing on screen changed. Two frames with the same
// fingerprint draw the same picture: each part reads what its renderer
// reads (keep them in step when a renderer reads something new). No GL here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace sw {

class World;
struct RenderList;

// A 64-bit running hash of whatever is added to it, in order.
class Fingerprint {
  public:
    void add_bytes(const void* data, std::size_t size);
    template <class T>
    requires std::is_trivially_copyable_v<T>
    void add(const T& value) { add_bytes(&value, sizeof value); }
    void add(std::string_view text) {
        add(text.size());
        add_bytes(text.data(), text.size());
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0x9e3779b97f4a7c15ull;
};

// The 3D pass: meshes of `list` (collect_render_list of `world`), cameras,
// light, environment and sky, lines and particles.
std::uint64_t scene_fingerprint(const World& world, const RenderList& list);

struct UiFingerprint {
    std::uint64_t value = 0;
    // An opaque plain image covers the whole screen: nothing drawn before it
    // (the 3D pass, the canvases under it) can be seen.
    bool covers_screen = false;
};
// Every canvas item the UI renderer draws, on a screen of screen()'s size.
UiFingerprint ui_fingerprint(const World& world);

// Things that move only for the look (a turning drum, a worker pacing) show
// a new pose when this number changes: game time cut into slots of 1/fps
// seconds. Every such animation at one rate changes in the same frames, so
// together they are drawn at that rate. None for fps 0 or less (or not
// finite): such an animation is shown every frame.
std::optional<std::int64_t> animation_slot(double game_time, float fps);

}  // namespace sw
