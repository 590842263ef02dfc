#pragma once
// The kit's immediate drawing: a matrix stack, a lasting current colour, the
// fill flag, lines and ellipses.
//
// The current colour is never reset by the kit: whatever was set last tints
// every later draw, texture draws included (they multiply by currentColor()).
// Drawing happens in the current window's GL context; with no live context
// (headless tests) the calls only update the state and the recorder.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "kit/gl/Color.h"

void ofPushMatrix();
void ofPopMatrix();  // an unmatched pop is ignored
void ofTranslate(float x, float y, float z = 0);
// Rotations turn the local frame (post-multiplied), as the translations do.
void ofRotateXDeg(float deg);
void ofRotateYDeg(float deg);
void ofRotateZDeg(float deg);
void ofRotateXRad(float rad);
void ofRotateYRad(float rad);
void ofRotateZRad(float rad);

// Channels are clamped to 0..255.
void ofSetColor(int r, int g, int b, int a = 255);
void ofSetColor(int gray);
void ofSetColor(const ofColor& c);

void ofFill();
void ofNoFill();
bool ofGetFill();

void ofDrawLine(float x1, float y1, float x2, float y2);
void ofDrawLine(const glm::vec3& a, const glm::vec3& b);
// Centred on (x, y); w and h are the full width and height.
void ofDrawCircle(float x, float y, float r);
void ofDrawEllipse(float x, float y, float w, float h);

inline float ofLerp(float start, float stop, float amount) { return start + (stop - start) * amount; }

namespace kit {

// Many lines in one go, as ofDrawLine(points[2i], points[2i + 1]) for each
// pair would draw them, in one GL draw call. Recorded as separate lines.
void drawLines(const glm::vec3* points, int pointCount);

// Screen set-up: a perspective view in which z = 0 maps one to one to pixels,
// origin top left, y down. `flipY` is for drawing into a framebuffer, so that
// its texture keeps row 0 at the picture's top. Resets the matrix stack.
void setupScreen(int width, int height, bool flipY);

const glm::mat4& currentModelView();
const glm::mat4& currentProjection();
glm::vec4 currentColor();  // 0..1 floats

// The view state that a framebuffer's begin/end saves and restores around its
// own set-up (projection, model-view and the stack below it).
struct ScreenState {
    glm::mat4 projection{1.0f};
    glm::mat4 modelView{1.0f};
    std::vector<glm::mat4> stack;
};
ScreenState saveScreen();
void restoreScreen(const ScreenState& state);

// Test seam: while a recorder lives, every drawing call and state change is
// recorded. With `alsoDraw` false nothing reaches GL.
struct DrawEvent {
    enum class Kind { Line, Ellipse, Color, Fill, PushMatrix, PopMatrix, Translate, Rotate };
    Kind kind = Kind::Line;
    glm::vec3 a{0.0f};   // Line: start; Ellipse: centre; Translate: offset
    glm::vec3 b{0.0f};   // Line: end
    float width = 0.0f;  // Ellipse
    float height = 0.0f;
    char axis = 0;       // Rotate: 'x', 'y' or 'z'
    float radians = 0.0f;
    ofColor color;       // Color: the colour set; Line/Ellipse: the colour drawn with
    bool fill = true;    // Fill: the flag set; Line/Ellipse: the flag drawn with
    glm::mat4 modelView{1.0f};  // Line/Ellipse: the model-view in force
};

class DrawRecorder {
public:
    explicit DrawRecorder(bool alsoDraw = false);
    ~DrawRecorder();
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    const std::vector<DrawEvent>& events() const { return events_; }
    std::vector<DrawEvent> of(DrawEvent::Kind kind) const;
    std::vector<DrawEvent> lines() const { return of(DrawEvent::Kind::Line); }
    std::vector<DrawEvent> ellipses() const { return of(DrawEvent::Kind::Ellipse); }
    std::vector<DrawEvent> colors() const { return of(DrawEvent::Kind::Color); }
    void clear() { events_.clear(); }
    bool alsoDraw() const { return alsoDraw_; }

    void record(const DrawEvent& e) { events_.push_back(e); }

private:
    std::vector<DrawEvent> events_;
    bool alsoDraw_;
    DrawRecorder* previous_;
};

// Puts the drawing state back to its start (white, filled, identity matrices,
// empty stack). For tests; the program itself never resets the colour.
void resetDrawState();

}  // namespace kit
