// Scripts come from files anyone can edit: parse() must survive any bytes and
// keep its own promises about what it returns.
#include "app/script.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sw::script::Script script = sw::script::parse(text, "fuzz.script");

    int last = 0;
    for (const sw::script::Command& c : script.commands) {
        // Commands come out in file order, one per line at most.
        if (c.line <= last) __builtin_trap();
        last = c.line;
        // A parsed target must parse again to the same thing.
        if (!c.target.text.empty()) {
            sw::script::Target again;
            std::string why;
            if (!sw::script::parse_target(c.target.text, again, why)) __builtin_trap();
            if (again.kind != c.target.kind || again.path_or_type != c.target.path_or_type ||
                again.field != c.target.field || again.index != c.target.index)
                __builtin_trap();
        }
        (void)sw::script::op_name(c.op);
    }
    for (const sw::script::ParseError& e : script.errors) {
        if (e.line < 1 || e.message.empty()) __builtin_trap();
        // Messages go to the log, which must never receive raw control bytes.
        std::string line = sw::script::format_error(script, e);
        for (char ch : line)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) __builtin_trap();
    }
    return 0;
}
