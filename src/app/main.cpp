/*
 * Hands the command line to main_with_args, whose result becomes the exit code.
 */
#include "app/app.hpp"

int main(int argc, char** argv) {
    return sw::app::main_with_args(argc, argv);
}
