#include "engine/variants/PassProgram.h"

#include <bit>

#include "kit/core/log.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/ofTexture.h"

PassProgram::PassProgram(int pass, ofShader& full, const char* label, kit::gl::ProgramWorker* worker)
    : pass_(pass),
      full_(full),
      label_(label),
      worker_(worker),
      bound_(&full),
      boundKey_(fullKey(pass)),
      uniformsKey_(fullKey(pass)),
      previousKey_(fullKey(pass)) {
    uniforms_.reserve(256);
}

// The variants' pipelines may outlive it by a moment: GL keeps a program
// that a pipeline still holds until the pipeline lets it go.
PassProgram::~PassProgram() {
    kit::gl::release(kit::gl::ObjectKind::Program, vertexProgram_, vertexContext_);
}

void PassProgram::forgetVariantsIfSourceChanged() {
    if (full_.loadCount() == fullLoads_) return;
    fullLoads_ = full_.loadCount();
    for (Variant& v : variants_) {
        v.shader.unload();
        v.key = 0;
        v.lastUsed = 0;
    }
    build_.cancel();
    buildWanted_ = false;
    variantsFailed_ = false;
    fed_ = nullptr;
    fedProgram_ = 0;
    // A new program holds no sampler unit yet.
    fullHoldsUnits_ = false;
    framesHeld_ = 0;
    buildVertexProgram();
}

// From the full program's vertex source, once per load of the full program.
// Without one (no source, no support, a failed build) the variants are
// whole programs.
void PassProgram::buildVertexProgram() {
    kit::gl::release(kit::gl::ObjectKind::Program, vertexProgram_, vertexContext_);
    vertexProgram_ = 0;
    vertexContext_ = 0;
    if (!full_.isLoaded() || full_.vertexSource().empty() || !kit::gl::separatePrograms()) return;
    vertexProgram_ = kit::gl::buildProgram(full_.vertexSource(), "", label_ + " vertex", "PassProgram", true);
    if (vertexProgram_ != 0) vertexContext_ = kit::currentContextId();
}

bool PassProgram::hasVariant(StageMask key) const { return find(key) != nullptr; }

const PassProgram::Variant* PassProgram::find(StageMask key) const {
    for (const Variant& v : variants_)
        if (v.shader.isLoaded() && v.key == key) return &v;
    return nullptr;
}

// A finished build takes the least recently used place in the cache.
void PassProgram::collectFinishedBuild() {
    const auto state = build_.poll();
    if (state == kit::gl::ProgramBuild::State::Failed) {
        build_.cancel();
        variantsFailed_ = true;
        kit::log(OF_LOG_ERROR, "PassProgram", label_ + ": a variant did not build; the full program stays in use");
        return;
    }
    if (state != kit::gl::ProgramBuild::State::Ready) return;
    Variant* slot = nullptr;
    for (Variant& v : variants_) {
        if (!v.shader.isLoaded()) {
            slot = &v;
            break;
        }
        if (slot == nullptr || v.lastUsed < slot->lastUsed) slot = &v;
    }
    if (&slot->shader == fed_) fed_ = nullptr;
    if (vertexProgram_ != 0)
        slot->shader.adoptPipeline(vertexProgram_, build_.take(), label_ + " variant");
    else
        slot->shader.adopt(build_.take(), label_ + " variant");
    slot->key = buildKey_;
    slot->lastUsed = clock_;
}

// The draw runs with the previous frame's uniforms, so the program must hold
// every stage the previous frame's key held: that key's own variant, else the
// smallest cached variant that holds more, else the full program. The
// variant for this frame's key is built meanwhile, ready for the next draws.
const ofShader& PassProgram::choose(StageMask needed, StageMask next, StageMask& chosenKey) {
    chosenKey = fullKey(pass_);
    if (!useVariants || !full_.isLoaded()) return full_;
    if (next != chosenKey && find(next) == nullptr && !variantsFailed_ &&
        build_.state() == kit::gl::ProgramBuild::State::Idle) {
        buildKey_ = next;
        buildWanted_ = true;  // started at the end of the pass, when its textures are bound
    }
    Variant* best = nullptr;
    for (Variant& v : variants_)
        if (v.shader.isLoaded() && (v.key & needed) == needed &&
            (best == nullptr || std::popcount(v.key) < std::popcount(best->key)))
            best = &v;
    if (best == nullptr) return full_;
    best->lastUsed = ++clock_;
    chosenKey = best->key;
    return best->shader;
}

void PassProgram::begin(StageMask key) {
    forgetVariantsIfSourceChanged();
    collectFinishedBuild();
    uniformsKey_ = previousKey_;
    previousKey_ = key;
    bound_ = &choose(uniformsKey_, key, boundKey_);
    bound_->begin();
    if (bound_ != fed_ || bound_->getProgram() != fedProgram_) {
        replayInto(*bound_);
        fed_ = bound_;
        fedProgram_ = bound_->getProgram();
    }
    cursor_ = 0;
}

void PassProgram::end() {
    if (buildWanted_) startWantedBuild();
    const bool drawAhead = fullProgramWantsDrawingAhead();
    bound_->end();
    if (drawAhead) drawFullProgramAhead();
}

namespace {

// The colour format of the draw framebuffer's target; 0 for the window's own.
GLint targetFormat() {
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) return 0;
    GLint type = GL_NONE;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE) return 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return kit::gl::textureKind(static_cast<GLuint>(name)).format;
}

}  // namespace

void PassProgram::boundTextures(std::vector<std::pair<int, GLuint>>& textures) const {
    textures.clear();
    GLint geometry = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &geometry);
    textures.emplace_back(0, static_cast<GLuint>(geometry));
    for (const Uniform& u : uniforms_)
        if (u.kind == Kind::Texture) textures.emplace_back(u.i, u.texture);
}

// At the end of the pass, with its textures bound as the next draws will
// meet them (the filters' units and the geometry are bound again before each
// draw, with textures of the same kinds). Waiting a few frames lets the
// first frames, a size change or an input change settle; a state drawn
// ahead before is not drawn again. While variants are off the full program
// draws every frame, in the state itself.
bool PassProgram::fullProgramWantsDrawingAhead() {
    // The texture uniforms this frame set went to the full program too.
    if (bound_ == &full_) fullHoldsUnits_ = true;
    if (!useVariants || !full_.isLoaded() || !fullHoldsUnits_) return false;
    boundTextures(texturesNow_);
    stateNow_.program = full_.getProgram();
    stateNow_.targetFormat = targetFormat();
    stateNow_.units.clear();
    for (const auto& [unit, texture] : texturesNow_)
        stateNow_.units.emplace_back(unit, glIsTexture(texture) ? kit::gl::textureKind(texture) : kit::gl::TextureKind{});
    framesHeld_ = stateNow_ == stateBefore_ ? framesHeld_ + 1 : 0;
    std::swap(stateNow_, stateBefore_);
    return framesHeld_ >= kFramesBeforeDrawingAhead && stateBefore_.targetFormat != 0 &&
           !(stateBefore_ == stateDrawnAhead_);
}

// The picture goes to a target nobody looks at; the pass's own framebuffer
// and viewport come back with its end.
void PassProgram::drawFullProgramAhead() {
    const int format = stateBefore_.targetFormat;
    if (!aheadTarget_.isAllocated() || aheadTarget_.getTexture().getInternalFormat() != format) aheadTarget_.allocate(8, 8, format);
    if (!aheadTarget_.isAllocated()) return;
    aheadTarget_.begin();
    full_.begin();
    kit::gl::drawTexturedQuad(texturesNow_.front().second, 0, 0, 8, 8);
    full_.end();
    aheadTarget_.end();
    stateDrawnAhead_ = stateBefore_;
}

// The worker draws the variant once with the textures this pass has bound,
// on the same units: the geometry drawn on unit 0 and every texture uniform.
void PassProgram::startWantedBuild() {
    buildWanted_ = false;
    // With a shared vertex program the variant is its fragment program alone.
    const bool separate = vertexProgram_ != 0;
    std::string vertex = separate ? std::string() : variantSource(full_.vertexSource(), pass_, buildKey_);
    std::string fragment = variantSource(full_.fragmentSource(), pass_, buildKey_);
    if (worker_ == nullptr || !worker_->running()) {
        build_.start(vertex, fragment, label_ + " variant", "PassProgram", separate);
        return;
    }
    kit::gl::ProgramWorker::Job job{std::move(vertex), std::move(fragment), label_ + " variant", "PassProgram", {}, {},
                                    vertexProgram_};
    boundTextures(job.textures);
    job.samplers.emplace_back("tex0", 0);
    for (const Uniform& u : uniforms_)
        if (u.kind == Kind::Texture) job.samplers.emplace_back(std::string(u.name), u.i);
    build_.start(*worker_, std::move(job));
}

void PassProgram::replayInto(const ofShader& shader) const {
    for (const Uniform& u : uniforms_) {
        switch (u.kind) {
            case Kind::F1:
                shader.setUniform1f(u.name, u.v[0]);
                break;
            case Kind::F2:
                shader.setUniform2f(u.name, u.v[0], u.v[1]);
                break;
            case Kind::F3:
                shader.setUniform3f(u.name, u.v[0], u.v[1], u.v[2]);
                break;
            case Kind::F4:
                shader.setUniform4f(u.name, u.v[0], u.v[1], u.v[2], u.v[3]);
                break;
            case Kind::I1:
            case Kind::Texture:
                shader.setUniform1i(u.name, u.i);
                break;  // the unit holds the texture the last frame bound, whatever program was bound
        }
    }
}

// A frame sets the same names in the same order as the one before, so the
// next entry is almost always the one; a name seen before keeps its place,
// a new one is added.
PassProgram::Uniform& PassProgram::record(std::string_view name, Kind kind) {
    std::size_t at = uniforms_.size();
    if (cursor_ < uniforms_.size() && uniforms_[cursor_].name.data() == name.data() &&
        uniforms_[cursor_].name.size() == name.size()) {
        at = cursor_;
    } else {
        for (std::size_t k = 0; k < uniforms_.size(); ++k)
            if (uniforms_[k].name == name) {
                at = k;
                break;
            }
    }
    if (at == uniforms_.size()) uniforms_.push_back(Uniform{name, kind, {0, 0, 0, 0}, 0, 0});
    cursor_ = at + 1;
    Uniform& u = uniforms_[at];
    u.name = name;
    u.kind = kind;
    return u;
}

void PassProgram::setUniform1f(std::string_view name, float v) {
    record(name, Kind::F1).v[0] = v;
    bound_->setUniform1f(name, v);
}
void PassProgram::setUniform2f(std::string_view name, float x, float y) {
    Uniform& u = record(name, Kind::F2);
    u.v[0] = x;
    u.v[1] = y;
    bound_->setUniform2f(name, x, y);
}
void PassProgram::setUniform3f(std::string_view name, float x, float y, float z) {
    Uniform& u = record(name, Kind::F3);
    u.v[0] = x;
    u.v[1] = y;
    u.v[2] = z;
    bound_->setUniform3f(name, x, y, z);
}
void PassProgram::setUniform4f(std::string_view name, float x, float y, float z, float w) {
    Uniform& u = record(name, Kind::F4);
    u.v[0] = x;
    u.v[1] = y;
    u.v[2] = z;
    u.v[3] = w;
    bound_->setUniform4f(name, x, y, z, w);
}
void PassProgram::setUniform1i(std::string_view name, int v) {
    record(name, Kind::I1).i = v;
    bound_->setUniform1i(name, v);
}
void PassProgram::setUniformTexture(std::string_view name, const ofTexture& texture, int unit) {
    Uniform& u = record(name, Kind::Texture);
    u.i = unit;
    u.texture = texture.getTextureId() != 0 ? texture.getTextureId() : kit::gl::blackTexture();
    bound_->setUniformTexture(name, texture, unit);
}
