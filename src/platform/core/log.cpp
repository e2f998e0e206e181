/*
 * Writes each line to the file, stderr and a bounded buffer, as the settings allow. A line's
 * number is its index in the buffer plus the count of lines already gone, so a reader's cursor
 * stays valid when old lines are dropped or cleared.
 */
#include "platform/core/log.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace sw::log {
namespace {

struct State {
    std::deque<std::string> lines;
    std::size_t first = 0;  // number of the oldest kept line
    std::FILE* file = nullptr;
    bool quiet = false;
    bool verbose = false;
    ~State() {
        if (file) std::fclose(file);
    }
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void write(Level level, std::string_view message) {
    State& s = state();
    std::string line;
    if (level == Level::warning) line = "WARNING ";
    if (level == Level::error) line = "ERROR ";
    line += message;
    if (s.file) {
        std::fprintf(s.file, "%s\n", line.c_str());
        // Flushed line by line, so what was logged before a crash is already out of the program's
        // buffer.
        std::fflush(s.file);
    }
    // A player at a terminal sees what went wrong, not every step.
    if (!s.quiet && (s.verbose || level != Level::info)) std::fprintf(stderr, "%s\n", line.c_str());
    s.lines.push_back(std::move(line));
    // A step that fails every frame must not grow the buffer without bound.
    constexpr std::size_t kKeep = 10000;
    if (s.lines.size() > kKeep) {
        s.lines.pop_front();
        ++s.first;
    }
}

std::size_t line_count() {
    return state().first + state().lines.size();
}

std::vector<std::string> lines_since(std::size_t from) {
    State& s = state();
    std::vector<std::string> out;
    for (std::size_t i = std::max(from, s.first); i < s.first + s.lines.size(); ++i)
        out.push_back(s.lines[i - s.first]);
    return out;
}

void clear() {
    State& s = state();
    // Cleared lines still count, so numbering goes on instead of restarting at 0.
    s.first += s.lines.size();
    s.lines.clear();
}

bool set_file(const std::string& path) {
    State& s = state();
    // The old file is closed before the new one is tried, so a failed open leaves no log file at
    // all.
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void set_quiet(bool quiet) {
    state().quiet = quiet;
}

void set_verbose(bool verbose) {
    state().verbose = verbose;
}

}  // namespace sw::log
