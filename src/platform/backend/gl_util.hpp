#pragma once
// Small GL helpers shared by the 3D and UI renderers, and the one place GL
// comes from: loaded through epoxy on desktop, so the same code runs on
// OpenGL ES 3.0 and on desktop GL 3.3 core; the system's GLES 3.0 on phones.

#if defined(__ANDROID__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>
#include <vector>

namespace sw {
class TextAtlas;
}

namespace sw::gl {

// True on desktop GL (the shaders then get "#version 330 core").
bool desktop();
// The current context's version, major * 10 + minor (30 for ES 3.0).
int version();

// Compiles and links a program from shader bodies written without a
// #version line (GLSL ES 3.00 syntax, which GL 3.3 core also accepts with
// its own header). Returns 0 and logs the compiler's message on failure.
GLuint make_program(const char* name, const std::string& vertex, const std::string& fragment);

// Copies what the atlas has drawn since last time into its page textures
// (one-channel, made as pages appear), bound on texture unit `unit`.
void upload_text_pages(TextAtlas& atlas, std::vector<GLuint>& pages, GLenum unit);

// Logs and clears any pending GL error; returns false when there was one.
bool check(const char* where);

}  // namespace sw::gl
