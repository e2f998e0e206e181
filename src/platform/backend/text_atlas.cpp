/*
 * Draws lines of text into shared pages of coverage values and tells the caller which pixels to
 * copy to its textures. load_fonts must find a font first; fit and lay_out then choose a size and
 * line breaks by measuring with it, and find_or_add or find_or_add_line draws a line once and
 * returns its place on the pages. New pixels wait in uploads_ until take_uploads hands them over.
 * When the pages are full, the one unused for longest is emptied, so returned entries hold only
 * until their page is evicted; before_evict announces that.
 */
#include "platform/backend/text_atlas.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/core/log.hpp"
#include "platform/services/data_folders.hpp"
#include "platform/ui/text_layout.hpp"

namespace sw {

namespace {

// Open fonts are kept per face and size; past this many, the one unused for longest is closed.
constexpr std::size_t kMaxOpenFonts = 12;
constexpr std::size_t kMaxFits = 1024;

// Indexed by the FontFace value; files_ uses the same order, so 1 - face is always the other face.
const char* const kFontFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

// The order is the priority: load_fonts takes the first usable file for each face, so a folder
// named in SW_FONT_DIR wins over the system's.
std::vector<std::string> font_dirs() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("SW_FONT_DIR"); env && *env) dirs.emplace_back(env);
    // Debian's fonts-dejavu-core, then places other systems use.
    dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
    dirs.emplace_back("/usr/local/share/fonts/truetype/dejavu");
    dirs.emplace_back("/usr/share/fonts/dejavu");
    dirs.emplace_back("/usr/share/fonts/TTF");
    // Phones have no such folders: the package carries the fonts in its assets.
    dirs.emplace_back("fonts");
    return dirs;
}

}  // namespace

// One font file's bytes, shared between atlases. SDL_RWFromConstMem reads the bytes in place, so a
// FontFile must outlive every TTF_Font opened from it.
struct TextAtlas::FontFile {
    std::string path;
    std::string data;
    // Why the font library cannot open it; empty for a usable font. A broken
    // file is shared like a good one, so it is parsed and reported once.
    std::string broken;

    // The file as every atlas shares it: read when no atlas holds it. Null
    // when it cannot be read.
    static std::shared_ptr<const FontFile> shared(const std::string& path) {
        static std::map<std::string, std::weak_ptr<const FontFile>> cache;
        // The cache holds weak pointers, so the bytes go away with the last atlas using them and
        // are read again on the next request. The lookup itself adds an entry for a new path,
        // which is why an unreadable file is erased again below.
        if (auto held = cache[path].lock()) return held;
        auto file = std::make_shared<FontFile>();
        file->path = path;
        auto bytes = read_asset(path);
        if (!bytes || bytes->empty()) {
            cache.erase(path);
            return nullptr;
        }
        file->data = std::move(*bytes);
        // A damaged file reads whole but does not parse: try it once here
        // rather than at every use.
        SDL_RWops* rw = SDL_RWFromConstMem(file->data.data(), static_cast<int>(file->data.size()));
        // The 1 hands rw over to the font library, which closes it whether or not the font opens.
        // The library must already be started here, as load_fonts sees to.
        if (TTF_Font* probe = rw ? TTF_OpenFontRW(rw, 1, 16) : nullptr) {
            TTF_CloseFont(probe);
        } else {
            file->broken = TTF_GetError();
            file->data.clear();
            log::error("ui: " + path + " is not a font that opens (" + file->broken +
                       "); it is not used");
        }
        cache[path] = file;
        return file;
    }
};

// An open font under the face that was asked for, which may have been opened from the other face's
// file when its own is missing.
struct TextAtlas::OpenFont {
    FontFace face;
    int size;
    TTF_Font* font;
};

// Mixes text, size and face so that one text in several sizes or faces spreads over the buckets.
// Equal hashes are harmless, since the map still compares the keys.
std::size_t TextAtlas::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    return h ^ (static_cast<std::size_t>(k.size) * 0x9E3779B97F4A7C15ull) ^
           static_cast<std::size_t>(k.face);
}

// Builds on KeyHash and shifts the box's numbers to different bits, so that swapping, say, width
// and height gives another hash.
std::size_t TextAtlas::FitKeyHash::operator()(const FitKey& k) const {
    return KeyHash()(k.key) ^ (static_cast<std::size_t>(k.max_width) << 20) ^
           (static_cast<std::size_t>(k.max_height) << 36) ^
           (static_cast<std::size_t>(k.min_size) << 48) ^ static_cast<std::size_t>(k.wrap);
}

TextAtlas::TextAtlas() : TextAtlas(Options{}) {}

// The lower limits keep later code working: a page of at least 16 leaves pieces at least 14 wide,
// so the cutting loop in find_or_add_line always moves on, and with one page place has something
// to fill or evict.
TextAtlas::TextAtlas(Options options) : options_(options) {
    options_.page_size = std::max(options_.page_size, 16);
    options_.max_pages = std::max(options_.max_pages, 1);
}

// Fonts are closed while the library still runs and while files_ still holds the bytes they read.
// TTF_Init counts its calls, so each atlas that started it quits once.
TextAtlas::~TextAtlas() {
    for (auto& f : open_) TTF_CloseFont(f.font);
    open_.clear();
    if (ttf_started_) TTF_Quit();
}

bool TextAtlas::load_fonts() {
    return load_fonts(font_dirs());
}

// Can be called again: the library is started once and only faces still without a file are
// searched for. One usable face is enough for true, since it stands in for the other.
bool TextAtlas::load_fonts(const std::vector<std::string>& dirs) {
    if (!ttf_started_) {
        if (TTF_Init() != 0) {
            log::error(std::string("ui: the font library does not start (") + TTF_GetError() +
                       "); text is not drawn");
            return false;
        }
        ttf_started_ = true;
    }
    for (int face = 0; face < 2; ++face) {
        if (files_[face]) continue;
        for (const auto& dir : dirs) {
            auto file = FontFile::shared(dir + "/" + kFontFiles[face]);
            if (file && file->broken.empty()) {
                files_[face] = std::move(file);
                break;
            }
            // Held so another atlas shares the verdict instead of reporting it again.
            if (file) unusable_.push_back(std::move(file));
        }
    }
    if (!files_[0] && !files_[1]) {
        std::string where;
        for (const auto& d : dirs) where += (where.empty() ? "" : ", ") + d;
        log::error(std::string("ui: fonts ") + kFontFiles[0] + " and " + kFontFiles[1] +
                   (unusable_.empty() ? " not found" : " not found or damaged") + " (looked in " +
                   where + "); text is not drawn");
        return false;
    }
    // At least one face was found by now, so the other one's path can be read without a check.
    for (int face = 0; face < 2; ++face) {
        if (files_[face]) continue;
        log::warning(std::string("ui: font ") + kFontFiles[face] + " not found; using " +
                     files_[1 - face]->path + " instead");
    }
    return true;
}

bool TextAtlas::has_fonts() const {
    return files_[0] || files_[1];
}

// Gives the file really used for the face, which is the other face's when its own is missing, and
// an empty string without fonts.
std::string TextAtlas::font_path(FontFace face) const {
    const auto& own = files_[static_cast<int>(face)];
    const auto& other = files_[1 - static_cast<int>(face)];
    return own ? own->path : other ? other->path : std::string();
}

// Atlases that share a file give the same pointer here, and so do both faces when one stands in
// for the other.
const void* TextAtlas::font_data(FontFace face) const {
    const auto& own = files_[static_cast<int>(face)];
    const auto& other = files_[1 - static_cast<int>(face)];
    return own ? own->data.data() : other ? other->data.data() : nullptr;
}

// Returns a TTF_Font*, or null without a usable file. A later call for another size may close the
// font, so callers fetch it each time and do not keep it. open_ runs from the latest used to the
// longest unused; a hit is moved to the front.
void* TextAtlas::font(FontFace face, int pixel_size) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->face != face || it->size != pixel_size) continue;
        open_.splice(open_.begin(), open_, it);
        return it->font;
    }
    const FontFile* file = files_[static_cast<int>(face)].get();
    if (!file) file = files_[1 - static_cast<int>(face)].get();
    if (!file) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(file->data.data(), static_cast<int>(file->data.size()));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixel_size) : nullptr;
    if (!f) {
        // Reported once: the file is dropped, and the face falls back to the
        // other one or draws nothing.
        log::error("ui: " + file->path + " does not open at " + std::to_string(pixel_size) +
                   " px: " + TTF_GetError() + "; it is not used");
        // The dropped file moves to unusable_ and is not freed, because other sizes opened from it
        // still read its bytes. Cached fits go too, as they were measured with it. The retry ends
        // because each failure empties at least one of the two slots, and with both empty font
        // returns null.
        for (auto& held : files_)
            if (held.get() == file) unusable_.push_back(std::exchange(held, nullptr));
        fits_.clear();
        return font(face, pixel_size);
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    open_.push_front({face, pixel_size, f});
    // The new font is at the front, so the one closed here is never the one about to be returned.
    if (open_.size() > kMaxOpenFonts) {
        TTF_CloseFont(open_.back().font);
        open_.pop_back();
    }
    return f;
}

// The text is copied because SDL_ttf needs a terminating zero, which a string_view does not
// promise. No font, empty text and a failed measurement all give 0.
int TextAtlas::measure(FontFace face, int pixel_size, std::string_view text) {
    auto* f = static_cast<TTF_Font*>(font(face, pixel_size));
    if (!f || text.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, std::string(text).c_str(), &w, &h) != 0) return 0;
    return w;
}

int TextAtlas::line_height(FontFace face, int pixel_size) {
    auto* f = static_cast<TTF_Font*>(font(face, pixel_size));
    return f ? TTF_FontHeight(f) : pixel_size;
}

// The advance from one line to the next, which the font may set differently from line_height.
// Without a font both fall back to the pixel size.
int TextAtlas::line_skip(FontFace face, int pixel_size) {
    auto* f = static_cast<TTF_Font*>(font(face, pixel_size));
    return f ? TTF_FontLineSkip(f) : pixel_size;
}

TextAtlas::Fitted TextAtlas::fit(FontFace face, int pixel_size, std::string_view text,
                                 int max_width) {
    // Lines no wider than a page, so each is one entry.
    max_width = std::min(max_width, options_.page_size - 2);
    const int size = std::max(pixel_size, 1);
    // Rounded up, so the smallest size never falls below the allowed share of the wanted one.
    const int smallest =
        std::max(1, static_cast<int>(std::ceil(size * text_layout::kDefaultMinScale)));
    // The -1 stands for no height limit, and false keeps the text from wrapping.
    return fitted({{face, size, std::string(text)}, max_width, -1, smallest, false});
}

TextAtlas::Fitted TextAtlas::lay_out(FontFace face, int pixel_size, int min_pixel_size,
                                     std::string_view text, int box_width, int box_height,
                                     bool wrap) {
    const int size = std::max(pixel_size, 1);
    // A negative height becomes 0 so that it is not taken for the "no limit" mark of fit. The
    // smallest size is kept within 1 and the wanted size: asking for at least 40 at size 20 gives
    // 20. The width may exceed a page; find_or_add_line cuts such lines.
    return fitted({{face, size, std::string(text)},
                   box_width,
                   std::max(box_height, 0),
                   std::clamp(min_pixel_size, 1, size),
                   wrap});
}

TextAtlas::Fitted TextAtlas::fitted(FitKey key) {
    if (auto it = fits_.find(key); it != fits_.end()) return it->second;
    Fitted out;
    out.pixel_size = key.key.size;
    // Without fonts the text is only split at its own line breaks, with widths of 0. This result
    // is not cached, so the same text is laid out properly once fonts are loaded.
    if (!has_fonts()) {
        for (auto& line : text_layout::break_lines(key.key.text, 0, nullptr, false).lines)
            out.lines.push_back({std::move(line), 0});
        return out;
    }
    const FontFace face = key.key.face;
    text_layout::Metrics metrics{
        [&](int size, std::string_view s) { return measure(face, size, s); },
        [&](int size) { return line_height(face, size); },
        [&](int size) { return line_skip(face, size); }};
    text_layout::Box box{key.key.size, key.min_size, key.max_width,
                         key.max_height < 0 ? INT_MAX : key.max_height, key.wrap};
    text_layout::Layout laid = text_layout::lay_out(key.key.text, box, metrics);
    out.pixel_size = laid.pixel_size;
    out.cut = laid.cut;
    for (auto& line : laid.lines) out.lines.push_back({std::move(line.text), line.width});
    // A full cache is emptied whole. Callers get copies, so nothing they hold is affected.
    if (fits_.size() >= kMaxFits) fits_.clear();
    fits_.emplace(std::move(key), out);
    return out;
}

std::optional<TextAtlas::Entry> TextAtlas::find_or_add(FontFace face, int pixel_size,
                                                       std::string_view text) {
    if (text.empty() || pixel_size < 1) return std::nullopt;
    // A line wider than a page stays out of the atlas here: a caller of this
    // draws one quad a line.
    if (!entries_.contains(Key{face, pixel_size, std::string(text)}) &&
        measure(face, pixel_size, text) + 2 > options_.page_size)
        return std::nullopt;
    // Asks for exactly one piece, as a cached line may have been cut into several. With pages of
    // 1024, text up to 1022 wide passes the check above, as 2 pixels go to the border.
    auto pieces = find_or_add_line(face, pixel_size, text);
    if (pieces.size() != 1) return std::nullopt;
    return pieces.front();
}

// Returns the line's pieces from left to right, drawing it on first use. An empty result means
// there is nothing to draw or no room for it.
std::vector<TextAtlas::Entry> TextAtlas::find_or_add_line(FontFace face, int pixel_size,
                                                          std::string_view text) {
    if (text.empty() || pixel_size < 1) return {};
    Key key{face, pixel_size, std::string(text)};
    if (auto it = entries_.find(key); it != entries_.end()) {
        // Every page the line touches is marked as used, or a page holding just one of its pieces
        // could be evicted as the oldest.
        for (const Entry& e : it->second) pages_[e.page].last_used = ++clock_;
        return it->second;
    }
    auto* f = static_cast<TTF_Font*>(font(face, pixel_size));
    if (!f) return {};
    // Drawn in white because only the alpha channel is kept.
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, key.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return {};
    // Coverage of the whole line, then cut into pieces a page wide at most.
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(std::max(s->w, 0)) *
                                    std::max(s->h, 0));
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const SDL_PixelFormat* fmt = s->format;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint32 px = 0;
            // Copied byte by byte since a pixel need not be aligned for a 32-bit read. Rows are
            // found through pitch, which can be larger than the width in bytes.
            std::copy_n(row + x * fmt->BytesPerPixel, std::min<int>(fmt->BytesPerPixel, 4),
                        reinterpret_cast<std::uint8_t*>(&px));
            alpha[static_cast<std::size_t>(y) * s->w + x] =
                static_cast<std::uint8_t>((px & fmt->Amask) >> fmt->Ashift);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    const int width = s->w, height = s->h;
    SDL_FreeSurface(s);
    if (width <= 0 || height <= 0) return {};

    const int widest = options_.page_size - 2;
    std::vector<Entry> pieces;
    std::vector<int> pages;
    std::vector<Upload> ups;
    for (int x0 = 0; x0 < width; x0 += widest) {
        const int w = std::min(widest, width - x0);
        // Passing pages keeps a later piece from evicting the page of an earlier one. Uploads and
        // the entry are recorded only after the loop, so a line is either known whole or not at
        // all.
        auto entry = place(w, height, pages);
        if (!entry) {
            if (!warned_large_) {
                warned_large_ = true;
                log::warning("ui: text of " + std::to_string(width) + "x" + std::to_string(height) +
                             " px does not fit the text pages; not drawn");
            }
            return {};
        }
        pages_[entry->page].last_used = ++clock_;
        pages.push_back(entry->page);
        pieces.push_back(*entry);
        // The upload covers the piece and the border pixel on each side, so it starts one pixel
        // before the entry.
        Upload up{entry->page, entry->x - 1, entry->y - 1, w + 2, height + 2, {}};
        up.pixels.assign(static_cast<std::size_t>(up.width) * up.height, 0);
        // The columns either side come from the neighbouring pieces (clear at
        // the line's ends).
        const int from = std::max(x0 - 1, 0), to = std::min(x0 + w + 1, width);
        // For the first piece from is 0 and lands in column 1, leaving column 0 clear. For one at
        // x0 = 1022 from is 1021 and lands in column 0. Writing at y + 1 leaves the top and bottom
        // rows clear.
        for (int y = 0; y < height; ++y)
            std::copy(alpha.begin() + static_cast<std::ptrdiff_t>(y) * width + from,
                      alpha.begin() + static_cast<std::ptrdiff_t>(y) * width + to,
                      up.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * up.width +
                          (from - (x0 - 1)));
        ups.push_back(std::move(up));
    }
    for (auto& up : ups) uploads_.push_back(std::move(up));
    // Pieces can share a page; sorting first lets unique drop the repeats, so each page lists the
    // key once.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (int page : pages) pages_[page].keys.push_back(key);
    entries_.emplace(std::move(key), pieces);
    ++rasterized_;
    return pieces;
}

// Empties the queue, so each upload is handed over once, in the order the lines were drawn.
std::vector<TextAtlas::Upload> TextAtlas::take_uploads() {
    std::vector<Upload> out;
    out.swap(uploads_);
    return out;
}

// Width and height include the border, while out describes the text inside it. The first shelf
// that suits is used, otherwise a new one is opened below the last. A height of 20 accepts shelves
// of 20 to 32. The caller must check that the width fits a page, as a new shelf does not.
bool TextAtlas::place_in(int index, int width, int height, Entry& out) {
    Page& page = pages_[index];
    const int size = options_.page_size;
    for (auto& shelf : page.shelves) {
        // Shelves keep to one text size; a shorter line may use a slightly
        // taller shelf.
        if (shelf.height < height || shelf.height > height + height / 2 + 2) continue;
        if (shelf.x + width > size) continue;
        out = {index, shelf.x + 1, shelf.y + 1, width - 2, height - 2};
        shelf.x += width;
        return true;
    }
    if (page.next_y + height > size) return false;
    page.shelves.push_back({page.next_y, height, width});
    out = {index, 1, page.next_y + 1, width - 2, height - 2};
    page.next_y += height;
    return true;
}

// Tries the existing pages, then a new one, and evicts only at max_pages. Pages in keep are passed
// over; if that leaves none, the result is empty.
std::optional<TextAtlas::Entry> TextAtlas::place(int width, int height,
                                                 const std::vector<int>& keep) {
    const int w = width + 2, h = height + 2;  // a clear pixel all round
    if (w > options_.page_size || h > options_.page_size) return std::nullopt;
    Entry e;
    for (int i = 0; i < page_count(); ++i)
        if (place_in(i, w, h, e)) return e;
    if (page_count() < options_.max_pages) {
        pages_.emplace_back();
        if (place_in(page_count() - 1, w, h, e)) return e;
        return std::nullopt;
    }
    int oldest = -1;
    for (int i = 0; i < page_count(); ++i) {
        if (std::find(keep.begin(), keep.end(), i) != keep.end()) continue;
        if (oldest < 0 || pages_[i].last_used < pages_[oldest].last_used) oldest = i;
    }
    if (oldest < 0) return std::nullopt;
    evict(oldest);
    if (place_in(oldest, w, h, e)) return e;
    return std::nullopt;
}

// The hook runs first, while the page's entries still exist. A line with pieces on several pages
// is forgotten as a whole; its key may remain listed on the others, where erasing it again does
// nothing. Queued uploads for this page are dropped because the lines they belong to are gone.
void TextAtlas::evict(int index) {
    if (before_evict) before_evict(index);
    Page& page = pages_[index];
    for (const auto& key : page.keys) entries_.erase(key);
    page = Page{};
    std::erase_if(uploads_, [index](const Upload& u) { return u.page == index; });
    ++evictions_;
}

}  // namespace sw
