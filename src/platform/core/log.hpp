#pragma once
// Diagnostic log: every line to the in-memory buffer that tests and scripts
// read back and to the log file when there is one; stderr shows warnings and
// errors only, unless verbose.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sw::log {

enum class Level { info, warning, error };

void write(Level level, std::string_view message);
inline void info(std::string_view m) {
    write(Level::info, m);
}
inline void warning(std::string_view m) {
    write(Level::warning, m);
}
inline void error(std::string_view m) {
    write(Level::error, m);
}

// The buffer keeps the most recent lines, as written: warnings start with
// "WARNING ", errors with "ERROR ". Lines are numbered from start-up so a
// reader can keep a cursor even after old lines are dropped.
std::size_t line_count();
// Lines numbered [from, line_count()); those already dropped are skipped.
std::vector<std::string> lines_since(std::size_t from);
void clear();

// Output targets. Empty path: no file. Quiet: no stderr echo at all.
// Verbose: info lines on stderr too.
bool set_file(const std::string& path);
void set_quiet(bool quiet);
void set_verbose(bool verbose);

}  // namespace sw::log
