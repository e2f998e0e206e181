/*
 * Runs the game in an SDL window with an OpenGL context. Window::open() builds the parts in order:
 * video, sound, window and context, renderers, controllers. After attach(), each frame() reads
 * events, runs the world, whose render hook calls back into draw(), then takes a due screenshot,
 * swaps and paces. draw() hashes what the frame would show and calls paint() only when that
 * differs from what was last presented or a redraw is due. The flag drew_ carries that choice to
 * the swap, the statistics and the pacing.
 */
#include "platform/backend/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/backend/ad_overlay.hpp"
#include "platform/backend/app_events.hpp"
#include "platform/backend/gl_util.hpp"
#include "platform/backend/png.hpp"
#include "platform/backend/renderer3d.hpp"
#include "platform/backend/sdl_audio.hpp"
#include "platform/backend/sdl_input.hpp"
#include "platform/backend/ui_renderer.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/render/frame_fingerprint.hpp"
#include "platform/render/scene_render.hpp"
#include "platform/ui/screen.hpp"

namespace sw {

namespace {

using Clock = std::chrono::steady_clock;

// Set during static initialisation, as close to the start of the process as
// the program itself can see.
const Clock::time_point g_start = Clock::now();

constexpr int kDefaultRefreshHz = 60;
// A stall does not become one huge step: after a 0.25 s hitch the world advances by 0.1 s. A fixed
// step passed to frame() is not clamped.
constexpr double kMaxFrameDt = 0.1;
// Swaps this many times in a row returning before the display's refresh are
// worth a log line: the driver's vsync does not wait.
constexpr int kEarlySwapsToLog = 30;

struct ContextKind {
    int profile, major, minor;
    const char* name;
};
// Tried from top to bottom, so desktop GL is asked for only after the ES attempt has failed.
constexpr ContextKind kContexts[] = {
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "OpenGL ES 3.0"},
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "OpenGL 3.3 core"},
};

}  // namespace

double ms_since_start() {
    return std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
}

// Owns what must be torn down in a set order. open() can drop it half built: handles start null
// and `video` is set only after SDL's video started, so the destructor undoes just the steps that
// succeeded.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Renderer3D> renderer;
    std::unique_ptr<UiRenderer> ui;
    std::unique_ptr<AdOverlay> ads;
    RenderList list;  // of the frame being looked at
    bool video = false;

    ~Impl() {
        // GL objects go while their context is still current.
        ads.reset();
        ui.reset();
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Window> Window::open(const WindowSettings& settings, std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start video (") + SDL_GetError() + ")";
        return nullptr;
    }
    impl->video = true;
    // With no display SDL settles for its invisible drivers; a player would
    // see nothing, so only take them when asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        error = "no display (SDL found only its " + driver +
                " video driver; set SDL_VIDEODRIVER=" + driver + " to draw there anyway)";
        return nullptr;
    }

    // Sound first: its clips load on a thread while the GL context starts.
    sdl_audio::open();

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    // This mode keeps the desktop's resolution, so the size in the settings need not be the size
    // drawn; resized() asks for the real one.
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A window larger than the desktop is fitted to it, keeping its shape.
    // The offscreen driver has no real desktop to fit.
    int width = settings.width, height = settings.height;
    float fit = 1.0f;
    SDL_Rect desk;
    if (driver != "offscreen" && !settings.fullscreen &&
        SDL_GetDisplayUsableBounds(0, &desk) == 0 && desk.w > 0 && desk.h > 0 &&
        (width > desk.w || height > desk.h)) {
        // The smaller ratio wins, so both sides fit. A 1280x720 window on a 960x700 desktop has
        // ratios 0.75 and about 0.97, and becomes 960x540. The floor of 1 keeps a very thin window
        // from being truncated to zero.
        fit = std::min(static_cast<float>(desk.w) / static_cast<float>(width),
                       static_cast<float>(desk.h) / static_cast<float>(height));
        width = std::max(1, static_cast<int>(static_cast<float>(width) * fit));
        height = std::max(1, static_cast<int>(static_cast<float>(height) * fit));
        log::info("window: " + std::to_string(settings.width) + "x" +
                  std::to_string(settings.height) + " is larger than the desktop (" +
                  std::to_string(desk.w) + "x" + std::to_string(desk.h) + "); fitted to " +
                  std::to_string(width) + "x" + std::to_string(height));
    }
    std::string tried;
    // Stays null until an attempt passes every check; impl then already holds that attempt's
    // window and context.
    const ContextKind* made = nullptr;
    for (const ContextKind& kind : kContexts) {
        // SDL keeps these attributes between windows and reads them when it creates one, so each
        // attempt starts from the defaults and sets its own before SDL_CreateWindow.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        // A window per attempt: the kind of context can decide its visual.
        impl->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!impl->window) {
            tried += std::string(tried.empty() ? "" : "; ") + "window: " + SDL_GetError();
            continue;
        }
        impl->context = SDL_GL_CreateContext(impl->window);
        if (impl->context && SDL_GL_MakeCurrent(impl->window, impl->context) == 0) {
            // A driver may hand out another kind or version than was asked for, so the minimum
            // follows the context that came. Versions are major times ten plus minor: a desktop
            // context reporting 32 is refused as 3.2 even if ES was requested.
            int version = gl::version();
            bool es = !gl::desktop();
            if (version >= (es ? 30 : 33)) {
                made = &kind;
                break;
            }
            tried += std::string(tried.empty() ? "" : "; ") + kind.name + ": got version " +
                     std::to_string(version / 10) + "." + std::to_string(version % 10);
        } else {
            tried += std::string(tried.empty() ? "" : "; ") + kind.name + ": " + SDL_GetError();
        }
        // The context goes before its window. Both are then nulled, so the next attempt starts
        // empty and Impl's destructor does not free them a second time.
        if (impl->context) SDL_GL_DeleteContext(impl->context);
        impl->context = nullptr;
        SDL_DestroyWindow(impl->window);
        impl->window = nullptr;
    }
    if (!made) {
        error = "no usable OpenGL context (" + tried + ")";
        // No Window exists yet whose destructor would close the sound, so it is closed here. The
        // earlier failures return before sound is opened.
        sdl_audio::close();
        return nullptr;
    }

    // From here on the Window owns everything, and an early exit would clean up through its
    // destructor. Plain `new` is used because the constructor is private and std::make_unique
    // could not call it.
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    Impl& i = *w->impl_;
    // Nothing presents an offscreen frame, so nothing would wait for its
    // drawing either: wait here, so frame times say what drawing costs.
    w->finish_frames_ = driver == "offscreen";
    // Zero means SDL accepted the interval. That is no proof that swaps really wait, which is why
    // pace() also watches for early ones.
    w->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    if (!w->vsync_) SDL_GL_SetSwapInterval(0);
    // Offscreen there is no display: its modes say 0 Hz or nothing.
    SDL_DisplayMode mode;
    int hz = SDL_GetWindowDisplayMode(i.window, &mode) == 0 ? mode.refresh_rate : 0;
    if (hz <= 0 || driver == "offscreen") hz = kDefaultRefreshHz;
    w->pacer_ = FramePacer(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz)));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    w->gl_version_ =
        std::string(version ? version : "?") + " (" + (renderer ? renderer : "?") + ")";

    // Kept even when init() fails, unlike the UI and advert objects: paint() calls the renderer
    // without a null check, while a null `ui` or `ads` simply means that layer is skipped.
    i.renderer = std::make_unique<Renderer3D>();
    if (!i.renderer->init())
        log::error("window: the 3D renderer did not start; the scene is not drawn");
    i.ui = std::make_unique<UiRenderer>();
    if (!i.ui->init()) {
        log::error("window: the UI renderer did not start; the UI is not drawn");
        i.ui.reset();
    }
    i.ads = std::make_unique<AdOverlay>();
    if (!i.ads->init()) i.ads.reset();
    w->resized();
    // The safe area was given for the size asked for.
    if (fit < 1.0f) screen().scale_safe_area(fit);
    log::info("window: " + std::to_string(w->width_) + "x" + std::to_string(w->height_) + ", " +
              SDL_GetCurrentVideoDriver() + ", " + w->gl_version_ + ", " + std::to_string(hz) +
              " Hz, vsync " + (w->vsync_ ? "on" : "off (frames paced by sleeping)"));

    sdl_input::open_game_controllers();
    return w;
}

// Controllers close first, while SDL is still running, and SDL_Quit comes last because the other
// steps still call into SDL.
Window::~Window() {
    sdl_input::close();
    impl_.reset();
    // After the window: releasing a failed sound device can take 0.1 s.
    sdl_audio::close();
    SDL_Quit();
}

// The hook captures this window and world_ points at the world, with no ownership either way, so
// both must stay alive while the world's frames run.
void Window::attach(World& world) {
    world_ = &world;
    world.render_hook = [this] { draw(); };
}

void Window::set_pacing(bool on) {
    pacing_ = on;
    // Unpaced runs (scripts, benchmarks) should not wait for the display either.
    if (!on) SDL_GL_SetSwapInterval(0);
}

// Brings the stored size, the screen model and the GL viewport into step; they have to change
// together. Sizes are kept at 1 or more, so a window reporting zero still gives a valid viewport
// and picture buffer.
void Window::resized() {
    SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
    width_ = std::max(width_, 1);
    height_ = std::max(height_, 1);
    screen().set_size(width_, height_);
    glViewport(0, 0, width_, height_);
}

void Window::toggle_fullscreen() {
    bool full = SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(impl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log::warning(std::string("window: cannot change fullscreen (") + SDL_GetError() + ")");
    // Called directly rather than left to the size event, so the new size already holds for the
    // rest of this frame.
    resized();
}

// Offers each event first to the app state, then to the window, then to the advert, and last to
// the input layer. As the window's turn comes before the advert's, a full-screen advert cannot
// hold back a quit or a resize.
void Window::handle_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (auto app = sdl_app_events::translate(e)) report_app_event(app->event, app->why);
        switch (e.type) {
            case SDL_QUIT:
                close_requested_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized();
                // The window system may have lost the picture.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    redraw_ = true;
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F11) {
                    // A held key sends repeats; without this check the window would flip back and
                    // forth until F11 was let go.
                    if (!e.key.repeat) toggle_fullscreen();
                    continue;  // the game never sees F11
                }
                break;
            default:
                break;
        }
        // A full-screen advert keeps pointers from the game.
        if (impl_->ads && impl_->ads->handle_event(e)) continue;
        sdl_input::handle_event(e);
    }
}

void Window::inject(AppEvent event) {
    sdl_app_events::events_for(event, SDL_GetWindowID(impl_->window), [&](const SDL_Event& e) {
        // SDL_PushEvent wants a pointer it may write through, and the event given here is const.
        SDL_Event copy = e;
        if (SDL_PushEvent(&copy) < 0)
            log::warning(std::string("window: cannot queue ") + std::string(app_event_name(event)) +
                         " (" + SDL_GetError() + ")");
    });
}

// Also prepares the drawing: when the UI does not cover the screen it fills impl_->list, which
// paint() then renders. Call it just before paint() and pass its flag on. world_ must be set.
std::uint64_t Window::fingerprint(bool& ui_covers_screen) {
    UiFingerprint ui = ui_fingerprint(*world_);
    // Without a UI renderer nothing covers the 3D pass.
    ui_covers_screen = ui.covers_screen && impl_->ui;
    Fingerprint f;
    f.add(ui.value);
    f.add(ui_covers_screen);
    // A covered scene is left out of the hash, so movement behind a full-screen menu causes no
    // redraw and costs no list building.
    if (!ui_covers_screen) {
        collect_render_list(*world_, impl_->list);
        f.add(scene_fingerprint(*world_, impl_->list));
    }
    if (impl_->ads) f.add(impl_->ads->fingerprint());
    f.add(width_);
    f.add(height_);
    return f.value();
}

// Called from the world's render stage. A frame is skipped only if the window kept its picture,
// drawing every frame is off and the hash matches the last one drawn. The first frame gets through
// because redraw_ starts true, whatever the hash.
void Window::draw() {
    drew_ = false;
    if (!world_) return;
    bool covered = false;
    const std::uint64_t seen = fingerprint(covered);
    if (!redraw_ && !draw_every_frame_ && seen == presented_) return;
    paint(covered);
    drew_ = true;
    redraw_ = false;
    presented_ = seen;
}

// Paints back to front: scene, UI, adverts. The counters restart here, so painting twice in one
// frame, as a screenshot does, does not count the work double.
void Window::paint(bool ui_covers_screen) {
    last_draw_calls_ = last_triangles_ = last_meshes_ = 0;
    if (!ui_covers_screen) {
        impl_->renderer->render(*world_, impl_->list, width_, height_);
        last_draw_calls_ = impl_->renderer->draw_calls();
        last_triangles_ = impl_->renderer->triangles();
        last_meshes_ = impl_->renderer->instances();
    }
    if (impl_->ui) {
        impl_->ui->draw(*world_, width_, height_);
        last_draw_calls_ += impl_->ui->draw_calls();
        last_triangles_ += impl_->ui->triangles();
    }
    if (impl_->ads) {
        impl_->ads->draw(width_, height_);
        last_draw_calls_ += impl_->ads->draw_calls();
    }
}

void Window::frame(double fixed_dt) {
    auto start = Clock::now();
    double dt = 1.0 / 60.0;
    // The first frame has no predecessor and takes 1/60 s. Later ones are held between 0.1 ms and
    // kMaxFrameDt, so the measured step is never zero.
    if (last_frame_ != Clock::time_point{})
        dt = std::clamp(std::chrono::duration<double>(start - last_frame_).count(), 1e-4,
                        kMaxFrameDt);
    last_frame_ = start;
    if (fixed_dt > 0) dt = fixed_dt;

    handle_events();
    apply_reported_insets(screen());
    last_draw_calls_ = last_triangles_ = last_meshes_ = 0;
    // The render stage sets this again only if it reaches draw(); a value left from the last frame
    // would swap a buffer nobody painted.
    drew_ = false;
    if (world_) world_->run_frame(dt);

    // Must come before the swap, because the picture is read from the back buffer, whose content
    // is undefined afterwards.
    if (shot_after_ >= 0 && world_ && world_->time().real_time >= shot_after_) {
        // Disarmed before the attempt, so a failure is logged once and not retried every frame.
        shot_after_ = -1;
        std::string why;
        if (screenshot(shot_file_, why))
            log::info("screenshot " + shot_file_);
        else
            log::error("screenshot " + why);
    }
    if (drew_) {
        SDL_GL_SwapWindow(impl_->window);
        if (finish_frames_) glFinish();
        ++drawn_frames_;
    }

    // Taken before pace(), which keeps the sleep out of the busy time.
    auto done = Clock::now();
    frame_ms_.add(std::chrono::duration<float, std::milli>(done - start).count());
    // Only drawn frames add to the sums, matching stats(), which divides them by drawn_frames_.
    if (drew_) {
        draw_call_sum_ += last_draw_calls_;
        triangle_sum_ += last_triangles_;
        mesh_sum_ += last_meshes_;
    }
    if (frame_ms_.count() == 1) {
        char line[64];
        std::snprintf(line, sizeof line, "window: first frame after %.0f ms", ms_since_start());
        log::info(line);
    }

    if (pacing_) pace(start);
}

void Window::pace(Clock::time_point frame_start) {
    const auto now = Clock::now();
    const auto next = pacer_.next_start(frame_start, now, drew_, vsync_);
    // Compared for equality, so a count climbing past 30 logs once and not on every later frame.
    // Frames without a swap are left out.
    if (pacer_.early_swaps() == kEarlySwapsToLog && drew_)
        log::info("window: the swap does not wait for the display; pacing by sleeping");
    if (next > now) std::this_thread::sleep_until(next);
}

void Window::wait_for_gpu() {
    glFinish();
}

std::vector<CutText> Window::cut_texts() const {
    return impl_->ui ? impl_->ui->cut_texts() : std::vector<CutText>{};
}

bool Window::screenshot(const std::string& file, std::string& error) {
    if (!world_) {
        error = file + ": nothing to draw";
        return false;
    }
    // Always drawn: the picture on screen may be older than the state.
    bool covered = false;
    // Called for its side effects, the render list and the covered flag; the hash is dropped.
    // Since presented_ and drew_ stay as they were, a screenshot neither causes a swap nor hides a
    // later change.
    fingerprint(covered);
    paint(covered);
    png::Image image;
    image.width = width_;
    image.height = height_;
    image.channels = 3;
    // Read as RGBA because ES guarantees that format for reading back; alpha is dropped below. The
    // cast comes first so the product is computed in size_t. At 1280x720 this is 3,686,400 bytes,
    // and the RGB copy 2,764,800.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (!gl::check("screenshot")) {
        error = file + ": cannot read the picture back";
        return false;
    }
    // GL rows run from the bottom; PNG rows from the top.
    image.pixels.resize(static_cast<std::size_t>(width_) * height_ * 3);
    for (int y = 0; y < height_; ++y) {
        // With a height of 720, output row 0 comes from GL row 719 and output row 719 from GL row
        // 0.
        const std::uint8_t* src = &rgba[static_cast<std::size_t>(height_ - 1 - y) * width_ * 4];
        std::uint8_t* dst = &image.pixels[static_cast<std::size_t>(y) * width_ * 3];
        for (int x = 0; x < width_; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    std::error_code ec;
    auto parent = std::filesystem::path(file).parent_path();
    // The error code overload does not throw for a folder that cannot be made; the write that
    // follows then reports the failure. A bare file name has no parent to create.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return png::write_file(file, image, error);
}

void Window::screenshot_after(double seconds, std::string file) {
    // Zero or more arms the shot, and a second call replaces one still waiting.
    shot_after_ = seconds;
    shot_file_ = std::move(file);
}

FrameStats Window::stats() const {
    FrameStats s;
    s.frames = frame_ms_.count();
    s.drawn = drawn_frames_;
    if (s.frames == 0) return s;
    s.median_ms = frame_ms_.percentile(0.5);
    s.p99_ms = frame_ms_.percentile(0.99);
    // Frames may have run without any being drawn; dividing by at least 1 then gives averages of
    // 0.
    const double drawn = static_cast<double>(std::max(s.drawn, 1L));
    s.draw_calls = static_cast<double>(draw_call_sum_) / drawn;
    s.triangles = static_cast<double>(triangle_sum_) / drawn;
    s.meshes = static_cast<double>(mesh_sum_) / drawn;
    return s;
}

}  // namespace sw
