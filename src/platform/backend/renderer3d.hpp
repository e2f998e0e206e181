#pragma once
// Draws the 3D scene with OpenGL ES 3.0 (or desktop GL 3.3 core): for each
// enabled camera in depth order its sky or clear colour, then the meshes in
// its view, one instanced draw per shape, texture and detail level (small and
// far round shapes are drawn coarser), lit by the directional light with
// ambient light and distance fog, then lines and particles as camera-facing
// quads in one batch.
//
// Needs the GL context current for init(), render() and destruction. After
// render() the viewport is the whole window, depth test, culling and blending
// are off and no program, vertex array or buffer is bound: the UI draws next.

#include <array>
#include <cstddef>
#include <vector>

#include "platform/backend/gl_util.hpp"
#include "platform/backend/meshes.hpp"
#include "platform/physics/blob_shadow.hpp"
#include "platform/render/scene_render.hpp"

namespace sw {

class World;

class Renderer3D {
  public:
    Renderer3D() = default;
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    // Builds shaders, meshes and textures. False (logged) when a shader
    // does not build; render() then draws nothing.
    bool init();
    // Draws `world` into a framebuffer of that size. `list` is the world's
    // collect_render_list of this frame (the window has it from its change
    // check, so the scene is not walked twice); it is taken over and gets
    // the last frame's back, to refill without new allocations.
    void render(const World& world, RenderList& list, int width, int height);

    // Of the last render().
    int draw_calls() const { return draw_calls_; }
    int triangles() const { return static_cast<int>(triangles_); }
    int instances() const { return static_cast<int>(instances_); }  // meshes drawn
    const RenderList& last_list() const { return list_; }

  private:
    struct Mesh {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei index_count = 0;
    };
    struct EffectVertex {
        float position[3];
        float uv[2];
        float round;  // 1: a soft disc (particles), 0: a solid quad (lines)
        float color[4];
    };

    // Instances of one batch at one detail level, in this camera's upload.
    struct DrawGroup {
        std::size_t batch;
        int detail;
        std::size_t first, count;
        float nearest = 0.0f;  // from the eye to its nearest instance's centre
    };

    // A buffer rewritten every frame; one per camera, so a camera's upload
    // never waits for the draws of the camera before it.
    struct StreamBuffer {
        GLuint id = 0;
        std::size_t capacity = 0;  // bytes
    };
    StreamBuffer& stream(std::vector<StreamBuffer>& buffers);

    void draw_camera(const Camera& camera, int width, int height);
    // Culls to the view, picks detail levels and uploads what is left.
    void prepare_instances(const glm::mat4& view_projection, const glm::vec3& eye,
                           float pixel_size);
    void draw_sky(const glm::mat4& view, const glm::mat4& projection, bool behind);
    void draw_meshes(const glm::mat4& view_projection, const glm::vec3& eye, bool transparent);
    // pixel_size: world units one pixel covers at distance 1.
    void build_effects(const World& world, const glm::mat4& view, float pixel_size);
    void draw_effects(const glm::mat4& view_projection, const glm::vec3& eye);
    void set_fog_uniforms(GLuint program, const glm::vec3& eye);

    bool ready_ = false;
    GLuint mesh_programs_[2] = {0, 0};  // untextured, textured
    GLuint sky_program_ = 0, effect_program_ = 0;
    GLuint sky_vao_ = 0;
    std::vector<StreamBuffer> instance_buffers_, effect_buffers_;
    std::size_t camera_index_ = 0;  // of the camera being drawn
    GLuint effect_vao_ = 0;
    std::array<std::array<Mesh, kMeshDetails>, kMeshShapes> meshes_{};
    std::array<GLuint, kMeshTextures> textures_{};

    // This frame.
    RenderList list_;
    std::vector<float> instance_data_;
    std::vector<DrawGroup> groups_;
    std::array<std::vector<const MeshInstance*>, kMeshDetails> by_detail_;
    std::array<std::vector<float>, kMeshDetails> distances_;  // by_detail_'s, from the eye
    std::vector<std::size_t> opaque_order_;                   // of groups_, nearest first
    std::vector<std::size_t> sorted_;                         // a group's instances, in draw order
    std::vector<EffectVertex> effect_vertices_;
    BlobShadowCache shadow_cache_;
    std::vector<BlobShadow> shadows_;
    const World* world_ = nullptr;
    int draw_calls_ = 0;
    long long triangles_ = 0;
    long long instances_ = 0;
};

}  // namespace sw
