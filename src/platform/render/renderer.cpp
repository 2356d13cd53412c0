// src/platform/render/renderer.cpp - the OpenGL ES 3.0 renderer.
//
// A frame is drawn in passes into a multisampled target, then resolved into the context's
// framebuffer: sky, opaque lit instances (meshes, rigged models, opaque particles, the ground),
// blob shadows, see-through instances, world sprites and text, and last the screen UI. Lit instances
// are grouped by mesh, sub-mesh and texture, one instanced draw call each, so the number of draw
// calls depends on what kinds of things are on screen, not on how many.
#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/render/flat_list.h"
#include "platform/render/font.h"
#include "platform/render/gl_program.h"
#include "platform/render/particles.h"
#include "platform/render/rig_pass.h"
#include "platform/render/shaders.h"   // generated from shaders/*.glsl at build time
#include "platform/render/view_volume.h"

namespace platform::render {

namespace {

// Turns a frame description into GL work. Each frame, build sorts everything visible into per-key
// instance lists and three flat lists, uploadInstances writes the instance lists into one buffer,
// and draw issues the passes over them. uploadInstances and drawBatches walk the same ordered map
// and count the same offsets, so the lists must not change between them. Meshes and textures are
// uploaded when first needed and cached by id; the mesh library's version number tells when cached
// meshes may be stale. GL calls run throughout, destruction included, so the context must be
// current.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    // First index and index count. Empty for a mesh that failed validation, which is how
    // drawBatches knows to skip it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;   // per sub-mesh
    bool closed = false;
};

// Copied byte for byte into the instance buffer, so member order is part of the vertex layout: the
// matrix feeds attributes 4 to 7, the colour 8 and the last four floats 9.
struct Instance {
    Mat4 model;
    Color color;
    float dissolve, unlit, fog, seed;
};
// drawBatches hard-codes byte offsets 64 and 80 within these 96 bytes; padding or a new member
// would shift what the shader reads.
static_assert(sizeof(Instance) == 24 * sizeof(float));

// Per-batch key: transparent batches sort after opaque ones.
std::uint64_t batchKey(bool transparent, MeshId mesh, int submesh, TextureId texture) {
    // Bit 63 is see-through, 32 to 55 the mesh, 24 to 31 the sub-mesh and 0 to 23 the texture:
    // opaque mesh 5, sub-mesh 1, texture 3 gives 0x0000000501000003. drawBatches unpacks the same
    // fields, and larger values lose their upper bits.
    return (std::uint64_t(transparent) << 63) | (std::uint64_t(mesh & 0xFFFFFF) << 32) |
           (std::uint64_t(submesh & 0xFF) << 24) | (texture & 0xFFFFFF);
}

}   // namespace

// ---- the renderer's state -----------------------------------------------------------------------

struct Renderer::Impl {
    // Held by reference, so the context must outlive the renderer.
    GlContext& context;
    GLuint litProgram = 0, skyProgram = 0, flatProgram = 0;
    // Has no attributes: the sky is three vertices drawn without a vertex buffer.
    GLuint skyVao = 0;
    // Holds the instances of all batches, opaque and see-through, back to back in key order.
    GLuint instanceBuffer = 0;
    GLuint flatVao = 0, flatBuffer = 0;
    GLuint atlasTexture = 0;
    // All zero when there is no multisampling; draw tests msaaFbo to choose its target and to
    // decide whether to resolve.
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    // The size of the last frame drawn, also kept without multisampling because readPixels depends
    // on it; zero until the first frame.
    int targetWidth = 0, targetHeight = 0, samples = 0;
    std::unordered_map<MeshId, GpuMesh> meshes;
    std::uint64_t meshLibraryVersion = 0;
    // Entries stay until the renderer is destroyed; unlike meshes, textures are not checked
    // against their library again.
    std::unordered_map<TextureId, GLuint> textures;

    // Reused each frame. A batch is only ever emptied, never erased, so a list found in the map
    // stays where it is: `foundBatches` remembers lately used ones, and most instances skip the
    // map's search.
    std::map<std::uint64_t, std::vector<Instance>> batches;
    struct FoundBatch {
        std::uint64_t key = 0;
        std::vector<Instance>* list = nullptr;
    };
    // Indexed by a few mixed key bits; a slot holds one batch and is simply overwritten when
    // another key lands on it.
    std::array<FoundBatch, 16> foundBatches;
    // Total over all batches, taken at the end of build; uploadInstances sizes the buffer from it.
    std::size_t instanceCount = 0;
    std::vector<Particle> particles;
    // Kept apart because each is drawn at a different point with different depth, offset or
    // projection settings.
    FlatList shadows, world, ui;
    // Scratch space for one text at a time, cleared before each layout.
    std::vector<Font::PlacedGlyph> glyphs;
    Mat4 viewProj{1.0f};
    ViewVolume sight;   // what this frame's camera sees, for culling and detail levels
    Vec3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
    RigPass rigs;
    int rigsDrawn = 0;
    // Points at the owning Renderer's stats_, set by its constructor; draw writes through it
    // unchecked.
    RenderStats* stats = nullptr;

    explicit Impl(GlContext& c) : context(c) {}

    // Also runs after an init that failed halfway: GL ignores the name 0 when deleting, so objects
    // not yet created need no test.
    ~Impl() {
        for (auto& [id, m] : meshes) freeMesh(m);
        for (auto& [id, t] : textures) glDeleteTextures(1, &t);
        glDeleteTextures(1, &atlasTexture);
        glDeleteBuffers(1, &instanceBuffer);
        glDeleteBuffers(1, &flatBuffer);
        glDeleteVertexArrays(1, &flatVao);
        glDeleteVertexArrays(1, &skyVao);
        deleteTarget();
        glDeleteProgram(litProgram);
        glDeleteProgram(skyProgram);
        glDeleteProgram(flatProgram);
    }

    void freeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }

    void deleteTarget() {
        if (msaaFbo) glDeleteFramebuffers(1, &msaaFbo);
        if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
        if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
        // Zeroed so that ensureTarget and draw see that there is no target, and a second call
        // deletes nothing.
        msaaFbo = msaaColor = msaaDepth = 0;
    }

    Result<void> init() {
        std::string error;
        litProgram = linkProgram(shaders::kLitVertex, shaders::kLitFragment, "lit", error);
        // Each program is linked only if the one before it succeeded, so `error` still describes
        // the first failure when it is returned.
        if (litProgram) skyProgram = linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, "sky", error);
        if (skyProgram) flatProgram = linkProgram(shaders::kFlatVertex, shaders::kFlatFragment, "flat", error);
        if (!flatProgram || !rigs.init(error)) return fail(error);
        glGenVertexArrays(1, &skyVao);
        glGenBuffers(1, &instanceBuffer);
        glGenVertexArrays(1, &flatVao);
        glGenBuffers(1, &flatBuffer);
        glBindVertexArray(flatVao);
        glBindBuffer(GL_ARRAY_BUFFER, flatBuffer);
        const GLsizei stride = sizeof(FlatVertex);
        // Float counts of FlatVertex's members in declaration order, 21 in all; a change to that
        // struct has to be matched here and in the flat shader.
        const int sizes[] = {3, 2, 4, 4, 4, 4};
        std::size_t offset = 0;
        for (int i = 0; i < 6; ++i) {
            glEnableVertexAttribArray(i);
            // The vertex array remembers the buffer bound at this moment, so drawFlat can refill
            // flatBuffer without describing the layout again.
            glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
            offset += sizes[i] * sizeof(float);
        }
        glBindVertexArray(0);
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // At most 4 samples; below 2, ensureTarget makes no target of its own.
        samples = std::min(4, static_cast<int>(maxSamples));
        const Font& font = Font::ui();
        glGenTextures(1, &atlasTexture);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        // The atlas has one byte per texel and its rows may have any length; the default alignment
        // of 4 would read them skewed unless the width is a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (font.ok())
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         font.atlas().data());
        else {
            // Without a font a single empty texel stands in, so the atlas sampler still has a
            // complete texture while shapes are drawn.
            const std::uint8_t zero = 0;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &zero);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return {};
    }

    // Leaves the new texture bound on whichever unit is active, so callers select the unit first.
    GLuint uploadTexture(int w, int h, const std::uint8_t* rgba, bool repeat, bool mipmaps) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        // A mipmapping filter on a texture without its smaller levels would make it incomplete, so
        // the filter follows `mipmaps`.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        return t;
    }

    // The library's texture `id`, uploaded when a frame first names it; white for none or an unknown id.
    GLuint texture(TextureId id) {
        if (auto it = textures.find(id); it != textures.end()) return it->second;
        const TexturePixels* pixels = TextureLibrary::find(id);
        // Nothing is stored under the unknown id, so a texture added under it later is still
        // picked up. The library must hold the white texture, or this call would not end.
        if (!pixels) return texture(TextureLibrary::builtin(BuiltinTexture::White));
        const GLuint t =
            uploadTexture(pixels->width, pixels->height, pixels->rgba.data(), pixels->repeat, pixels->mipmaps);
        textures[id] = t;
        return t;
    }

    // Uploads meshes first seen and frees those the library released.
    const GpuMesh* mesh(MeshId id) {
        // One comparison in the usual case. After any add or release, the whole cache is checked
        // and released meshes give their GL objects back.
        if (MeshLibrary::version() != meshLibraryVersion) {
            meshLibraryVersion = MeshLibrary::version();
            for (auto it = meshes.begin(); it != meshes.end();)
                if (!MeshLibrary::find(it->first)) {
                    freeMesh(it->second);
                    it = meshes.erase(it);
                } else
                    ++it;
        }
        // A mesh rejected earlier is found here as an empty entry, so callers get a non-null
        // pointer without ranges and must check for that.
        if (auto it = meshes.find(id); it != meshes.end()) return &it->second;
        const MeshData* data = MeshLibrary::find(id);
        if (!data) return nullptr;
        // Has to come before the upload: the loop below indexes normals, and uvs and colors where
        // present, by position.
        if (std::string problem = validateMesh(*data); !problem.empty()) {
            log::error("renderer: mesh " + std::to_string(id) + " is not drawn: " + problem);
            meshes[id] = GpuMesh{};   // remembered as empty so the error is reported once
            return nullptr;
        }
        GpuMesh m;
        std::vector<float> vertices;
        // Twelve floats per vertex: position 3, normal 3, texture coordinate 2, colour 4. The
        // pointers below describe the same layout.
        vertices.reserve(data->positions.size() * 12);
        for (std::size_t i = 0; i < data->positions.size(); ++i) {
            Vec3 p = data->positions[i], n = data->normals[i];
            Vec2 uv = data->uvs.empty() ? Vec2(0) : data->uvs[i];
            Color c = data->colors.empty() ? Color{} : data->colors[i];
            vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
        }
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(float), vertices.data(), GL_STATIC_DRAW);
        const int sizes[] = {3, 3, 2, 4};
        std::size_t offset = 0;
        for (int i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, 12 * sizeof(float), reinterpret_cast<void*>(offset));
            offset += sizes[i] * sizeof(float);
        }
        // The index buffer binding belongs to the vertex array, so it must be made while m.vao is
        // bound; drawBatches then binds only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, data->indices.size() * sizeof(std::uint32_t), data->indices.data(),
                     GL_STATIC_DRAW);
        // Attributes 4 to 9 advance once per instance. Their pointers are left to drawBatches, as
        // they depend on where a batch lies in the instance buffer.
        for (int i = 0; i < 10 - 4; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribDivisor(4 + i, 1);
        }
        glBindVertexArray(0);
        for (int i = 0; i < data->submeshCount(); ++i) m.ranges.push_back(data->submeshRange(i));
        m.closed = data->closed;
        // Pointers to an unordered_map's elements survive later insertions, so the result stays
        // valid until this mesh is purged.
        return &(meshes[id] = m);
    }

    void ensureTarget(int w, int h) {
        // The target is rebuilt only when the size changes. Without multisampling this test fails
        // every frame, and the steps below merely record the size.
        if (msaaFbo && w == targetWidth && h == targetHeight) return;
        deleteTarget();
        targetWidth = w;
        targetHeight = h;
        if (samples < 2) return;   // no multisampling: draw straight into the context's target
        glGenFramebuffers(1, &msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glGenRenderbuffers(1, &msaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glGenRenderbuffers(1, &msaaDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::warning("renderer: no multisampled target; edges will be rough");
            deleteTarget();
            // Keeps later frames from trying again and repeating the warning.
            samples = 0;
        }
    }

    // ---- building the frame ---------------------------------------------------------------------

    void addInstance(MeshId meshId, int submesh, TextureId tex, const Mat4& model, Color color, float dissolve,
                     bool unlit, bool fog, float seed) {
        // Nearly dissolved or nearly invisible instances are dropped before they take up a batch
        // or buffer space.
        if (dissolve >= 0.999f || color.a <= 0.002f) return;
        // An alpha of 0.995 or more counts as opaque, so rounding near 1 does not push a solid
        // thing into the blended pass.
        bool transparent = color.a < 0.995f;
        batch(batchKey(transparent, meshId, submesh, tex))
            .push_back({model, color, std::max(0.0f, dissolve), unlit ? 1.0f : 0.0f, fog ? 1.0f : 0.0f, seed});
    }

    // Opaque mesh 3 with sub-mesh and texture 0 uses slot 3; its see-through twin has 8 mixed in
    // and uses slot 11. The reference stays good because map nodes do not move.
    std::vector<Instance>& batch(std::uint64_t key) {
        // The low bits of mesh, sub-mesh, texture and see-through mixed: the few batches that most
        // instances go to (scenery pieces of three shapes, opaque or not) take different slots.
        FoundBatch& found = foundBatches[(key >> 32 ^ key >> 24 ^ key ^ key >> 60) % foundBatches.size()];
        // The null test is needed as well as the key test: an unused slot has key 0, which is also
        // the key of opaque mesh 0 with sub-mesh and texture 0. A miss creates the batch if it is
        // new.
        if (!found.list || found.key != key) found = {key, &batches[key]};
        return *found.list;
    }

    void addShadow(Vec3 at, float radius, float strength) {
        FlatVertex s = flatStyle(FlatMode::Blob, {0.05f, 0.08f, 0.15f, std::clamp(strength, 0.0f, 1.0f)});
        // Lies flat in x-z, raised by 0.02 so it does not coincide with the surface beneath;
        // strength serves as its alpha.
        shadows.quad(at + Vec3{0, 0.02f, 0}, kRight, kForward, Vec2(radius), 0, s);
    }

    // A mesh's bounding sphere in its own space, found once per mesh (radius < 0: unknown).
    struct LocalSphere {
        Vec3 centre{0};
        float radius = -1;
    };
    std::unordered_map<MeshId, LocalSphere> meshSpheres;   // data meshes get fresh ids: a map
    // A value the library is not expected to report, so the first call sets up the cache.
    std::uint64_t meshSpheresVersion = ~0ull;
    const LocalSphere& sphereOf(MeshId id) {
        if (MeshLibrary::version() != meshSpheresVersion) {
            meshSpheres.clear();
            meshSpheresVersion = MeshLibrary::version();
        }
        LocalSphere& s = meshSpheres[id];
        if (s.radius >= 0) return s;
        // Marks the sphere as known and gives the maximum below its starting value.
        s.radius = 0;
        const MeshData* data = MeshLibrary::find(id);
        if (!data || data->positions.empty()) {
            // Infinity also counts as known, so the lookup is not repeated until the library's
            // version changes.
            s.radius = std::numeric_limits<float>::infinity();   // never culled
            return s;
        }
        Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (const Vec3& p : data->positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // The centre is the middle of the bounding box and the radius reaches the farthest vertex:
        // for the unit box, the origin and about 0.87.
        s.centre = (lo + hi) * 0.5f;
        for (const Vec3& p : data->positions) s.radius = std::max(s.radius, glm::length(p - s.centre));
        return s;
    }
    // Uses the longest of the three scaled axes, so an unevenly stretched mesh gets a sphere that
    // is too large rather than too small: a unit box scaled 1, 3, 1 is tested with radius 2.6.
    bool hidden(const MeshDraw& m) {
        const LocalSphere& s = sphereOf(m.mesh);
        if (!std::isfinite(s.radius)) return false;
        const float scale =
            std::max({glm::length(Vec3(m.model[0])), glm::length(Vec3(m.model[1])), glm::length(Vec3(m.model[2]))});
        return sight.hidden(Vec3(m.model * Vec4(s.centre, 1)), s.radius * scale, m.receivesFog);
    }

    void addRig(const RigDraw& r) {
        if (r.dissolve >= 0.999f) return;
        const RigPass::Model* m = rigs.model(r.rig);
        if (!m) return;
        const Vec4* rows = r.model.rows;
        // Summing the squared rows component by component gives the squared length of each column:
        // a uniform scale of 2 yields 4, 4, 4 and so a size of 2.
        const Vec4 axes = rows[0] * rows[0] + rows[1] * rows[1] + rows[2] * rows[2];   // squared axis lengths
        const float size = std::sqrt(std::max({axes.x, axes.y, axes.z}));
        const Vec3 centre = r.model.apply(m->boundsCentre);
        if (sight.hidden(centre, m->boundsRadius * size, true)) return;
        // Picked from the model's scaled height and its distance, after culling, so hidden rigs
        // cost no detail choice.
        const int detail = sight.detailFor(centre, m->height * size);
        // The pass may refuse a rig; a refused one is not counted in rigsDrawn.
        if (!rigs.add(r.rig, *m, detail, r.clip, r.time, r.model, r.dissolve,
                      r.blobShadow ? m->shadowRadius * size : 0.0f))
            return;
        ++rigsDrawn;
    }

    void addWorldText(const WorldTextDraw& t) {
        const Font& font = Font::ui();
        // The negated comparison also rejects a NaN height.
        if (!font.ok() || t.text.empty() || !(t.height > 0)) return;
        glyphs.clear();
        Vec2 block;
        font.layout(t.text, t.height, t.align, glyphs, block);
        Vec3 right = t.billboard ? cameraRight : t.rotation * kRight;
        Vec3 up = t.billboard ? cameraUp : t.rotation * kUp;
        // The given position is the middle of the text block, while glyphs are placed from its top
        // left corner.
        Vec3 topLeft = t.position - right * (block.x / 2) + up * (block.y / 2);
        FlatVertex s = flatStyle(FlatMode::Text, t.color);
        s.color2 = t.outlineColor;
        // The outline is a fraction of the text height, turned into the atlas's distance units and
        // capped at 0.42.
        s.outline = std::clamp(t.outline * font.distancePerHeight(), 0.0f, 0.42f);
        // Glyph coordinates run downward from the top, hence the negated up vector.
        for (const auto& g : glyphs) world.glyph(topLeft, right, -up, g.p0, g.p1, g.uv0, g.uv1, s);
    }

    void addSprite(const SpriteDraw& sp) {
        Vec3 ax = sp.billboard ? cameraRight : sp.rotation * kRight;
        // A sprite that does not face the camera lies in its rotated x-z plane, so with no
        // rotation it is flat on the ground.
        Vec3 ay = sp.billboard ? -cameraUp : sp.rotation * kForward;
        Vec2 half = sp.size * 0.5f;
        FlatMode mode = FlatMode::Ellipse;
        FlatVertex s = flatStyle(mode, sp.color);
        switch (sp.shape) {
            case SpriteShape::Disc:
                break;
            case SpriteShape::Ring:
                s.mode = float(FlatMode::Ring);
                s.ring = 0.28f;
                break;
            case SpriteShape::RoundedSquare:
                s.mode = float(FlatMode::RoundedRect);
                s.radius = std::min(half.x, half.y) * 0.35f;
                break;
            case SpriteShape::Rhombus:
                s.mode = float(FlatMode::Gem);
                break;
            case SpriteShape::Texture:
                s.mode = float(FlatMode::Texture);
                break;
        }
        // The margin of 2% of the larger half size leaves room for a soft edge. Only the Texture
        // shape passes its texture on.
        world.quad(sp.position, ax, ay, half, 0.02f * std::max(half.x, half.y), s,
                   sp.shape == SpriteShape::Texture ? sp.texture : 0);
    }

    void addUi(const UiDraw& d) {
        // UI positions are pixels from the top left with y downward, matching the projection draw
        // gives this list.
        const Vec3 centre{d.x + d.width / 2, d.y + d.height / 2, 0};
        const Vec2 half{d.width / 2, d.height / 2};
        auto shadowUnder = [&](FlatMode mode, float radius) {
            // At least 3 pixels, or 12% of the shorter half side: a 200 x 80 panel gets 4.8, and
            // its shadow sits 3.84 pixels lower.
            float soft = std::max(3.0f, std::min(half.x, half.y) * 0.12f);
            FlatVertex s = flatStyle(FlatMode::RoundedRect, {0, 0, 0, 0.22f * d.color.a});
            // Shapes other than rectangles get the largest possible corner radius, which rounds
            // their shadow off fully.
            s.radius = mode == FlatMode::RoundedRect ? radius : std::min(half.x, half.y);
            s.softness = soft;
            ui.quad(centre + Vec3{0, soft * 0.8f, 0}, kRight, kUp, half, soft * 2, s);
        };
        switch (d.kind) {
            case UiKind::Rect:
            case UiKind::Image: {
                FlatMode mode = FlatMode::RoundedRect;
                TextureId tex = 0;
                if (d.sprite == UiSprite::Circle)
                    mode = FlatMode::Ellipse;
                else if (d.sprite == UiSprite::Rhombus)
                    mode = FlatMode::Gem;
                else if (d.sprite == UiSprite::Texture) {
                    mode = FlatMode::Texture;
                    tex = d.texture;
                }
                // Queued before the element itself: the UI is drawn without a depth test, so list
                // order decides what covers what.
                if (d.dropShadow && d.color.a > 0.01f) shadowUnder(mode, d.cornerRadius);
                FlatVertex s = flatStyle(mode, d.color);
                s.radius = d.cornerRadius;
                s.fill = std::clamp(d.fill, 0.0f, 1.0f);
                if (s.fill <= 0) return;
                ui.quad(centre, kRight, kUp, half, 1, s, tex);
                break;
            }
            case UiKind::Slider: {
                FlatVertex track = flatStyle(FlatMode::RoundedRect, d.color);
                track.radius = d.cornerRadius;
                ui.quad(centre, kRight, kUp, half, 1, track);
                float v = std::clamp(d.value, 0.0f, 1.0f);
                if (v > 0) {
                    FlatVertex fill = flatStyle(FlatMode::RoundedRect, d.fillColor);
                    // Up to 3 pixels, less on thin bars: a 20 pixel high slider has a half height
                    // of 10 and an inset of 2. Taking it off the radius too keeps the two outlines
                    // parallel.
                    float inset = std::min(3.0f, half.y * 0.2f);
                    Vec2 inner = half - Vec2(inset);
                    fill.radius = std::max(0.0f, d.cornerRadius - inset);
                    // The fill keeps its round left end and is cut straight at the value.
                    fill.fill = v;
                    ui.quad(centre, kRight, kUp, inner, 1, fill);
                }
                if (d.handle) {
                    float r = d.height * 0.8f;
                    // Centred on the value, so at 0 and 1 half of the handle hangs over the end of
                    // the track.
                    Vec3 at{d.x + d.width * v, centre.y, 0};
                    FlatVertex shadow = flatStyle(FlatMode::RoundedRect, {0, 0, 0, 0.25f});
                    shadow.radius = r;
                    shadow.softness = 3;
                    ui.quad(at + Vec3{0, 2, 0}, kRight, kUp, Vec2(r), 6, shadow);
                    ui.quad(at, kRight, kUp, Vec2(r), 1, flatStyle(FlatMode::Ellipse, d.handleColor));
                }
                break;
            }
            case UiKind::Text: {
                const Font& font = Font::ui();
                if (!font.ok() || d.text.empty() || !(d.fontSize > 0)) return;
                float size = d.fontSize;
                float widest = font.measure(d.text, size);
                // Text 300 wide at size 30 in a box 200 wide is drawn at size 20. A width of 0 or
                // less turns the fitting off.
                if (d.width > 0 && widest > d.width) size *= d.width / widest;   // shrink to fit the box
                glyphs.clear();
                Vec2 block;
                font.layout(d.text, size, d.align, glyphs, block);
                // The block is placed as a whole within the box; with a width of 0, centred text
                // is centred on d.x and right-aligned text ends there.
                float x = d.align == TextAlign::Left    ? d.x
                          : d.align == TextAlign::Right ? d.x + d.width - block.x
                                                        : d.x + (d.width - block.x) / 2;
                float y = d.y + (d.height - block.y) / 2;
                FlatVertex s = flatStyle(FlatMode::Text, d.color);
                s.color2 = d.outlineColor;
                // Here the outline is in pixels, so it is divided by the size after shrinking: 2
                // pixels at size 40 is 0.05 of the height.
                s.outline = d.outline > 0 && d.outlineColor.a > 0
                                ? std::clamp(d.outline / size * font.distancePerHeight(), 0.0f, 0.42f)
                                : 0;
                for (const auto& g : glyphs) ui.glyph({x, y, 0}, kRight, kUp, g.p0, g.p1, g.uv0, g.uv1, s);
                break;
            }
        }
    }

    // ---- submitting ---------------------------------------------------------------------------

    void drawBatches(bool transparent) {
        // Set again because the flat program is in use before the see-through pass; the uniforms
        // from setLighting stay with the program.
        glUseProgram(litProgram);
        // Counted in instances, and advanced for skipped batches too, since uploadInstances wrote
        // those as well. After batches of 3 and 5 the next one starts at instance 8, byte 768.
        std::size_t offset = 0;
        for (auto& [key, list] : batches) {
            const bool isTransparent = (key >> 63) != 0;
            if (list.empty() || isTransparent != transparent) {
                offset += list.size();
                continue;
            }
            MeshId id = static_cast<MeshId>((key >> 32) & 0xFFFFFF);
            int submesh = static_cast<int>((key >> 24) & 0xFF);
            TextureId tex = static_cast<TextureId>(key & 0xFFFFFF);
            // May upload the mesh, which changes the vertex array and buffer bindings, so it must
            // come before the binding calls below.
            const GpuMesh* m = mesh(id);
            if (!m || m->ranges.empty()) {
                offset += list.size();
                continue;
            }
            // A sub-mesh number past the end draws the last sub-mesh.
            auto range = m->ranges[std::min<std::size_t>(submesh, m->ranges.size() - 1)];
            if (range.second == 0) {
                offset += list.size();
                continue;
            }
            if (m->closed)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture(tex));
            glBindVertexArray(m->vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // OpenGL ES 3.0 has no base instance for draw calls, so each batch points the instance
            // attributes at its own part of the buffer.
            const std::size_t base = offset * sizeof(Instance);
            // A matrix attribute takes four consecutive locations, one per 16-byte column.
            for (int c = 0; c < 4; ++c)
                glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                      reinterpret_cast<void*>(base + c * 16));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 64));
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 80));
            glDrawElementsInstanced(GL_TRIANGLES, range.second, GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(std::size_t(range.first) * sizeof(std::uint32_t)),
                                    static_cast<GLsizei>(list.size()));
            ++stats->drawCalls;
            offset += list.size();
        }
        glBindVertexArray(0);
    }

    void drawFlat(const FlatList& list, const Mat4& vp, bool fog) {
        if (list.vertices.empty()) return;
        glUseProgram(flatProgram);
        setMat4(flatProgram, "uViewProj", vp);
        glUniform1f(glGetUniformLocation(flatProgram, "uFogOn"), fog ? 1.0f : 0.0f);
        glBindVertexArray(flatVao);
        glBindBuffer(GL_ARRAY_BUFFER, flatBuffer);
        // Gives the buffer new storage on each call, so shadows, world and UI can share it within
        // one frame.
        glBufferData(GL_ARRAY_BUFFER, list.vertices.size() * sizeof(FlatVertex), list.vertices.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        for (const FlatRun& run : list.runs) {
            // Unit 0 must be active before texture() runs: an upload there binds to the active
            // unit and would otherwise replace the atlas on unit 1.
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture(run.texture));
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
            ++stats->drawCalls;
        }
        glBindVertexArray(0);
    }

    // Fills the batches and the flat lists from `f`.
    void build(const Frame& f, int w, int h) {
        for (auto& [key, list] : batches) list.clear();   // keeps each batch's storage for the next frame
        shadows.clear();
        world.clear();
        ui.clear();

        // Camera: our world has +z forward; GL's eye space looks down -z, hence the mirror.
        const CameraView& cam = f.camera;
        Mat4 camWorld = glm::translate(Mat4(1.0f), cam.position) * glm::mat4_cast(cam.rotation);
        Mat4 view = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(camWorld);
        // Kept away from 0 and 180 degrees, where the projection degenerates.
        float fov = std::clamp(cam.fieldOfView, 1.0f, 179.0f);
        Mat4 proj = glm::perspective(glm::radians(fov), float(w) / float(std::max(1, h)),
                                     std::max(0.01f, cam.nearPlane), std::max(cam.nearPlane + 1.0f, cam.farPlane));
        viewProj = proj * view;
        // The fourth argument is the number of pixels one unit covers at distance 1: 360 for a
        // picture 720 high with a 90 degree view. This must be set before any hidden or addRig
        // call below.
        sight.set(viewProj, cam.position, cam.rotation * kForward, float(h) / (2 * std::tan(glm::radians(fov) / 2)),
                  std::max(f.env.fogStart + 0.01f, f.env.fogEnd), f.env.ground.a > 0);
        cameraRight = cam.rotation * kRight;
        cameraUp = cam.rotation * kUp;

        // Ground, meshes, rigs, particles.
        const Environment& env = f.env;
        if (env.ground.a > 0) {
            // The plane is 1 x 1, so it reaches half of this each way: at least 100 units, and at
            // least one and a half times the fog's end.
            float extent = std::max(200.0f, env.fogEnd * 3);
            // Follows the camera in x and z, so its edge stays equally far away wherever the
            // camera goes.
            Mat4 ground = glm::scale(glm::translate(Mat4(1.0f), {cam.position.x, env.groundHeight, cam.position.z}),
                                     Vec3(extent, 1, extent));
            addInstance(MeshLibrary::builtin(BuiltinMesh::Plane), 0, 0, ground, env.ground, 0, false, true, 0);
        }
        for (const MeshDraw& m : f.meshes)
            if (!hidden(m))
                addInstance(m.mesh, m.submesh, m.texture, m.model, m.color, m.dissolve, m.unlit, m.receivesFog,
                            float(m.mesh % 17));
        // Laid out from the last frame's counts, the rigs are written once; a frame that outgrows
        // that layout (more of one model in view) is laid out again from its own.
        for (int pass = 0; pass < 2; ++pass) {
            rigs.begin();
            // Reset in each pass, or a second layout would count the same rigs twice.
            rigsDrawn = 0;
            for (const RigDraw& r : f.rigs) addRig(r);
            if (rigs.laidOut()) break;
        }
        // emitParticles only appends, so last frame's particles have to go first.
        particles.clear();
        for (const ParticleDraw& p : f.particles) emitParticles(p, particles);
        for (const Particle& p : particles)
            addInstance(MeshLibrary::builtin(p.shape), 0, 0, p.model, p.color, 0, p.glow, true, 0);
        for (const BlobShadowDraw& s : f.shadows) addShadow(s.position, s.radius, s.strength);
        for (const SpriteDraw& s : f.sprites) addSprite(s);
        for (const WorldTextDraw& t : f.texts) addWorldText(t);
        for (const UiDraw& d : f.ui) addUi(d);

        // Taken once the last addInstance call has been made; an instance added later would not
        // fit the buffer.
        instanceCount = 0;
        for (auto& [key, list] : batches) instanceCount += list.size();
        stats->instances = static_cast<int>(instanceCount) + rigs.instanceCount();
        stats->rigs = rigsDrawn;
    }

    // The batches go to the instance buffer in key order, each where drawBatches looks for it: no
    // gathering copy of every instance first.
    void uploadInstances() {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Allocates fresh storage without data, so the driver need not wait for draws still
        // reading the old contents.
        glBufferData(GL_ARRAY_BUFFER, instanceCount * sizeof(Instance), nullptr, GL_STREAM_DRAW);
        std::size_t offset = 0;
        for (auto& [key, list] : batches) {
            if (!list.empty())
                glBufferSubData(GL_ARRAY_BUFFER, offset * sizeof(Instance), list.size() * sizeof(Instance),
                                list.data());
            offset += list.size();
        }
    }

    void drawSky(const Frame& f, int w, int h) {
        // With the test off GL writes no depth either, so whatever is drawn later covers the sky.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(skyProgram);
        // Needs this frame's viewProj, so build must have run; the inverse leads from screen
        // positions back into the world.
        setMat4(skyProgram, "uInvViewProj", glm::inverse(viewProj));
        setVec3(skyProgram, "uCamPos", f.camera.position);
        setColor3(skyProgram, "uSky", f.env.sky);
        setColor3(skyProgram, "uFogColor", f.env.fog);
        setVec3(skyProgram, "uLightDir", normalizedOrZero(f.env.lightDirection));
        glUniform2f(glGetUniformLocation(skyProgram, "uViewport"), float(w), float(h));
        glBindVertexArray(skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats->drawCalls;
    }

    // The view and the light of the lit shaders (meshes, and rigs over the same fragment shader).
    void setLighting(GLuint program, const Frame& f) {
        const Environment& env = f.env;
        // glUniform calls act on the program in use, so this has to precede them.
        glUseProgram(program);
        setMat4(program, "uViewProj", viewProj);
        setVec3(program, "uLightDir", normalizedOrZero(env.lightDirection));
        setColor3(program, "uLightColor", env.lightColor);
        setColor3(program, "uAmbient", env.ambient);
        setColor3(program, "uFogColor", env.fog);
        setVec3(program, "uCamPos", f.camera.position);
        // The end is kept at least 0.01 beyond the start so that the fog range is never zero; the
        // flat and rig shadow passes get the same pair.
        glUniform2f(glGetUniformLocation(program, "uFog"), env.fogStart, std::max(env.fogStart + 0.01f, env.fogEnd));
        glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    }

    void draw(const Frame& f, int w, int h) {
        const auto buildStart = std::chrono::steady_clock::now();
        context.resize(w, h);
        ensureTarget(w, h);
        // Has to precede both uploads, which take their sizes and contents from the lists it
        // fills.
        build(f, w, h);
        stats->buildMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();
        // Everything handed to GL before the first draw: the rigs are written into a mapped buffer.
        const auto uploadStart = std::chrono::steady_clock::now();
        rigs.upload();
        uploadInstances();
        stats->uploadMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - uploadStart).count();
        const CameraView& cam = f.camera;
        const Environment& env = f.env;

        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo ? msaaFbo : context.framebuffer());
        glViewport(0, 0, w, h);
        // glClear respects the depth mask, so depth writes must be on for the depth buffer to be
        // cleared.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glClearColor(env.fog.r, env.fog.g, env.fog.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        drawSky(f, w, h);

        // Lit instances.
        glEnable(GL_DEPTH_TEST);
        // Lets a surface at exactly the depth already stored still be drawn.
        glDepthFunc(GL_LEQUAL);
        glFrontFace(GL_CW);   // the mirror in the view turns our counter-clockwise faces around
        glCullFace(GL_BACK);
        setLighting(litProgram, f);
        drawBatches(false);
        setLighting(rigs.program(), f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture(0));   // the rigs' colours are their vertices'
        stats->drawCalls += rigs.draw();

        // Shadows on what is drawn so far, then see-through things and world sprites and text.
        glEnable(GL_BLEND);
        // Alpha gets its own factors so that an opaque target stays opaque: alpha 0.5 over 1 gives
        // 0.5 + 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Blended things are still hidden by solid ones in front, but leave no depth, so they
        // cannot cut holes into what is drawn after them.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(flatProgram);
        glUniform1i(glGetUniformLocation(flatProgram, "uTex"), 0);
        // Matches drawFlat, which binds the atlas to unit 1 and each run's texture to unit 0.
        glUniform1i(glGetUniformLocation(flatProgram, "uAtlas"), 1);
        setVec3(flatProgram, "uCamPos", cam.position);
        setColor3(flatProgram, "uFogColor", env.fog);
        glUniform2f(glGetUniformLocation(flatProgram, "uFog"), env.fogStart,
                    std::max(env.fogStart + 0.01f, env.fogEnd));
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls both kinds of shadow slightly toward the viewer in depth, so they do not flicker
        // against the ground; switched off before anything else is drawn.
        glPolygonOffset(-1, -4);
        drawFlat(shadows, viewProj, true);
        stats->drawCalls += rigs.drawShadows(viewProj, cam.position,
                                             {env.fogStart, std::max(env.fogStart + 0.01f, env.fogEnd)}, env.fog);
        glDisable(GL_POLYGON_OFFSET_FILL);
        // Uses the lighting set before the opaque pass and turns culling on or off per mesh, hence
        // the reset that follows.
        drawBatches(true);
        glDisable(GL_CULL_FACE);   // sprites and text are seen from both sides
        drawFlat(world, viewProj, true);

        // Screen UI, in list order, over everything.
        glDisable(GL_DEPTH_TEST);
        // Maps pixels with the origin at the top left; width and height run right and down.
        drawFlat(ui, glm::ortho(0.0f, float(w), float(h), 0.0f, -1.0f, 1.0f), false);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);

        if (msaaFbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context.framebuffer());
            // Only colour is resolved. Both rectangles must be the same, as OpenGL ES does not
            // scale a multisampled blit.
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        // Leaves the context's own framebuffer bound, which now holds the finished picture.
        glBindFramebuffer(GL_FRAMEBUFFER, context.framebuffer());
    }
};

// ---- public surface -------------------------------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->stats = &stats_; }
// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
Renderer::~Renderer() = default;

Result<std::unique_ptr<Renderer>> Renderer::create(GlContext& context) {
    auto impl = std::make_unique<Impl>(context);
    // On failure `impl` goes out of scope and its destructor frees whatever init had created.
    if (Result<void> r = impl->init(); !r) return fail(r.error());
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::draw(const Frame& frame, int width, int height) {
    auto start = std::chrono::steady_clock::now();
    // Cleared in place: impl_ holds a pointer to this object and adds to its counters while
    // drawing.
    stats_ = {};
    // A size of zero or less becomes 1, so the targets and the aspect ratio stay valid.
    impl_->draw(frame, std::max(1, width), std::max(1, height));
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::uint8_t> Renderer::readPixels(int& width, int& height) const {
    width = impl_->targetWidth;
    height = impl_->targetHeight;
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    // Both sizes are 0 until a frame has been drawn; savePng turns the empty result into an error.
    if (pixels.empty()) return pixels;
    // Reads the resolved picture, not the multisampled target, which glReadPixels cannot read.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->context.framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom to top.
    const std::size_t row = std::size_t(width) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from the outside in: with height 5, rows 0 and 4, then 1 and 3; row 2 stays where
    // it is.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = pixels.data() + y * row;
        std::uint8_t* b = pixels.data() + (height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;   // the picture is opaque
    return pixels;
}

Result<void> Renderer::savePng(const std::filesystem::path& file) const {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = readPixels(w, h);
    if (pixels.empty()) return fail("screenshot " + file.string() + ": no frame has been drawn yet");
    return writePng(file, w, h, pixels);
}

TextureId Renderer::createTexture(int width, int height, const std::uint8_t* rgba, bool repeat) {
    // 0 is the handle for no texture, so bad input gives a handle that draws as white.
    if (width <= 0 || height <= 0 || !rgba) return 0;
    // Holds its own copy of the pixels, so the caller's buffer may go once this returns; `rgba`
    // must supply width * height * 4 bytes.
    auto pixels = std::make_shared<TexturePixels>();
    *pixels = {width, height, std::vector<std::uint8_t>(rgba, rgba + std::size_t(width) * height * 4), repeat, true};
    const TextureId id = TextureLibrary::add("", std::move(pixels));
    // Uploads at once rather than in the first frame that names the texture.
    impl_->texture(id);
    return id;
}

}   // namespace platform::render
