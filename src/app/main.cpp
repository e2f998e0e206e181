#include <cstdio>
#include <string>
#include <vector>

#include "app/app.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    auto options = sw::app::parse_options(args, error, help);
    if (help) {
        std::fputs(sw::app::usage().c_str(), stdout);
        return 0;
    }
    if (!options) {
        std::fprintf(stderr, "sitework: %s\n%s", error.c_str(), sw::app::usage().c_str());
        return 2;
    }
    return sw::app::run(*options);
}
