#pragma once
// One pass's program: the full program, always ready, and a small cache of
// variants built from the same source without the stages the controls leave
// at neutral (engine/variants/StageTable.h).
//
// A variant is built on the engine's program worker (kit/gl/ProgramWorker.h),
// which also makes its first draw with this pass's textures, and used only
// once the worker hands it over; until then, or when it fails, the full
// program (or a cached variant holding more stages) draws. Without a worker
// the variant is built here, through the driver's parallel compile where
// there is one.
//
// Where the driver can combine separate programs, every variant is only a
// fragment program, drawn in a pipeline after one vertex program built here
// from the full program's vertex source (the variants leave stages out of
// the fragment program alone). The software renderer compiles each program's
// vertex stage again in every context that draws it, which cost the window
// tens of milliseconds on the first frame of every new variant; with one
// vertex program per pass it pays that once.
//
// The pass protocol holds across a switch: GL keeps uniforms per program, so
// every uniform set through this object is kept (its latest value), and a
// program that is about to draw without having received the previous
// frame's values gets them first. Textures are the pass's, not the
// program's: each is bound on its unit every frame whichever program is
// bound, also by a variant that leaves out the stage sampling it, so a stage
// that comes back finds the previous frame's texture there. The draw of
// frame N therefore runs with the values and textures of frame N - 1 on
// whichever program is bound.
//
// A fall-back to the full program (a stage turns on that no cached variant
// holds) must not wait for the renderer's compiler either. The software
// renderer makes a program's machine code for the kinds of texture on the
// units its samplers read and for its target's format, in each context
// afresh; its on-disk cache gives another context only the code of a
// program's first state, never of a later one. The full program's first
// draw, in the first frame, runs before its sampler uniforms are set (every
// sampler then reads unit 0), so that code is of no use later, and the
// worker's draws cannot make it for the window. So once the textures this
// pass draws with have kept their kinds for a few frames, the pass draws
// its full program once more, into a small target of its own target's
// format, with those textures on their units; and again whenever their
// kinds change (a new processing size, an input opened or of another size
// or format). That frame waits for the compiler instead of the one that
// falls back.
//
// Uniform names must outlive the object (the engine's names are literals and
// the evaluation's fixed table). After the first frames nothing here
// allocates per frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/variants/StageTable.h"
#include "kit/gl/Program.h"
#include "kit/gl/TextureUnits.h"
#include "kit/gl/ofFbo.h"
#include "kit/gl/ofShader.h"

class ofTexture;

class PassProgram {
public:
    static constexpr int kCacheSize = 8;

    // `worker` (may be null or not running) builds the variants off the frame
    // loop; without it they are built here.
    PassProgram(int pass, ofShader& full, const char* label, kit::gl::ProgramWorker* worker);
    ~PassProgram();
    PassProgram(const PassProgram&) = delete;
    PassProgram& operator=(const PassProgram&) = delete;

    // Begins the program for this frame's draw, which runs with the previous
    // frame's uniforms and so needs the previous frame's key; starts building
    // the variant for `key`, this frame's key, when there is none yet.
    void begin(StageMask key);
    void end();

    void setUniform1f(std::string_view name, float v);
    void setUniform2f(std::string_view name, float x, float y);
    void setUniform3f(std::string_view name, float x, float y, float z);
    void setUniform4f(std::string_view name, float x, float y, float z, float w);
    void setUniform1i(std::string_view name, int v);
    void setUniformTexture(std::string_view name, const ofTexture& texture, int unit);
    // A value for the next draw alone, on the bound program, and not kept:
    // the pass sets the uniform again after the draw, and that value is the
    // one this or another program draws with next.
    void setUniform1fForThisDraw(std::string_view name, float v) const { bound_->setUniform1f(name, v); }

    // The key of the program the last begin bound (the full key for the
    // full program): the stages it holds.
    StageMask boundKey() const { return boundKey_; }
    // The key of the frame whose uniforms the draw after the last begin runs
    // with (the previous frame's): the stages that draw must honour, which
    // the bound program holds. A stage outside it leaves the picture as it
    // is, whichever program draws.
    StageMask uniformsKey() const { return uniformsKey_; }
    // Whether the variant for `key` is built and waiting in the cache.
    bool hasVariant(StageMask key) const;
    // Off: the full program draws whatever the key (variants stay cached).
    bool useVariants = true;
    // What the renderer makes the full program's machine code for: the
    // program, its target's colour format and the kind of texture on each
    // unit it reads.
    struct DrawState {
        GLuint program = 0;
        GLint targetFormat = 0;
        std::vector<std::pair<int, kit::gl::TextureKind>> units;
        bool operator==(const DrawState&) const = default;
    };
    // The state the full program was last drawn ahead in (program 0 before
    // the first).
    const DrawState& fullProgramDrawnAhead() const { return stateDrawnAhead_; }
    // Frames the kinds of the pass's textures must keep before the full
    // program is drawn ahead with them.
    static constexpr int kFramesBeforeDrawingAhead = 2;

private:
    enum class Kind : std::uint8_t { F1, F2, F3, F4, I1, Texture };
    struct Uniform {
        std::string_view name;
        Kind kind;
        float v[4];
        int i;
        GLuint texture;  // for Kind::Texture: what the unit i was given
    };
    struct Variant {
        StageMask key = 0;
        std::uint64_t lastUsed = 0;
        ofShader shader;
    };

    Uniform& record(std::string_view name, Kind kind);
    // The textures the pass has bound for its draws, by unit: the geometry
    // on unit 0 and every texture uniform's.
    void boundTextures(std::vector<std::pair<int, GLuint>>& textures) const;
    // Notes the state the pass's draws meet; true when the full program
    // should be drawn ahead in it.
    bool fullProgramWantsDrawingAhead();
    void drawFullProgramAhead();
    void replayInto(const ofShader& shader) const;
    void forgetVariantsIfSourceChanged();
    void buildVertexProgram();
    void collectFinishedBuild();
    void startWantedBuild();
    const Variant* find(StageMask key) const;
    const ofShader& choose(StageMask needed, StageMask next, StageMask& chosenKey);

    int pass_;
    ofShader& full_;
    std::string label_;
    unsigned fullLoads_ = 0;  // the full program the variants were built from
    // The vertex program every variant is drawn with (0: variants are whole
    // programs), and the context it was built in.
    GLuint vertexProgram_ = 0;
    std::uint64_t vertexContext_ = 0;
    Variant variants_[kCacheSize];
    std::uint64_t clock_ = 0;
    kit::gl::ProgramWorker* worker_;
    kit::gl::ProgramBuild build_;
    StageMask buildKey_ = 0;
    bool buildWanted_ = false;
    bool variantsFailed_ = false;

    std::vector<Uniform> uniforms_;
    std::size_t cursor_ = 0;
    const ofShader* bound_;
    StageMask boundKey_;
    StageMask uniformsKey_;
    StageMask previousKey_;
    // The program that last received the uniforms, by object and GL name.
    const ofShader* fed_ = nullptr;
    GLuint fedProgram_ = 0;

    // The full program drawn ahead: whether it holds every sampler's unit
    // (it has drawn a frame since it was loaded), the textures and state of
    // this frame and of the frame before, for how many frames that state has
    // held, the state last drawn ahead, and the small target it is drawn
    // into.
    bool fullHoldsUnits_ = false;
    std::vector<std::pair<int, GLuint>> texturesNow_;
    DrawState stateNow_, stateBefore_, stateDrawnAhead_;
    int framesHeld_ = 0;
    ofFbo aheadTarget_;
};
