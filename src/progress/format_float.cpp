#include "progress/format_float.hpp"

#include <charconv>
#include <cmath>

namespace sw::game {

std::string format_float_general(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return "0";  // also -0
    // to_chars ignores the locale, unlike printf.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    if (ec != std::errc()) return "NaN";  // cannot happen for 32 bytes; never crash a label
    std::string out(buf, end);
    if (auto e = out.find('e'); e != std::string::npos) out[e] = 'E';
    return out;
}

}  // namespace sw::game
