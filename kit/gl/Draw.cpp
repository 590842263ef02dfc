/*
 * Keeps the kit's immediate-mode drawing state (projection, a model-view matrix with a push/pop
 * stack, colour and fill) in one global, and draws lines and ellipses with a small shader program
 * and vertex buffer made for each GL context. Each drawing call first reports itself to the active
 * DrawRecorder, if there is one, and then uploads its vertices through submit unless the recorder
 * chose not to draw. submit finds or builds the current context's resources, sets the matrix and
 * colour uniforms, and restores the caller's program, vertex array and buffer bindings afterwards.
 * setupScreen sets the matrices for a target of a given size, and saveScreen and restoreScreen
 * copy that matrix state out and back.
 */
#include "kit/gl/Draw.h"

#include "kit/gl/Program.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "kit/core/app.h"
#include "kit/core/log.h"

namespace {

// Drawing runs on the main thread only, like the rest of the kit's GL work.
struct DrawState {
    // The projection stays the identity until setupScreen runs.
    glm::mat4 projection{1.0f};
    glm::mat4 modelView{1.0f};
    // ofPushMatrix saves model-view matrices here; ofPopMatrix on an empty stack leaves the matrix
    // as it is.
    std::vector<glm::mat4> stack;
    ofColor color{255, 255, 255, 255};
    bool fill = true;
};

DrawState g_state;
// The innermost live recorder. Recorders nest through their previous_ field, which the destructor
// puts back.
kit::DrawRecorder* g_recorder = nullptr;

constexpr int kEllipseSegments = 48;
// Vertices the buffer of each context holds: a filled ellipse, or a batch of
// lines (an even number).
constexpr int kVertexCapacity = 128;
// A filled ellipse needs the centre, 48 rim vertices and a repeat of the first rim vertex, 50 in
// all. An even capacity keeps line chunks from splitting a pair.
static_assert(kVertexCapacity >= kEllipseSegments + 2 && kVertexCapacity % 2 == 0);
constexpr float kPi = 3.14159265358979323846f;

bool recording() { return g_recorder != nullptr; }
// True when there is no recorder, or when the active one was made with alsoDraw.
bool drawingToGl() { return g_recorder == nullptr || g_recorder->alsoDraw(); }

void record(kit::DrawEvent e) {
    if (!g_recorder) return;
    // Lines and ellipses carry a snapshot of the colour, fill and transform in effect when they
    // were drawn; the other kinds already carry their own data.
    if (e.kind == kit::DrawEvent::Kind::Line || e.kind == kit::DrawEvent::Kind::Ellipse) {
        e.color = g_state.color;
        e.fill = g_state.fill;
        e.modelView = g_state.modelView;
    }
    g_recorder->record(e);
}

// ---- GL resources, one set per context (programs and vertex arrays are not
// shared between the kit's contexts) -----------------------------------------

const char* kVertexSource = R"(#version 150
in vec4 position;
uniform mat4 modelViewProjectionMatrix;
void main() {
    gl_Position = modelViewProjectionMatrix * position;
}
)";

const char* kFragmentSource = R"(#version 150
uniform vec4 globalColor;
out vec4 outputColor;
void main() {
    outputColor = globalColor;
}
)";

struct ContextResources {
    bool ok = false;
    GLuint program = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLint mvpLocation = -1;
    GLint colorLocation = -1;
};

// Keyed by context id, because programs and vertex arrays belong to a single context.
std::map<std::uint64_t, ContextResources> g_resources;


ContextResources makeResources() {
    ContextResources r;
    r.program = kit::gl::buildProgram(kVertexSource, kFragmentSource, "the kit's drawing program", "draw");
    // On a failed build, ok stays false and that entry stays in the map, so currentResources
    // returns null for this context without retrying while the context lives.
    if (r.program == 0) return r;
    r.mvpLocation = glGetUniformLocation(r.program, "modelViewProjectionMatrix");
    r.colorLocation = glGetUniformLocation(r.program, "globalColor");

    // The bindings are saved because binding the new objects changes global GL state the caller
    // may rely on.
    GLint previousVao = 0, previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGenVertexArrays(1, &r.vao);
    glGenBuffers(1, &r.vbo);
    glBindVertexArray(r.vao);
    glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
    // Sized once for kVertexCapacity vertices of three floats (1536 bytes); submit only overwrites
    // the start of it, so no draw may send more vertices than this.
    glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 3 * kVertexCapacity, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    // Three tightly packed floats per vertex; the shader's vec4 position gets w = 1 from GL's
    // default.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    r.ok = true;
    return r;
}

// The resources of the current context, made on first use; null when there is
// no live context to draw in or the program could not be built.
ContextResources* currentResources() {
    const std::uint64_t id = kit::currentContextId();
    // An id of 0 means no context is current.
    if (id == 0 || !kit::contextAlive(id)) return nullptr;
    auto it = g_resources.find(id);
    if (it == g_resources.end()) {
        // Forget contexts that are gone; their objects went with them.
        for (auto dead = g_resources.begin(); dead != g_resources.end();)
            dead = kit::contextAlive(dead->first) ? std::next(dead) : g_resources.erase(dead);
        it = g_resources.emplace(id, makeResources()).first;
    }
    return it->second.ok ? &it->second : nullptr;
}

// Draws vertices (x, y, z triples) in the current colour through the current
// matrices, leaving the caller's program and vertex array bound afterwards.
void submit(GLenum mode, const float* vertices, int count) {
    // In record-only mode no GL call is made at all.
    if (!drawingToGl()) return;
    ContextResources* r = currentResources();
    if (!r) return;
    GLint previousProgram = 0, previousVao = 0, previousBuffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);

    glUseProgram(r->program);
    // The product is rebuilt on every draw, so matrix changes made between calls take effect at
    // once.
    const glm::mat4 mvp = g_state.projection * g_state.modelView;
    glUniformMatrix4fv(r->mvpLocation, 1, GL_FALSE, glm::value_ptr(mvp));
    // The shader takes channels in 0..1: the colour (255, 128, 0, 255) becomes (1, 0.502, 0, 1).
    const glm::vec4 c = kit::currentColor();
    glUniform4f(r->colorLocation, c.r, c.g, c.b, c.a);
    glBindVertexArray(r->vao);
    glBindBuffer(GL_ARRAY_BUFFER, r->vbo);
    // The data is written from offset 0 over the previous draw's vertices; every caller keeps
    // count at or below kVertexCapacity.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(float) * 3 * count), vertices);
    glDrawArrays(mode, 0, count);

    glBindVertexArray(static_cast<GLuint>(previousVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    glUseProgram(static_cast<GLuint>(previousProgram));
}

void rotate(char axis, float radians) {
    // Any character other than 'x' or 'y' selects the z axis.
    const glm::vec3 v = axis == 'x' ? glm::vec3(1, 0, 0) : axis == 'y' ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    // glm::rotate right-multiplies, so the rotation happens in the current local frame, inside the
    // transforms applied before it.
    g_state.modelView = glm::rotate(g_state.modelView, radians, v);
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::Rotate;
        e.axis = axis;
        e.radians = radians;
        record(e);
    }
}

constexpr float kDegToRad = kPi / 180.0f;

}  // namespace

void ofPushMatrix() {
    g_state.stack.push_back(g_state.modelView);
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::PushMatrix;
        record(e);
    }
}

void ofPopMatrix() {
    // A pop without a matching push changes nothing, but the event is still recorded.
    if (!g_state.stack.empty()) {
        g_state.modelView = g_state.stack.back();
        g_state.stack.pop_back();
    }
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::PopMatrix;
        record(e);
    }
}

void ofTranslate(float x, float y, float z) {
    g_state.modelView = glm::translate(g_state.modelView, glm::vec3(x, y, z));
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::Translate;
        e.a = glm::vec3(x, y, z);
        record(e);
    }
}

void ofRotateXRad(float rad) { rotate('x', rad); }
void ofRotateYRad(float rad) { rotate('y', rad); }
void ofRotateZRad(float rad) { rotate('z', rad); }
void ofRotateXDeg(float deg) { rotate('x', deg * kDegToRad); }
void ofRotateYDeg(float deg) { rotate('y', deg * kDegToRad); }
void ofRotateZDeg(float deg) { rotate('z', deg * kDegToRad); }

void ofSetColor(const ofColor& c) {
    g_state.color = ofColor(c.r, c.g, c.b, c.a);  // re-clamped: fields are public
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::Color;
        e.color = g_state.color;
        record(e);
    }
}
void ofSetColor(int r, int g, int b, int a) { ofSetColor(ofColor(r, g, b, a)); }
// A grey colour is always fully opaque.
void ofSetColor(int gray) { ofSetColor(ofColor(gray, gray, gray, 255)); }

void ofFill() {
    g_state.fill = true;
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::Fill;
        e.fill = true;
        record(e);
    }
}
void ofNoFill() {
    g_state.fill = false;
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::Fill;
        e.fill = false;
        record(e);
    }
}
bool ofGetFill() { return g_state.fill; }

void ofDrawLine(float x1, float y1, float x2, float y2) { ofDrawLine(glm::vec3(x1, y1, 0), glm::vec3(x2, y2, 0)); }

void ofDrawLine(const glm::vec3& a, const glm::vec3& b) {
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::Line;
        e.a = a;
        e.b = b;
        record(e);
    }
    const float v[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
    submit(GL_LINES, v, 2);
}

namespace kit {
void drawLines(const glm::vec3* points, int pointCount) {
    if (points == nullptr || pointCount < 2) return;
    // Clearing the low bit drops an unpaired last point: 5 points draw 2 lines.
    pointCount &= ~1;
    if (recording()) {
        for (int i = 0; i < pointCount; i += 2) {
            kit::DrawEvent e;
            e.kind = kit::DrawEvent::Kind::Line;
            e.a = points[i];
            e.b = points[i + 1];
            record(e);
        }
    }
    if (!drawingToGl()) return;
    // Sent in chunks that fit the shared vertex buffer.
    std::array<float, 3 * kVertexCapacity> v{};
    // Chunks of 128 points: 300 points go as 128, 128 and 44. All are even, so no line is split
    // across two draws.
    for (int start = 0; start < pointCount; start += kVertexCapacity) {
        const int n = std::min(kVertexCapacity, pointCount - start);
        for (int i = 0; i < n; ++i) {
            v[3 * i + 0] = points[start + i].x;
            v[3 * i + 1] = points[start + i].y;
            v[3 * i + 2] = points[start + i].z;
        }
        submit(GL_LINES, v.data(), n);
    }
}
}  // namespace kit

// The radius is doubled because ofDrawEllipse takes width and height.
void ofDrawCircle(float x, float y, float r) { ofDrawEllipse(x, y, 2.0f * r, 2.0f * r); }

void ofDrawEllipse(float x, float y, float w, float h) {
    if (recording()) {
        kit::DrawEvent e;
        e.kind = kit::DrawEvent::Kind::Ellipse;
        e.a = glm::vec3(x, y, 0);
        e.width = w;
        e.height = h;
        record(e);
    }
    if (!drawingToGl()) return;
    // A fan around the centre when filled, a closed loop of the rim otherwise.
    std::array<float, 3 * (kEllipseSegments + 2)> v{};
    int n = 0;
    // The fill mode is read at draw time, so a later ofNoFill does not affect shapes already
    // drawn.
    const bool fill = g_state.fill;
    if (fill) {
        v[0] = x;
        v[1] = y;
        v[2] = 0.0f;
        n = 1;
    }
    // When filled, the loop runs one step more and i % 48 wraps the last step back to angle 0,
    // closing the fan (1 + 49 = 50 vertices); GL_LINE_LOOP closes the outline of 48 vertices
    // itself.
    const int rim = fill ? kEllipseSegments + 1 : kEllipseSegments;
    for (int i = 0; i < rim; ++i) {
        const float t = 2.0f * kPi * static_cast<float>(i % kEllipseSegments) / static_cast<float>(kEllipseSegments);
        v[3 * n + 0] = x + 0.5f * w * std::cos(t);
        v[3 * n + 1] = y + 0.5f * h * std::sin(t);
        v[3 * n + 2] = 0.0f;
        ++n;
    }
    submit(fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP, v.data(), n);
}

namespace kit {

void setupScreen(int width, int height, bool flipY) {
    // A width or height of 0 or less counts as 1, so the aspect ratio and the eye distance never
    // divide by zero.
    const float w = static_cast<float>(width > 0 ? width : 1);
    const float h = static_cast<float>(height > 0 ? height : 1);
    // 60 degrees of vertical view, the eye placed so that the z = 0 plane
    // fills the view exactly.
    const float fov = 60.0f * kDegToRad;
    // For h = 600: tan(30°) ≈ 0.577, so eyeZ ≈ 519.6, near ≈ 52 and far ≈ 5196, which keeps the z
    // = 0 plane well inside the depth range.
    const float eyeZ = (h * 0.5f) / std::tan(fov * 0.5f);
    g_state.projection = glm::perspective(fov, w / h, eyeZ / 10.0f, eyeZ * 10.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(w * 0.5f, h * 0.5f, eyeZ), glm::vec3(w * 0.5f, h * 0.5f, 0.0f),
                                       glm::vec3(0.0f, 1.0f, 0.0f));
    // In the view, y grows upwards. A window wants y = 0 at its top; a
    // framebuffer wants y = 0 at its first row, which is the texture's top.
    if (flipY)
        g_state.modelView = view;
    else
        g_state.modelView = glm::scale(glm::translate(view, glm::vec3(0.0f, h, 0.0f)), glm::vec3(1.0f, -1.0f, 1.0f));
    // Any pushes made before the reset are dropped, so a later pop cannot bring back a matrix from
    // the previous setup.
    g_state.stack.clear();
}

const glm::mat4& currentModelView() { return g_state.modelView; }
const glm::mat4& currentProjection() { return g_state.projection; }

glm::vec4 currentColor() {
    const ofColor& c = g_state.color;
    return glm::vec4(c.r, c.g, c.b, c.a) / 255.0f;
}

// The push stack is copied along with both matrices, so a restore also undoes pushes made in
// between.
ScreenState saveScreen() { return ScreenState{g_state.projection, g_state.modelView, g_state.stack}; }

void restoreScreen(const ScreenState& state) {
    g_state.projection = state.projection;
    g_state.modelView = state.modelView;
    g_state.stack = state.stack;
}

// Each new recorder makes itself active and remembers the previous one, so recorders must be
// destroyed in reverse order of construction.
DrawRecorder::DrawRecorder(bool alsoDraw) : alsoDraw_(alsoDraw), previous_(g_recorder) { g_recorder = this; }
DrawRecorder::~DrawRecorder() { g_recorder = previous_; }

// Keeps recording order while filtering by kind.
std::vector<DrawEvent> DrawRecorder::of(DrawEvent::Kind kind) const {
    std::vector<DrawEvent> out;
    for (const DrawEvent& e : events_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

void resetDrawState() {
    // Only the matrices, stack, colour and fill are reset; the active recorder and each context's
    // GL resources are left as they are.
    g_state = DrawState{};
}

}  // namespace kit
