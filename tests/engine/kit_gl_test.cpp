// The kit's GL objects on a real (software) context: uploads with padded
// rows, upright copies through framebuffers, the lasting colour, programs
// that fail to load, sizes that cannot be allocated.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GlTestWindow.h"
#include "kit/core/log.h"
#include "kit/gl/Draw.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/Program.h"
#include "kit/gl/ProgramWorker.h"
#include "kit/gl/RendererMemory.h"
#include "kit/gl/ofFbo.h"
#include "kit/gl/ofShader.h"
#include "kit/gl/ofTexture.h"
#include "support/DriverLog.h"
#include "support/GlWindow.h"
#include "tests/support/TestSupport.h"

using enginetest::kProbeVert;
using enginetest::pixelAt;

namespace {

std::vector<unsigned char> readBack(const ofFbo& fbo) {
    std::vector<unsigned char> px(static_cast<size_t>(fbo.getWidth() * fbo.getHeight() * 4));
    EXPECT_TRUE(fbo.readPixels(px.data()));
    return px;
}

// A w x h RGB picture, top half red and bottom half blue, rows padded to
// `stride` bytes with garbage.
std::vector<unsigned char> topRedBottomBlue(int w, int h, int stride) {
    std::vector<unsigned char> px(static_cast<size_t>(stride * h), 77);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[static_cast<size_t>(y * stride + x * 3)];
            const bool top = y < h / 2;
            p[0] = top ? 255 : 0;
            p[1] = 0;
            p[2] = top ? 0 : 255;
        }
    return px;
}

class KitGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL();
        kit::resetDrawState();
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        if (enginetest::glWindow()) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            kit::resetDrawState();
        }
    }
};

TEST_F(KitGl, UploadsAnyRowStrideAndKeepsRowZeroOnTopThroughCopies) {
    // Tightly packed, padded to 4 bytes, and a stride GL cannot describe.
    for (int stride : {5 * 3, 16, 17, 24}) {
        SCOPED_TRACE(stride);
        const int w = 5, h = 4;
        auto pixels = topRedBottomBlue(w, h, stride);
        ofTexture tex;
        tex.loadData(pixels.data(), w, h, GL_RGB, stride);
        ASSERT_TRUE(tex.isAllocated());
        EXPECT_EQ(tex.getWidth(), 5.0f);

        ofFbo a, b;
        a.allocate(w, h);
        b.allocate(w, h);
        a.begin();
        ofClear(0, 0, 0, 255);
        tex.draw(0, 0);
        a.end();
        b.begin();  // a second copy must stay upright too
        ofClear(0, 0, 0, 255);
        a.draw(0, 0);
        b.end();
        for (const ofFbo* f : {&a, &b}) {
            auto px = readBack(*f);
            auto top = pixelAt(px, w, 2, 0);
            auto bottom = pixelAt(px, w, 2, h - 1);
            EXPECT_EQ(top.r, 255);
            EXPECT_EQ(top.b, 0);
            EXPECT_EQ(bottom.r, 0);
            EXPECT_EQ(bottom.b, 255);
            EXPECT_EQ(top.a, 255);
        }
    }
}

TEST_F(KitGl, ReloadingTheSameSizeKeepsTheTextureObject) {
    auto pixels = topRedBottomBlue(8, 8, 24);
    ofTexture tex;
    tex.loadData(pixels.data(), 8, 8, GL_RGB);
    const unsigned id = tex.getTextureId();
    tex.loadData(pixels.data(), 8, 8, GL_RGB);
    EXPECT_EQ(tex.getTextureId(), id);
    tex.clear();
    EXPECT_FALSE(tex.isAllocated());
    EXPECT_EQ(tex.getWidth(), 0.0f);
}

TEST_F(KitGl, TextureDrawsAreMultipliedByTheLastingColour) {
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    ofTexture tex;
    tex.loadData(white.data(), 4, 4, GL_RGBA);
    ofFbo fbo;
    fbo.allocate(4, 4);
    ofSetColor(255, 128, 0);
    fbo.begin();
    ofClear(0, 0, 0, 255);
    tex.draw(0, 0);
    fbo.end();
    auto p = pixelAt(readBack(fbo), 4, 1, 1);
    EXPECT_EQ(p.r, 255);
    EXPECT_NEAR(p.g, 128, 1);
    EXPECT_EQ(p.b, 0);
}

TEST_F(KitGl, StretchedDrawFillsTheGivenRectangleOnly) {
    const std::vector<unsigned char> white(2 * 2 * 4, 255);
    ofTexture tex;
    tex.loadData(white.data(), 2, 2, GL_RGBA);
    ofFbo fbo;
    fbo.allocate(16, 8);
    fbo.begin();
    ofClear(0, 0, 0, 255);
    tex.draw(4, 2, 8, 4);  // x 4..12, y 2..6
    fbo.end();
    auto px = readBack(fbo);
    EXPECT_EQ(pixelAt(px, 16, 4, 2).r, 255);
    EXPECT_EQ(pixelAt(px, 16, 11, 5).r, 255);
    EXPECT_EQ(pixelAt(px, 16, 3, 2).r, 0);
    EXPECT_EQ(pixelAt(px, 16, 12, 2).r, 0);
    EXPECT_EQ(pixelAt(px, 16, 4, 1).r, 0);
    EXPECT_EQ(pixelAt(px, 16, 4, 6).r, 0);
}

TEST_F(KitGl, BadSizesAreReportedAndLeaveObjectsUnallocated) {
    kit::ConsoleCapture console;
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{1 << 20, 4}}) {
        ofFbo fbo;
        fbo.allocate(w, h);
        EXPECT_FALSE(fbo.isAllocated());
        fbo.begin();  // all no-ops
        ofClear(0, 0, 0, 255);
        fbo.end();
        fbo.draw(0, 0);
        ofTexture tex;
        tex.allocate(w, h);
        EXPECT_FALSE(tex.isAllocated());
    }
    EXPECT_TRUE(console.contains("cannot allocate a framebuffer of 0 x 10"));
    EXPECT_TRUE(console.contains("cannot allocate a texture of 1048576 x 4"));
}

TEST_F(KitGl, RendererMemoryComesFromTheDriverAndTheSystem) {
    const kit::gl::RendererMemory memory = kit::gl::rendererMemory();
    EXPECT_GT(memory.systemAvailableBytes, 0u);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr) {
        // Mesa answers through GLX: the machine's memory, shared with the system.
        EXPECT_GT(memory.driverBytes, 0u);
        EXPECT_TRUE(memory.unified);
        EXPECT_EQ(kit::gl::textureRoom(memory, 0).where, "system memory");
    }
}

TEST_F(KitGl, FramebufferEndRestoresTheOuterTargetAndView) {
    ofFbo outer, inner;
    outer.allocate(8, 8);
    inner.allocate(4, 4);
    outer.begin();
    ofClear(0, 0, 0, 255);
    inner.begin();
    ofClear(255, 255, 255, 255);
    inner.end();
    inner.draw(2, 2);  // back in the outer framebuffer's 8 x 8 view
    outer.end();
    auto px = readBack(outer);
    EXPECT_EQ(pixelAt(px, 8, 2, 2).r, 255);
    EXPECT_EQ(pixelAt(px, 8, 5, 5).r, 255);
    EXPECT_EQ(pixelAt(px, 8, 1, 1).r, 0);
    EXPECT_EQ(pixelAt(px, 8, 6, 6).r, 0);
}

const char* kFrag = R"(#version 150
uniform sampler2D tex0;
uniform sampler2D other;
uniform vec3 tint;
in vec2 uv;
out vec4 outputColor;
void main() { outputColor = vec4(texture(tex0, uv).rgb * tint + texture(other, uv).rgb, 1.0); }
)";

TEST_F(KitGl, ProgramsTakeUniformsIgnoreUnknownNamesAndSampleBlackForEmptyTextures) {
    ofShader shader;
    ASSERT_TRUE(shader.setupShaderFromSource(kProbeVert, kFrag, "probe"));
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    ofTexture geometry, empty;
    geometry.loadData(white.data(), 4, 4, GL_RGBA);
    ofFbo fbo;
    fbo.allocate(4, 4);
    fbo.begin();
    ofClear(0, 0, 0, 255);
    shader.begin();
    shader.setUniform3f("tint", 0.0f, 1.0f, 0.0f);
    shader.setUniform1f("noSuchUniform", 3.0f);
    shader.setUniformTexture("other", empty, 3);
    geometry.draw(0, 0);
    shader.end();
    fbo.end();
    auto p = pixelAt(readBack(fbo), 4, 1, 1);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);
}

TEST_F(KitGl, AProgramThatFailsToLoadIsReportedAndDoesNothing) {
    testsupport::TempDataRoot root;
    root.write("shadersGL3/broken.vert", kProbeVert);
    root.write("shadersGL3/broken.frag", "#version 150\nvoid main() { this is not glsl }\n");
    kit::ConsoleCapture console;
    for (const char* name : {"shadersGL3/missing", "shadersGL3/broken"}) {
        ofShader shader;
        EXPECT_FALSE(shader.load(name));
        EXPECT_FALSE(shader.isLoaded());
        shader.begin();
        shader.setUniform1f("tint", 1.0f);
        shader.setUniform4f("x", 1, 2, 3, 4);
        shader.setUniformTexture("other", ofTexture{}, 2);
        shader.end();
        EXPECT_EQ(shader.getUniformLocation("tint"), -1);
    }
    EXPECT_TRUE(console.contains("missing.vert"));
    EXPECT_TRUE(console.contains("broken.frag does not compile"));
}

// A build polled once per frame: a good program is handed over linked and
// draws through the shader that adopts it; a bad one is reported once, however
// often it is polled, and hands over nothing.
TEST_F(KitGl, ABuildPolledUntilDoneHandsOverItsProgramOrReportsOnce) {
    kit::ConsoleCapture console;
    kit::gl::allowParallelCompile();
    kit::gl::ProgramBuild good, bad;
    good.start(kProbeVert, kFrag, "polled", "test");
    bad.start(kProbeVert, "#version 150\nvoid main() { nope }\n", "polled broken", "test");
    for (int frame = 0; frame < 1000 && (good.poll() == kit::gl::ProgramBuild::State::Building ||
                                         bad.poll() == kit::gl::ProgramBuild::State::Building);
         ++frame) {
    }
    for (int again = 0; again < 3; ++again) bad.poll();
    ASSERT_EQ(good.state(), kit::gl::ProgramBuild::State::Ready);
    EXPECT_EQ(bad.state(), kit::gl::ProgramBuild::State::Failed);
    EXPECT_EQ(bad.take(), 0u);

    ofShader shader;
    const unsigned loads = shader.loadCount();
    shader.adopt(good.take(), "polled");
    ASSERT_TRUE(shader.isLoaded());
    EXPECT_EQ(shader.loadCount(), loads + 1);
    EXPECT_EQ(good.state(), kit::gl::ProgramBuild::State::Idle);
    EXPECT_GE(shader.getUniformLocation("tint"), 0);
    const std::vector<std::string> lines = console.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("polled broken.frag does not compile") != std::string::npos;
                            }),
              1);
}

// A build reports frames after start() returns, under the module it was
// started with, even when the caller's text of that name is gone by then.
TEST_F(KitGl, ABuildReportsUnderItsModuleOnceTheCallersNameIsGone) {
    kit::ConsoleCapture console;
    kit::gl::ProgramBuild bad;
    {
        const std::string module = "a module named at length, past any short string";
        bad.start(kProbeVert, "#version 150\nvoid main() { nope }\n", "module probe", module.c_str());
    }
    for (int frame = 0; frame < 1000 && bad.poll() == kit::gl::ProgramBuild::State::Building; ++frame) {
    }
    EXPECT_EQ(bad.state(), kit::gl::ProgramBuild::State::Failed);
    EXPECT_TRUE(console.contains("] a module named at length, past any short string: module probe.frag does not compile"))
        << console.text();
}

// The worker builds on its own thread and context: a good program comes
// back linked and draws in the window's context, a broken one is reported
// once and comes back as nothing, even while the window's thread keeps its
// own reports quiet (a retry of something that failed); a stopped worker
// builds no more.
TEST_F(KitGl, AWorkerHandsOverProgramsBuiltOnItsOwnThread) {
    kit::ConsoleCapture console;
    // The texture the jobs name before the worker, so that the worker stops
    // before the texture goes, on every way out of the test.
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    ofTexture geometry;
    geometry.loadData(white.data(), 4, 4, GL_RGBA);
    kit::gl::ProgramWorker worker;
    ASSERT_TRUE(worker.start());
    kit::gl::ProgramBuild good, bad;
    {
        const kit::QuietReports quiet;
        good.start(worker, {kProbeVert, kFrag, "worker probe", "test", {{"tex0", 0}}, {{0, geometry.getTextureId()}}});
        bad.start(worker, {kProbeVert, "#version 150\nvoid main() { nope }\n", "worker broken", "test", {}, {}});
        const auto start = std::chrono::steady_clock::now();
        while ((good.poll() == kit::gl::ProgramBuild::State::Building ||
                bad.poll() == kit::gl::ProgramBuild::State::Building) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(good.state(), kit::gl::ProgramBuild::State::Ready);
    EXPECT_EQ(bad.state(), kit::gl::ProgramBuild::State::Failed);
    EXPECT_TRUE(console.contains("worker broken.frag does not compile"));

    ofShader shader;
    shader.adopt(good.take(), "worker probe");
    ofFbo fbo;
    fbo.allocate(4, 4);
    fbo.begin();
    shader.begin();
    shader.setUniform3f("tint", 0.0f, 0.0f, 1.0f);
    shader.setUniformTexture("other", ofTexture{}, 3);
    geometry.draw(0, 0);
    shader.end();
    fbo.end();
    const auto p = pixelAt(readBack(fbo), 4, 1, 1);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.b, 255);

    worker.stop();
    EXPECT_FALSE(worker.running());
}

// The worker draws only while the window's thread lends it the driver (the
// renderer cannot draw in two contexts at once): while a main loop runs,
// polls no longer lend it, and a build waits for the loop's next sleep. Once
// the loop has ended, polls lend it again, to a worker stopped and started
// again as well.
TEST_F(KitGl, AWorkerDrawsOnlyWhileTheWindowLendsItTheDriver) {
    using clock = std::chrono::steady_clock;
    kit::gl::ProgramWorker worker;
    ASSERT_TRUE(worker.start());
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    ofTexture geometry;
    geometry.loadData(white.data(), 4, 4, GL_RGBA);
    const kit::gl::ProgramWorker::Job job{kProbeVert, kFrag, "lent probe", "test", {{"tex0", 0}}, {{0, geometry.getTextureId()}}};
    {
        const kit::gl::LoopLendsDriver loop;
        kit::gl::ProgramBuild build;
        build.start(worker, job);
        // Far longer than the compile takes.
        bool handedOver = false;
        for (const auto start = clock::now(); clock::now() - start < std::chrono::seconds(2);) {
            handedOver |= build.poll() != kit::gl::ProgramBuild::State::Building;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(handedOver);
        for (int frame = 0; frame < 1000 && build.poll() == kit::gl::ProgramBuild::State::Building; ++frame)
            kit::gl::lendDriverToWorkers(clock::now() + std::chrono::milliseconds(10));
        EXPECT_EQ(build.state(), kit::gl::ProgramBuild::State::Ready);
    }
    worker.stop();
    ASSERT_TRUE(worker.start());
    kit::gl::ProgramBuild afterTheLoop;
    afterTheLoop.start(worker, job);
    for (const auto start = clock::now(); afterTheLoop.poll() == kit::gl::ProgramBuild::State::Building &&
                                          clock::now() - start < std::chrono::seconds(30);)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(afterTheLoop.state(), kit::gl::ProgramBuild::State::Ready);
    worker.stop();
}

// Two workers building at once draw one at a time, each only while the
// window's thread lends it the driver and stays out of GL: in turns while it
// sleeps between frames, or during polls when no main loop runs. Each draw
// is drawn out past the lend, so that a driver taken back before the draw
// has ended falls inside it.
TEST_F(KitGl, WorkersDrawOneAtATimeWhileTheWindowLendsThemTheDriver) {
    using clock = std::chrono::steady_clock;
    using Window = testsupport::DriverLog::Window;
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "lent between frames" : "lent by polls");
        testsupport::DriverLog log(std::chrono::milliseconds(5));
        std::optional<kit::gl::LoopLendsDriver> lending;
        if (loop) lending.emplace();
        ofFbo fbo;  // the window's own work between lends
        fbo.allocate(4, 4);
        std::vector<GLuint> programs;
        {
            kit::gl::ProgramWorker workers[2];
            std::vector<std::pair<kit::gl::ProgramWorker*, std::shared_ptr<kit::gl::ProgramWorker::Ticket>>> waiting;
            for (kit::gl::ProgramWorker& worker : workers) {
                ASSERT_TRUE(worker.start());
                for (int job = 0; job < 3; ++job)
                    waiting.emplace_back(&worker, worker.submit({kProbeVert, kFrag, "turn probe", "test", {}, {}}));
            }
            for (const auto start = clock::now(); !waiting.empty() && clock::now() - start < std::chrono::seconds(30);) {
                log.note(Window::WorkBegins);
                fbo.begin();
                ofClear(0, 0, 0, 255);
                fbo.end();
                glFinish();
                log.note(Window::WorkEnds);
                if (loop) kit::gl::lendDriverToWorkers(clock::now() + std::chrono::milliseconds(1));
                std::erase_if(waiting, [&](const auto& w) {
                    GLuint program = 0;
                    log.note(Window::PollBegins);
                    const int state = w.first->poll(w.second, program);
                    log.note(Window::PollEnds);
                    if (program != 0) programs.push_back(program);
                    return state != 0;
                });
            }
            EXPECT_TRUE(waiting.empty());
        }
        EXPECT_EQ(programs.size(), 6u);
        EXPECT_EQ(log.draws(), 6);
        EXPECT_EQ(log.faults(!loop), "");
        for (GLuint program : programs) glDeleteProgram(program);
    }
}

// A separate vertex program shared by two fragment programs the worker
// builds: each draws in a pipeline after it, the kit's matrix and each
// uniform reach whichever of the two programs reads it.
TEST_F(KitGl, FragmentProgramsFromTheWorkerDrawInPipelinesAfterOneSharedVertexProgram) {
    if (!kit::gl::separatePrograms()) GTEST_SKIP() << "the driver cannot combine separate programs";
    const char* vertexSource = R"(#version 150
in vec4 position;
in vec2 texcoord;
uniform mat4 modelViewProjectionMatrix;
uniform float lift;
out vec2 uv;
flat out float shade;
void main() {
    uv = texcoord;
    shade = lift;
    gl_Position = modelViewProjectionMatrix * position;
}
)";
    const char* fragmentSource = R"(#version 150
uniform sampler2D tex0;
uniform vec3 tint;
in vec2 uv;
flat in float shade;
out vec4 outputColor;
void main() { outputColor = vec4(texture(tex0, uv).rgb * tint + vec3(shade, 0.0, 0.0), 1.0); }
)";
    const GLuint vertexProgram = kit::gl::buildProgram(vertexSource, "", "pipeline vertex", "test", true);
    ASSERT_NE(vertexProgram, 0u);
    const std::vector<unsigned char> white(4 * 4 * 4, 255);
    ofTexture geometry;
    geometry.loadData(white.data(), 4, 4, GL_RGBA);
    kit::gl::ProgramWorker worker;
    ASSERT_TRUE(worker.start());
    ofShader shaders[2];
    for (ofShader& shader : shaders) {
        kit::gl::ProgramBuild build;
        build.start(worker, {"", fragmentSource, "pipeline probe", "test", {{"tex0", 0}}, {{0, geometry.getTextureId()}},
                             vertexProgram});
        const auto start = std::chrono::steady_clock::now();
        while (build.poll() == kit::gl::ProgramBuild::State::Building &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(build.state(), kit::gl::ProgramBuild::State::Ready);
        shader.adoptPipeline(vertexProgram, build.take(), "pipeline probe");
        ASSERT_TRUE(shader.isLoaded());
    }
    EXPECT_NE(shaders[0].getProgram(), shaders[1].getProgram());
    const float tints[2][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    for (int i = 0; i < 2; ++i) {
        ofFbo fbo;
        fbo.allocate(4, 4);
        fbo.begin();
        ofClear(0, 0, 0, 255);
        shaders[i].begin();
        EXPECT_EQ(kit::gl::activeVertexProgram(), vertexProgram);
        EXPECT_EQ(kit::gl::activeProgram(), shaders[i].getProgram());
        shaders[i].setUniform3f("tint", tints[i][0], tints[i][1], tints[i][2]);
        shaders[i].setUniform1f("lift", 1.0f);
        geometry.draw(0, 0);
        shaders[i].end();
        fbo.end();
        const auto p = pixelAt(readBack(fbo), 4, 1, 1);
        EXPECT_EQ(p.r, 255) << "the vertex program's uniform";
        EXPECT_EQ(p.g, i == 1 ? 255 : 0) << "the fragment program's uniform";
        EXPECT_EQ(p.b, i == 0 ? 255 : 0) << "the fragment program's uniform";
    }
    EXPECT_EQ(kit::gl::activeProgram(), 0u);
    shaders[0].unload();
    shaders[1].unload();
    worker.stop();
    glDeleteProgram(vertexProgram);
}

TEST(KitGlContexts, ObjectsOutliveTheirContextWithoutTouchingGl) {
    REQUIRE_GL();
    ofGLFWWindowSettings s;
    s.setSize(64, 64);
    s.visible = false;
    auto second = ofCreateWindow(s);
    kit::setCurrentWindow(second.get());
    second->makeCurrent();
    ofTexture tex;
    ofFbo fbo;
    tex.allocate(8, 8);
    fbo.allocate(8, 8);
    ofShader shader;
    ASSERT_TRUE(shader.setupShaderFromSource(kProbeVert, kFrag, "probe"));
    ASSERT_TRUE(tex.isAllocated());
    // Back on the shared window: releasing the second context's objects from
    // here must not delete this context's objects of the same names.
    ofTexture mine;
    enginetest::glWindow();
    mine.allocate(8, 8);
    second.reset();  // the second context is gone
    enginetest::glWindow();
    tex.clear();
    fbo.clear();
    shader.unload();
    EXPECT_TRUE(mine.isAllocated());
    EXPECT_TRUE(glIsTexture(mine.getTextureId()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The program names alive in the current context's namespace.
std::set<GLuint> livePrograms() {
    std::set<GLuint> live;
    for (GLuint n = 1; n < (1u << 16); ++n)
        if (glIsProgram(n)) live.insert(n);
    return live;
}

// A build cancelled while another context is current deletes its program in
// the context it was started in, once that one is current again, and leaves
// the other context's program of the same name alone: a build finished on
// the worker and not yet taken, and one the driver finished and a poll found
// ready.
TEST(KitGlContexts, ACancelledBuildDeletesItsProgramInItsOwnContextOnly) {
    REQUIRE_GL();
    for (const bool onWorker : {true, false}) {
        SCOPED_TRACE(onWorker ? "built on the worker" : "built by the driver");
        enginetest::glWindow();
        kit::gl::ProgramWorker worker;
        const std::set<GLuint> before = livePrograms();
        kit::gl::ProgramBuild build;
        const auto start = std::chrono::steady_clock::now();
        const auto waiting = [&] { return std::chrono::steady_clock::now() - start < std::chrono::seconds(30); };
        if (onWorker) {
            ASSERT_TRUE(worker.start());
            build.start(worker, {kProbeVert, kFrag, "cancelled", "test", {}, {}});
            // Jobs are built in turn: once a later one is answered, this one
            // is built and waits to be taken.
            const auto later = worker.submit({kProbeVert, kFrag, "later", "test", {}, {}});
            GLuint laterProgram = 0;
            while (worker.poll(later, laterProgram) == 0 && waiting())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_NE(laterProgram, 0u);
            glDeleteProgram(laterProgram);
        } else {
            build.start(kProbeVert, kFrag, "cancelled", "test");
            while (build.poll() == kit::gl::ProgramBuild::State::Building && waiting()) {
            }
            ASSERT_EQ(build.state(), kit::gl::ProgramBuild::State::Ready);
        }
        std::vector<GLuint> made;
        for (GLuint n : livePrograms())
            if (!before.count(n)) made.push_back(n);
        ASSERT_EQ(made.size(), 1u);
        const GLuint name = made[0];

        // Another window's context, with programs of its own up to that name.
        auto other = testsupport::makeHiddenGlWindow(16, 16);
        ASSERT_NE(other, nullptr);
        std::vector<GLuint> others;
        while (others.size() <= name && (others.empty() || others.back() < name)) others.push_back(glCreateProgram());
        EXPECT_EQ(others.back(), name);
        build.cancel();
        EXPECT_TRUE(glIsProgram(name)) << "the other context's program was deleted";
        for (GLuint p : others) glDeleteProgram(p);
        other.reset();

        enginetest::glWindow();
        kit::gl::flushReleases();
        EXPECT_FALSE(glIsProgram(name)) << "the cancelled program was left behind";
        EXPECT_EQ(build.state(), kit::gl::ProgramBuild::State::Idle);
    }
}

}  // namespace
