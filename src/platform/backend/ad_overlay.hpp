#pragma once
// Draws the ad service's house adverts (platform/services/ads.hpp) with GL
// over everything else, and keeps pointer input from the game while a
// full-screen advert is up.
//
// The overlay keeps its own small draw list of rounded rects, flat quads and
// text (its own text atlas) instead of building adverts from UI objects: no
// scene object exists for them, so game code cannot find, move or save them,
// and the event system never sees their taps.
//
// While an interstitial or a video is up, pointer downs and moves anywhere go
// to the overlay (the close button) and never reach the game; pointer ups go
// on to the input layer so fingers held before the advert are let go (the UI
// forgot its presses when the advert came up, so no button fires). Escape
// (or the back key) presses the close button when it works. The top banner
// takes the taps that land on it.
//
// An interstitial shows one of the store's machines; its button, once the
// advert can be closed, closes it and asks for the store on that machine
// (AdService::press_advert_button). A video closed before its end leaves
// the service's notice up for a moment, drawn over everything.

#include <cstdint>
#include <memory>

#include "platform/services/ads.hpp"
#include "platform/ui/screen.hpp"

union SDL_Event;

namespace sw {

// Where an advert's parts go on a screen of width x height pixels (the UI's
// pixels, top-left origin). Empty rects for parts not shown.
struct AdLayout {
    float scale = 1;     // of the 1280x720 design
    PixelRect backdrop;  // the whole screen, for full-screen adverts
    PixelRect card;      // interstitial card / video frame
    PixelRect art;       // the machine drawing
    PixelRect close;     // the close button
    PixelRect bar;       // video progress bar
    PixelRect banner;    // the top banner strip
    PixelRect button;    // interstitial: to the store on the machine shown
    PixelRect notice;    // the service's notice, when there is one
};
AdLayout ad_layout(const AdView& view, bool banner, float width, float height,
                   const PixelRect& safe_area, bool notice = false);

// The store index of the machine the interstitial up now shows (it changes
// from one interstitial to the next).
int advert_machine();

class AdOverlay {
  public:
    AdOverlay();
    ~AdOverlay();  // GL objects go when a context is still current
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    // The GL context must be current. On success the ad service is switched
    // to visible adverts; on failure (logged) adverts stay scripted, so none
    // waits for a player who cannot see it.
    bool init();
    // Draws the banner and the advert up now over the framebuffer of
    // width x height pixels (the UI's pixels scaled to it). Leaves depth
    // test, culling, scissor and blending as it found them.
    void draw(int width, int height);
    int draw_calls() const { return draw_calls_; }
    // What draw() would show now (see render/frame_fingerprint.hpp).
    std::uint64_t fingerprint() const;

    // True when the event was taken and must not reach the game.
    bool handle_event(const SDL_Event& e);
    // The same for a pointer already in UI pixels (phase 0 down, 1 move,
    // 2 up; pointer ids as the input layer's).
    bool pointer(int id, float x, float y, int phase);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int draw_calls_ = 0;
    int pressing_ = -1;  // the pointer holding the close button or the advert's button
    bool pressing_button_ = false;
    bool was_up_ = false;
};

}  // namespace sw
