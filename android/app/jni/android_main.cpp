// The phone's entry points: SDL's activity loads libmain.so and calls its
// SDL_main (SDL_main.h renames main), and the activity reports the display
// cut-out through nativeReportInsets.
#include <SDL.h>
#include <SDL_main.h>
#include <jni.h>

#include "app/app.hpp"
#include "platform/ui/screen.hpp"

int main(int argc, char* argv[]) {
    return sw::app::main_with_args(argc, argv);
}

extern "C" JNIEXPORT void JNICALL Java_com_example_sitework_SiteworkActivity_nativeReportInsets(
    JNIEnv*, jclass, jint left, jint top, jint right, jint bottom) {
    sw::report_display_insets(left, top, right, bottom);
}
