#pragma once
// Text for the UI: strings rasterized with SDL_ttf at the exact pixel size
// they are drawn at (so they stay crisp at any window size) and packed into
// fixed-size coverage pages; a line wider than a page is kept as pieces side
// by side. Atlases share the font files they read. Memory stays bounded: when
// every page is full, the least recently used page is emptied and reused. No
// GL here; the renderer uploads what take_uploads() hands it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sw {

enum class FontFace { regular, bold };

class TextAtlas {
  public:
    struct Options {
        int page_size = 1024;  // pixels a side, one byte each
        int max_pages = 4;
    };
    // Where a rasterized line (or one piece of it) sits: its pixels are
    // page[x..x+width) x [y..y+height), with a clear pixel all round (a
    // piece's sides instead repeat its neighbours' pixels, so filtering across
    // the join shows no seam).
    struct Entry {
        int page = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Pixels for the renderer to copy into a page texture (coverage, rows
    // top first, width bytes each).
    struct Upload {
        int page = 0;
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
    };
    // One line of a fitted text.
    struct Line {
        std::string text;
        int width = 0;  // pixels at the fitted size
    };
    struct Fitted {
        int pixel_size = 0;
        std::vector<Line> lines;
        bool cut = false;  // part of the text is not shown
    };

    TextAtlas();
    explicit TextAtlas(Options options);
    ~TextAtlas();
    TextAtlas(const TextAtlas&) = delete;
    TextAtlas& operator=(const TextAtlas&) = delete;

    // Reads DejaVuSans.ttf and DejaVuSans-Bold.ttf, each from the first of
    // the folders that has it: SW_FONT_DIR, then the system's font folders.
    // A file that does not open as a font is reported once and passed over.
    // A missing bold face falls back to the regular one and the other way
    // round. False, with a log line, when neither is found: text is then not
    // drawn.
    bool load_fonts();
    bool load_fonts(const std::vector<std::string>& dirs);
    bool has_fonts() const;
    // The file a face is read from; empty when there is none.
    std::string font_path(FontFace face) const;
    // The bytes of that file. Every atlas that reads the same file shares
    // one copy, kept while any of them lives; null when there is none.
    const void* font_data(FontFace face) const;

    // Splits text into lines at '\n' and fits each into max_width pixels
    // (at most a page): all lines shrink together (down to 70% of the size)
    // for the widest, then any still too wide is cut with an ellipsis.
    // Remembered, so a text drawn every frame is measured once.
    Fitted fit(FontFace face, int pixel_size, std::string_view text, int max_width);
    // The text wrapped into a box of any size (text_layout::lay_out with
    // this atlas's font), shrinking down to min_pixel_size before it is cut.
    // Remembered like fit().
    Fitted lay_out(FontFace face, int pixel_size, int min_pixel_size, std::string_view text,
                   int box_width, int box_height, bool wrap = true);
    // Height of a rendered line and distance between baselines, in pixels.
    int line_height(FontFace face, int pixel_size);
    int line_skip(FontFace face, int pixel_size);

    // The line's place in the atlas, rasterizing it when it is not there.
    // nullopt for empty text, no fonts, or a line larger than a page.
    std::optional<Entry> find_or_add(FontFace face, int pixel_size, std::string_view text);
    // The same for a line of any width: its pieces left to right, each
    // starting where the one before ends. Empty for empty text, no fonts, a
    // line taller than a page or more than the pages hold at once.
    std::vector<Entry> find_or_add_line(FontFace face, int pixel_size, std::string_view text);

    // Pixels placed since the last call, in order.
    std::vector<Upload> take_uploads();
    // Runs before a page is emptied for reuse: draw whatever still samples
    // it (and take its uploads) now.
    std::function<void(int page)> before_evict;

    int page_size() const { return options_.page_size; }
    int page_count() const { return static_cast<int>(pages_.size()); }
    int max_pages() const { return options_.max_pages; }
    std::size_t entry_count() const { return entries_.size(); }
    std::uint64_t evictions() const { return evictions_; }
    std::uint64_t rasterized() const { return rasterized_; }

  private:
    struct Key {
        FontFace face;
        int size;
        std::string text;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct Page {
        std::vector<Shelf> shelves;
        int next_y = 0;
        std::uint64_t last_used = 0;
        std::vector<Key> keys;
    };
    struct FontFile;
    struct OpenFont;

    // The TTF_Font of a face at a size, opened on demand (a few stay open).
    void* font(FontFace face, int pixel_size);
    int measure(FontFace face, int pixel_size, std::string_view text);
    // Never empties a page in `keep` (it holds pieces of the line being placed).
    std::optional<Entry> place(int width, int height, const std::vector<int>& keep = {});
    bool place_in(int page, int width, int height, Entry& out);
    void evict(int page);

    Options options_;
    bool ttf_started_ = false;
    std::shared_ptr<const FontFile> files_[2];
    std::vector<std::shared_ptr<const FontFile>> unusable_;  // found but do not open
    std::list<OpenFont> open_;                               // most recently used first

    std::unordered_map<Key, std::vector<Entry>, KeyHash> entries_;
    std::vector<Page> pages_;
    std::vector<Upload> uploads_;
    std::uint64_t clock_ = 0;
    std::uint64_t evictions_ = 0;
    std::uint64_t rasterized_ = 0;
    bool warned_large_ = false;

    struct FitKey {
        Key key;
        int max_width;
        int max_height = -1, min_size = 0;  // -1: fit(), no box height
        bool wrap = false;
        friend bool operator==(const FitKey&, const FitKey&) = default;
    };
    struct FitKeyHash {
        std::size_t operator()(const FitKey& k) const;
    };
    std::unordered_map<FitKey, Fitted, FitKeyHash> fits_;
    Fitted fitted(FitKey key);
};

}  // namespace sw
