// The shader harness: the data folder's programs drawn once on a float
// framebuffer with the inputs, uniforms and filter averages the engine
// gives them.
#include "ShaderHarness.h"

#include <algorithm>
#include <cmath>

#include "engine/FilterCopies.h"
#include "kit/gl/Draw.h"
#include "kit/gl/TextureUnits.h"
#include "kit/gl/ofFbo.h"

namespace shadertest {

namespace {
std::string dataPath(const std::string& name) { return std::string(SYNTH_DATA_DIR) + "/" + name; }
}  // namespace

// Each channel is clamped to [0, 1] and rounded to the nearest 8-bit step, so 0.5 becomes
// lround(127.5) = 128. Alpha is always 255.
std::vector<unsigned char> bytes(const Pattern& f, int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour c = f(x, y);
            unsigned char* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = static_cast<unsigned char>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
            p[1] = static_cast<unsigned char>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
            p[2] = static_cast<unsigned char>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
            p[3] = 255;
        }
    return px;
}

// Captures the three values by copy, so the pattern stays valid after the arguments are gone.
Pattern solid(float r, float g, float b) {
    return [=](int, int) { return Colour{r, g, b}; };
}

// The ramps divide by W - 1 and H - 1, so x = 0 gives 0 and x = 63 gives 1 whatever size is set.
// Blue alternates in 4 x 4 cells: (0, 0) gives 0.2 and (4, 0) gives 0.8.
Colour testCard(int x, int y) {
    return Colour{static_cast<float>(x) / (W - 1), static_cast<float>(y) / (H - 1), ((x / 4 + y / 4) % 2) ? 0.8f : 0.2f};
}

// Built on the first call from 17 fields times 8 prefixes plus the two matrix names, 138 in all,
// and kept for the whole run.
const std::vector<std::string>& switchNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* field : {"GeoOverflow", "HMirror", "VMirror", "HFlip", "VFlip", "RotateMode", "HueInvert",
                                  "SaturationInvert", "BrightInvert", "RGBInvert", "Solarize", "KeyOrder", "MixType",
                                  "MixOverflow", "ColorizeSwitch", "ColorizeHSB_RGB", "KeyOutlineSwitch"})
            for (const char* prefix : {"ch1", "ch2", "fb1", "fb2", "block2Input", "block1", "block2", "final"})
                n.push_back(std::string(prefix) + field);
        n.push_back("matrixMixType");
        n.push_back("matrixMixOverflow");
        return n;
    }();
    return names;
}

// Each program is loaded by its path without an extension and kept for the whole test program.
Programs& programs() {
    static std::unique_ptr<Programs> p = [] {
        auto made = std::make_unique<Programs>();
        for (int i = 0; i < 3; ++i) made->pass[i].load(dataPath("shadersGL3/shader" + std::to_string(i + 1)));
        return made;
    }();
    return *p;
}

// Stale GL errors are drained so that TearDown's check sees only this test's errors, and the size
// ranges are set for the default frame.
void ShaderPasses::SetUp() {
    REQUIRE_GL();
    kit::resetDrawState();
    while (glGetError() != GL_NO_ERROR) {
    }
    evaluation.rewriteSizeRanges(W, H);
}

void ShaderPasses::TearDown() {
    if (enginetest::glWindow() != nullptr) {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The evaluated size ranges follow the new frame, so this must come before any run at that size.
void ShaderPasses::setSize(int width, int height) {
    w = width;
    h = height;
    evaluation.rewriteSizeRanges(static_cast<float>(w), static_cast<float>(h));
}

std::unique_ptr<ofTexture> ShaderPasses::texture(const Pattern& f, int width, int height) {
    auto t = std::make_unique<ofTexture>();
    std::vector<unsigned char> px = bytes(f, width, height);
    t->loadData(px.data(), width, height, GL_RGBA);
    return t;
}

// Uploads the evaluated table of `pass` from `gui`, then the ints the
// test sets by name.
void ShaderPasses::upload(const ofShader& s, int pass) {
    // Evaluated on every upload, so changes a test made to `gui` since the last run take effect.
    evaluation.evaluate(gui);
    for (const UniformValue& u : evaluation.passTable(pass)) {
        switch (u.type) {
            case UniformType::F1: s.setUniform1f(u.name, u.v[0]); break;
            case UniformType::F2: s.setUniform2f(u.name, u.v[0], u.v[1]); break;
            case UniformType::F3: s.setUniform3f(u.name, u.v[0], u.v[1], u.v[2]); break;
            case UniformType::F4: s.setUniform4f(u.name, u.v[0], u.v[1], u.v[2], u.v[3]); break;
            case UniformType::I1: s.setUniform1i(u.name, u.i); break;
        }
    }
    s.setUniform2f("processingDim", static_cast<float>(w), static_cast<float>(h));
    // At 64 x 36 the centre is (32, 18).
    s.setUniform2f("center", w * 0.5f, h * 0.5f);
    // Programs keep their uniforms: every switch back to off first.
    for (const std::string& name : switchNames()) s.setUniform1i(name, 0);
    // Applied after the reset to zero, so a test's value wins; if a name appears twice, the later
    // pair wins.
    for (const auto& [name, value] : ints) s.setUniform1i(name, value);
}

// Pass 1 or 2: `input` as channel 1 (pass 1, channel 2 from `second`) or
// as the block-2 input (pass 2); `geometry` is the delayed feedback frame.
// Pass 3: `input` is block 1 and `second` block 2.
Picture ShaderPasses::run(int pass, const ofTexture& input, const ofTexture* second, const ofTexture* geometry,
                          const ofTexture* temporal) {
    const ofShader& s = programs().pass[pass];
    EXPECT_TRUE(s.isLoaded());
    // A black texture at the frame size stands in for any source the caller leaves null. A missing
    // temporal frame falls back to the geometry frame, and that in turn to black.
    auto blank = texture(solid(0, 0, 0));
    const ofTexture& geo = geometry != nullptr ? *geometry : *blank;
    const ofTexture& prev = temporal != nullptr ? *temporal : geo;
    ofFbo target;
    // A float target, so the read-back is not quantised to 8-bit steps.
    target.allocate(w, h, GL_RGBA32F);
    target.begin();
    ofClear(0, 0, 0, 0);
    s.begin();
    // Uniforms are set between begin and end, so they go to this program.
    upload(s, pass);
    // Every source gets its texture, a Dim taken from that texture's own size, and the fixture's
    // scaler and crib.
    auto setSource = [&](const char* prefix, const ofTexture& t, int unit) {
        const std::string p(prefix);
        s.setUniformTexture(p + "Tex", t, unit);
        s.setUniform2f(p + "Dim", t.getWidth(), t.getHeight());
        s.setUniform1f(p + "Scaler", sourceScaler);
        s.setUniform2f(p + "Crib", sourceCrib[0], sourceCrib[1]);
    };
    // Each pass uses its own texture units (1 to 3, 5 and 6, or 8 and 9), none of them in the 10
    // to 12 range the averages use.
    if (pass == 0) {
        s.setUniformTexture("fb1TemporalFilter", prev, 1);
        setSource("ch1", input, 2);
        setSource("ch2", second != nullptr ? *second : *blank, 3);
    } else if (pass == 1) {
        s.setUniformTexture("fb2TemporalFilter", prev, 5);
        setSource("block2Input", input, 6);
    } else {
        s.setUniformTexture("block2Output", second != nullptr ? *second : *blank, 8);
        s.setUniformTexture("block1Output", input, 9);
    }
    // Runs after every uniform above but before the averages are bound and the quad is drawn.
    if (tweak) tweak(s);
    // The coarse copies blur and sharpen read, as the engine makes them.
    const ofTexture* filteredBy[3][3] = {{&input, second != nullptr ? second : blank.get(), &geo},
                                         {&input, &geo, nullptr},
                                         {&input, second != nullptr ? second : blank.get(), nullptr}};
    const char* filters[3][3] = {
        {"ch1", "ch2", "fb1"}, {"block2Input", "fb2", nullptr}, {"block1", "block2", nullptr}};
    for (int i = 0; i < 3; ++i) {
        if (filters[pass][i] == nullptr) continue;
        const ofTexture& t = *filteredBy[pass][i];
        const std::string name(filters[pass][i]);
        const int unit = 10 + i;
        // The Average sampler is pointed at its unit even when the spread check below skips the
        // copy.
        s.setUniform1i(name + "Average", unit);
        const float spread = coarseSpreadOf(s.getProgram(), name);
        // A negative spread skips both the copy update and the binding.
        if (spread < 0.0f) continue;
        // copies[i] is indexed by column, not by pass, so the same copy object serves column i of
        // every pass.
        copies[i].update(t.getTextureId(), static_cast<int>(t.getWidth()), static_cast<int>(t.getHeight()), spread);
        kit::gl::bindOnUnit(copies[i].average().getTextureId(), unit);
    }
    // Drawing the geometry texture supplies the quad that runs the program.
    geo.draw(0, 0);
    s.end();
    target.end();

    // The framebuffer's texture keeps row 0 at the picture's top, and
    // glReadPixels starts at row 0.
    Picture out{w, h, std::vector<float>(static_cast<std::size_t>(w * h * 4))};
    // The read framebuffer binding is saved here and restored after the read-back.
    GLint saved = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.getId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved));
    return out;
}


// Alpha is not compared.
void expectNear(const Colour& got, const Colour& want, float tol, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

// Stops after five failing pixels so that one bad picture does not flood the log; `want` is
// evaluated at the picture's own coordinates.
void expectPicture(const Picture& p, const Pattern& want, float tol, const std::string& what) {
    int bad = 0;
    for (int y = 0; y < p.h && bad < 5; ++y)
        for (int x = 0; x < p.w && bad < 5; ++x) {
            Colour g = p.at(x, y), w = want(x, y);
            if (std::fabs(g.r - w.r) > tol || std::fabs(g.g - w.g) > tol || std::fabs(g.b - w.b) > tol) {
                ++bad;
                ADD_FAILURE() << what << " at (" << x << ", " << y << "): got " << g.r << " " << g.g << " " << g.b
                              << ", want " << w.r << " " << w.g << " " << w.b;
            }
        }
}
// With `across`, it reads row `at` over the width; otherwise it reads column `at` over the height.
// Only red is kept.
std::vector<float> profile(const Picture& p, bool across, int at) {
    std::vector<float> v;
    for (int i = 0; i < (across ? p.w : p.h); ++i) v.push_back(across ? p.at(i, at).r : p.at(at, i).r);
    return v;
}

}  // namespace shadertest
