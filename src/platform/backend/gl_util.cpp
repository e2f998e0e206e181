/*
 * Builds shader programs, keeps text page textures in step with their atlas and drains GL's error
 * flags. make_program passes both bodies through compile, which puts the header chosen by
 * desktop() in front; 0 means failure at both levels, and a failed build deletes the objects it
 * made. The GL calls need a current context on the calling thread.
 */
#include "platform/backend/gl_util.hpp"

#include "platform/backend/text_atlas.hpp"
#include "platform/core/log.hpp"

namespace sw::gl {

#if defined(__ANDROID__)
bool desktop() {
    return false;
}
int version() {
    // Start at 0 because a failed query leaves them untouched.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major * 10 + minor;
}
#else
bool desktop() {
    return epoxy_is_desktop_gl();
}
int version() {
    return epoxy_gl_version();
}
#endif

namespace {

GLuint compile(const char* name, GLenum kind, const std::string& body) {
    // The version line must come first in the source. ES fragment shaders have no default float
    // precision, hence the next line; GL 3.3 accepts it without effect.
    std::string source = desktop() ? "#version 330 core\n" : "#version 300 es\n";
    source += "precision highp float;\n";
    source += body;
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        log::error(std::string("gl: ") + name +
                   (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                   " shader does not compile: " + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint make_program(const char* name, const std::string& vertex, const std::string& fragment) {
    // Both are compiled before the test, so one run logs the errors of both.
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Only marks them: attached shaders live on until the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        log::error(std::string("gl: ") + name + " program does not link: " + info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void upload_text_pages(TextAtlas& atlas, std::vector<GLuint>& pages, GLenum unit) {
    auto uploads = atlas.take_uploads();
    if (uploads.empty()) return;
    glActiveTexture(unit);
    // The pixels are one byte each with no row padding. At the default alignment of 4, a row 5
    // wide would be read as 8 bytes, skewing the glyphs and running past the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int size = atlas.page_size();
    for (auto& up : uploads) {
        // Keeps the index equal to the page number: an upload for page 2 into an empty list makes
        // pages 0, 1 and 2.
        while (static_cast<int>(pages.size()) <= up.page) {
            GLuint tex = 0;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            pages.push_back(tex);
        }
        glBindTexture(GL_TEXTURE_2D, pages[up.page]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, up.x, up.y, up.width, up.height, GL_RED, GL_UNSIGNED_BYTE,
                        up.pixels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

bool check(const char* where) {
    bool clean = true;
    // Several flags can be pending, and each call returns and clears one. The code is logged in
    // decimal: 1282 is GL_INVALID_OPERATION.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        log::error(std::string("gl: error ") + std::to_string(e) + " at " + where);
        clean = false;
    }
    return clean;
}

}  // namespace sw::gl
