#pragma once
// The window backend: an SDL2 window with an OpenGL ES 3.0 context (desktop
// GL 3.3 core when ES is not there), the frame loop around World::run_frame,
// the 3D and UI renderers, sound output, screenshots and frame statistics.
//
// Nothing here is fatal: without a display, or when no context can be made,
// open() says why and returns null, and the program runs headless instead.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/frame_pacer.hpp"
#include "platform/core/app_state.hpp"
#include "platform/core/frame_times.hpp"
#include "platform/ui/text_layout.hpp"

namespace sw {

class World;

struct WindowSettings {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string title = "Sitework";
};

struct FrameStats {
    long frames = 0;
    long drawn = 0;  // frames drawn and presented; the others changed nothing
    // Busy time of a frame: events, the world's frame, drawing and the swap
    // (with vsync the swap includes waiting for the display; offscreen, the
    // wait for the drawing to finish), without the sleep that paces frames
    // when vsync is not there. Over the last FrameTimes::kKept frames.
    double median_ms = 0, p99_ms = 0;
    // Averages over the frames drawn: draw calls and triangles of the 3D
    // scene and the UI together, meshes drawn (after culling to the view).
    double draw_calls = 0, triangles = 0, meshes = 0;
};

class Window {
  public:
    // Opens the window, the GL context, the renderers, game controllers and
    // sound (sound failing is a log line, not a failure). Null with `error`
    // set when there is no display or no usable GL context.
    static std::unique_ptr<Window> open(const WindowSettings& settings, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws `world` in its render stage from now on.
    void attach(World& world);

    // One whole frame: window events (to the input layer), world.run_frame
    // with the measured real frame time (clamped to 0.1 s) or `fixed_dt`
    // when positive, drawing, and the swap. A frame that would show what the
    // window already shows is neither drawn nor presented. Paced to the
    // display's refresh (sleeping when the swap did not wait for it, or
    // nothing was presented) unless pacing is off.
    void frame(double fixed_dt = 0);
    // Blocks until the GPU has finished everything drawn so far (benchmarks:
    // without a display to show it, nothing else waits for the drawing).
    void wait_for_gpu();
    void set_pacing(bool on);
    // Draw every frame, changed or not (benchmarks of drawing).
    void set_draw_every_frame(bool on) { draw_every_frame_ = on; }

    // Queues the SDL events a window or phone sends for `event` (scripts):
    // the next frame reads them as it reads real ones.
    void inject(AppEvent event);

    // The window was closed (or the program asked to quit).
    bool close_requested() const { return close_requested_; }

    // Draws the world as it is now and writes the picture to a PNG file.
    bool screenshot(const std::string& file, std::string& error);
    // The texts that did not fit their rect in the last drawn frame.
    std::vector<CutText> cut_texts() const;
    // Takes a screenshot at the end of the first frame at or after `seconds`
    // of the world's unscaled time.
    void screenshot_after(double seconds, std::string file);

    void toggle_fullscreen();
    int width() const { return width_; }
    int height() const { return height_; }
    // "OpenGL ES 3.0 Mesa ..." and so on, for the log.
    const std::string& gl_version() const { return gl_version_; }

    FrameStats stats() const;

  private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);

    void handle_events();
    // The render stage: draws unless the frame would show what is on screen.
    void draw();
    // Draws the world as it is now; the 3D pass only when the UI does not
    // cover it.
    void paint(bool ui_covers_screen);
    // What the frame would show (see render/frame_fingerprint.hpp).
    std::uint64_t fingerprint(bool& ui_covers_screen);
    void pace(std::chrono::steady_clock::time_point frame_start);
    void resized();

    std::unique_ptr<Impl> impl_;
    World* world_ = nullptr;
    int width_ = 0, height_ = 0;
    bool close_requested_ = false;
    bool pacing_ = true;
    bool vsync_ = false;
    bool finish_frames_ = false;
    bool draw_every_frame_ = false;
    bool drew_ = false;            // this frame was drawn, so it is presented
    bool redraw_ = true;           // the window lost its picture (exposed, resized)
    std::uint64_t presented_ = 0;  // fingerprint of what the window shows
    long drawn_frames_ = 0;
    std::string gl_version_;
    std::chrono::steady_clock::time_point last_frame_{};
    FramePacer pacer_{std::chrono::microseconds(16667)};
    FrameTimes frame_ms_;  // the last ones only: nothing grows with frames
    long long draw_call_sum_ = 0, triangle_sum_ = 0, mesh_sum_ = 0;
    int last_draw_calls_ = 0, last_triangles_ = 0, last_meshes_ = 0;
    double shot_after_ = -1;
    std::string shot_file_;
};

// Milliseconds since the program started (static start-up, before main).
double ms_since_start();

}  // namespace sw
