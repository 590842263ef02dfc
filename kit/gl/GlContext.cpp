/*
 * Keeps GL resources for each context in a map keyed by the kit's context id, each entry created
 * by current() the first time that context is live and current. Objects released while another
 * context is current go into their own context's pending list, and flushReleases deletes them
 * later; drawTexturedQuad flushes before it draws. drawTexturedQuad writes a four-vertex strip
 * into a shared buffer and draws it through one of three routes: a pipeline of two separate
 * programs, a single program recorded by setActiveProgram, or the kit's own texture program. The
 * texture program, the black texture and the maximum texture size are each made or queried once
 * per context.
 */
#include "kit/gl/GlContext.h"

#include "kit/gl/Program.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "kit/core/app.h"
#include "kit/core/log.h"
#include "kit/gl/Draw.h"

namespace kit::gl {
namespace {

// A deletion queued for a context that was not current when its object was released.
struct PendingRelease {
    ObjectKind kind;
    GLuint name;
};

struct ContextResources {
    GLuint quadBuffer = 0;
    GLuint textureProgram = 0;
    GLint textureMvp = -1;
    GLint textureColor = -1;
    GLint textureSampler = -1;
    GLuint black = 0;
    // activeVertexProgram equals activeProgram unless a pipeline is begun; drawTexturedQuad picks
    // its route by comparing the two.
    GLuint activeProgram = 0;
    GLuint activeVertexProgram = 0;
    int maxTextureSize = 0;
    bool broken = false;  // the kit's own program failed: draw nothing
    std::vector<PendingRelease> pending;
};

std::mutex g_mutex;  // guards g_contexts' map shape (objects may die on any thread at exit)
std::atomic<bool> g_separateProgramsAllowed{true};  // tests only
std::unordered_map<std::uint64_t, ContextResources> g_contexts;

const char* const kTextureVert = R"(#version 150
in vec4 position;
in vec2 texcoord;
uniform mat4 modelViewProjectionMatrix;
out vec2 uv;
void main() {
    uv = texcoord;
    gl_Position = modelViewProjectionMatrix * position;
}
)";

const char* kTextureFrag = R"(#version 150
uniform sampler2D tex0;
uniform vec4 globalColor;
in vec2 uv;
out vec4 outputColor;
void main() {
    outputColor = texture(tex0, uv) * globalColor;
}
)";


// The name must belong to the context that is current, since the delete calls act on that context.
void deleteNow(const PendingRelease& r) {
    switch (r.kind) {
        case ObjectKind::Texture: glDeleteTextures(1, &r.name); break;
        case ObjectKind::Framebuffer: glDeleteFramebuffers(1, &r.name); break;
        case ObjectKind::Program: glDeleteProgram(r.name); break;
        case ObjectKind::Pipeline: glDeleteProgramPipelines(1, &r.name); break;
    }
}

// Resources of the current context, created on first use. Null without one.
ContextResources* current() {
    std::uint64_t id = kit::currentContextId();
    // Id 0 means no current context; a dead context gets no entry. operator[] adds a default entry
    // on first use, and pointers to unordered_map elements stay valid when other entries are
    // added.
    if (id == 0 || !kit::contextAlive(id)) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    return &g_contexts[id];
}

// Builds at most once: after a failure `broken` stays set, so the build is not retried in that
// context.
bool ensureQuad(ContextResources& r) {
    if (r.broken) return false;
    if (r.textureProgram != 0) return true;
    GLuint p = buildProgram(kTextureVert, kTextureFrag, "the kit's texture program", "gl");
    if (p == 0) {
        r.broken = true;
        return false;
    }
    r.textureProgram = p;
    r.textureMvp = glGetUniformLocation(p, "modelViewProjectionMatrix");
    r.textureColor = glGetUniformLocation(p, "globalColor");
    r.textureSampler = glGetUniformLocation(p, "tex0");
    glGenBuffers(1, &r.quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, r.quadBuffer);
    // 24 floats: 4 vertices of 6 floats each (vec4 position, vec2 texcoord). Only the storage is
    // made here; each draw fills it with glBufferSubData.
    glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 24, nullptr, GL_DYNAMIC_DRAW);
    return true;
}

}  // namespace

bool haveContext() { return current() != nullptr; }

void release(ObjectKind kind, GLuint name, std::uint64_t ctx) {
    // A null name, no context or a dead context means nothing is deleted or queued.
    if (name == 0 || ctx == 0 || !kit::contextAlive(ctx)) return;
    if (kit::currentContextId() == ctx) {
        deleteNow({kind, name});
        return;
    }
    // Queued under the lock, because release may run on any thread; this adds an entry for `ctx`
    // if it has none yet.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_contexts[ctx].pending.push_back({kind, name});
}

void flushReleases() {
    ContextResources* r = current();
    if (r == nullptr || r->pending.empty()) return;
    for (const auto& p : r->pending) deleteNow(p);
    r->pending.clear();
}

void setActiveProgram(GLuint program, GLuint vertexProgram) {
    if (ContextResources* r = current()) {
        r->activeProgram = program;
        // A vertex program of 0 is stored as `program` itself, so equal values mean one whole
        // program.
        r->activeVertexProgram = vertexProgram != 0 ? vertexProgram : program;
    }
}

GLuint activeProgram() {
    ContextResources* r = current();
    return r ? r->activeProgram : 0;
}

GLuint activeVertexProgram() {
    ContextResources* r = current();
    return r ? r->activeVertexProgram : 0;
}

bool separatePrograms() {
    // Answers yes only if the driver has the extension and tests have not turned it off.
    return GLEW_ARB_separate_shader_objects != 0 && g_separateProgramsAllowed.load(std::memory_order_relaxed);
}

void setSeparateProgramsAllowed(bool allowed) { g_separateProgramsAllowed.store(allowed, std::memory_order_relaxed); }

const char* textureVertexSource() { return kTextureVert; }

GLuint blackTexture() {
    ContextResources* r = current();
    if (r == nullptr) return 0;
    if (r->black == 0) {
        const unsigned char pixel[4] = {0, 0, 0, 255};
        glGenTextures(1, &r->black);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, r->black);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // A 1-pixel upload with alignment 1; afterwards the alignment is set to 4, GL's initial
        // value.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    return r->black;
}

int reportErrors(const char* where) {
    if (current() == nullptr) return 0;
    int count = 0;
    // Stops after 16 errors, so a call cannot loop on errors; any further errors stay pending for
    // the next call.
    for (GLenum err = glGetError(); err != GL_NO_ERROR && count < 16; err = glGetError()) {
        ++count;
        kit::log(OF_LOG_ERROR, "gl", std::string("GL error ") + std::to_string(err) + " in " + where);
    }
    return count;
}

int maxTextureSize() {
    ContextResources* r = current();
    if (r == nullptr) return 0;
    // 0 means the size has not been queried yet; the result is kept for later calls.
    if (r->maxTextureSize == 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &r->maxTextureSize);
    return r->maxTextureSize;
}

void pointQuadAttributes() {
    glEnableVertexAttribArray(0);
    // Stride of 6 floats, with texcoord 4 floats in, matching the rows of v in drawTexturedQuad.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(4 * sizeof(float)));
}

void drawTexturedQuad(GLuint texture, float x, float y, float w, float h) {
    ContextResources* r = current();
    // If the kit's program cannot be built, nothing is drawn, even through a user program.
    if (r == nullptr || texture == 0 || !ensureQuad(*r)) return;
    if (!r->pending.empty()) flushReleases();

    // Two triangles as a strip: top left, bottom left, top right, bottom right.
    const float v[24] = {
        x,     y,     0.f, 1.f, 0.f, 0.f,  //
        x,     y + h, 0.f, 1.f, 0.f, 1.f,  //
        x + w, y,     0.f, 1.f, 1.f, 0.f,  //
        x + w, y + h, 0.f, 1.f, 1.f, 1.f,
    };
    glBindBuffer(GL_ARRAY_BUFFER, r->quadBuffer);
    // Overwrites the whole buffer, 24 floats, so earlier quads leave nothing behind.
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(v), v);
    pointQuadAttributes();

    // Uses the projection and model-view in force at this call.
    const glm::mat4 mvp = kit::currentProjection() * kit::currentModelView();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (r->activeProgram != 0 && r->activeVertexProgram != r->activeProgram) {
        // A pipeline is begun: the matrix goes to its vertex program, the
        // picture's unit to both.
        const GLuint vertex = r->activeVertexProgram;
        // The uniforms are looked up on every draw; a program without one (location -1) is left
        // alone.
        GLint mvpLoc = glGetUniformLocation(vertex, "modelViewProjectionMatrix");
        if (mvpLoc >= 0) glProgramUniformMatrix4fv(vertex, mvpLoc, 1, GL_FALSE, glm::value_ptr(mvp));
        // glProgramUniform sets a uniform without putting the program in use, so both programs of
        // the pipeline get tex0 = unit 0.
        for (GLuint p : {vertex, r->activeProgram}) {
            GLint texLoc = glGetUniformLocation(p, "tex0");
            if (texLoc >= 0) glProgramUniform1i(p, texLoc, 0);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else if (r->activeProgram != 0) {
        // A user program is begun: it gets the geometry, the matrix and the
        // picture on unit 0; everything else it keeps from before.
        GLint mvpLoc = glGetUniformLocation(r->activeProgram, "modelViewProjectionMatrix");
        if (mvpLoc >= 0) glUniformMatrix4fv(mvpLoc, 1, GL_FALSE, glm::value_ptr(mvp));
        GLint texLoc = glGetUniformLocation(r->activeProgram, "tex0");
        if (texLoc >= 0) glUniform1i(texLoc, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        // The texture is multiplied by the current colour, so whatever colour was set last tints
        // this draw.
        const glm::vec4 color = kit::currentColor();
        glUseProgram(r->textureProgram);
        glUniformMatrix4fv(r->textureMvp, 1, GL_FALSE, glm::value_ptr(mvp));
        glUniform4f(r->textureColor, color.r, color.g, color.b, color.a);
        glUniform1i(r->textureSampler, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Afterwards no program is in use.
        glUseProgram(0);
    }
    // Only attribute 1 is turned off; attribute 0 stays enabled.
    glDisableVertexAttribArray(1);
}

}  // namespace kit::gl
