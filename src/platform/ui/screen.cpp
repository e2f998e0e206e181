/*
 * Keeps the screen's pixel size and works out the regions inside it: safe area, banner strip and
 * content area. Only the size, the raw safe area and the banner flag are stored; the regions are
 * derived on request, so a resize shows in the next call. Display insets take another path:
 * report_display_insets parks them behind a mutex, and apply_reported_insets later turns them into
 * a safe area.
 */
#include "platform/ui/screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/log.hpp"

namespace sw {

PixelRect PixelRect::intersect(const PixelRect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(right(), o.right()), y1 = std::min(bottom(), o.bottom());
    // Disjoint rects give a negative span, held at 0: x0 = 100 and x1 = 50 make w 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

PixelRect Screen::rect() const {
    return {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
}

void Screen::set_size(int width, int height) {
    if (width < 1 || height < 1) {
        log::warning("screen: size " + std::to_string(width) + "x" + std::to_string(height) +
                     " refused, keeping " + std::to_string(width_) + "x" + std::to_string(height_));
        return;
    }
    width_ = width;
    height_ = height;
}

PixelRect Screen::safe_area() const {
    if (!safe_area_set_) return rect();
    PixelRect r = safe_area_.intersect(rect());
    // After a resize the stored area can lie wholly off screen; the full screen then stands in for
    // it.
    return r.empty() ? rect() : r;
}

void Screen::set_safe_area(PixelRect area) {
    // An infinite width still overlaps the screen, so the overlap test alone would let it in.
    bool finite = std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.w) &&
                  std::isfinite(area.h);
    if (!finite || area.intersect(rect()).empty()) {
        log::warning("screen: safe area " + std::to_string(area.x) + "," + std::to_string(area.y) +
                     "," + std::to_string(area.w) + "," + std::to_string(area.h) +
                     " refused, it does not overlap the screen");
        return;
    }
    safe_area_ = area;
    safe_area_set_ = true;
}

namespace {
std::mutex g_insets_mutex;
std::optional<std::array<int, 4>> g_reported_insets;
}  // namespace

void report_display_insets(int left, int top, int right, int bottom) {
    std::lock_guard lock(g_insets_mutex);
    g_reported_insets = std::array<int, 4>{left, top, right, bottom};
}

bool apply_reported_insets(Screen& s) {
    std::optional<std::array<int, 4>> insets;
    {
        std::lock_guard lock(g_insets_mutex);
        // Takes the report and leaves nullopt behind, so it is applied once; the lock is released
        // before the screen is touched.
        insets.swap(g_reported_insets);
    }
    if (!insets) return false;
    auto [left, top, right, bottom] = *insets;
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        s.clear_safe_area();
        return true;
    }
    s.set_safe_area({static_cast<float>(left), static_cast<float>(top),
                     static_cast<float>(s.width() - left - right),
                     static_cast<float>(s.height() - top - bottom)});
    return true;
}

void Screen::scale_safe_area(float k) {
    // Written as !(k > 0) so that NaN is turned away along with zero and negatives.
    if (!safe_area_set_ || !(k > 0)) return;
    safe_area_ = {safe_area_.x * k, safe_area_.y * k, safe_area_.w * k, safe_area_.h * k};
}

namespace {

std::pair<glm::vec2, glm::vec2> anchors_of(const PixelRect& a, int width, int height) {
    glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
    return {glm::vec2(a.x, a.y) / size, glm::vec2(a.right(), a.bottom()) / size};
}

}  // namespace

std::pair<glm::vec2, glm::vec2> Screen::safe_area_anchors() const {
    return anchors_of(safe_area(), width_, height_);
}

PixelRect banner_strip(float width, float height, const PixelRect& safe_area) {
    // The tighter side decides: 1920x1080 gives 1.5 and a strip of 96 pixels. Capping the strip at
    // half the safe area leaves the content at least the other half.
    const float scale = std::max(0.1f, std::min(width / 1280.0f, height / 720.0f));
    return {safe_area.x, safe_area.y, safe_area.w, std::min(64.0f * scale, safe_area.h * 0.5f)};
}

PixelRect Screen::banner_strip() const {
    if (!banner_shown_) return {};
    return banner_place();
}

PixelRect Screen::banner_place() const {
    return sw::banner_strip(static_cast<float>(width_), static_cast<float>(height_), safe_area());
}

PixelRect Screen::content_area(bool reserve_banner) const {
    PixelRect area = safe_area();
    const float strip = reserve_banner ? banner_place().h : banner_strip().h;
    area.y += strip;
    area.h -= strip;
    return area;
}

std::pair<glm::vec2, glm::vec2> Screen::content_area_anchors() const {
    return anchors_of(content_area(), width_, height_);
}

// Insets still waiting to be applied live outside Screen, so they survive a reset.
void Screen::reset() {
    *this = Screen();
}

Screen& screen() {
    static Screen s;
    return s;
}

}  // namespace sw
