/*
 * Reads and changes the texture-unit state of the current context, then hands back what the caller
 * had. Each function first queries the active unit or the 2D binding and restores it before
 * returning. textureKind collects the level-0 format, the sampling parameters and power-of-two
 * flags from the size into one value that can be compared.
 */
#include "kit/gl/TextureUnits.h"

#include <bit>

#include "kit/gl/GlContext.h"

namespace kit::gl {

namespace {

// Zero and negative sizes are rejected before the unsigned cast, so -4 cannot wrap to a huge
// value. 64 gives true and 48 gives false.
bool powerOfTwo(GLint n) {
    return n > 0 && std::has_single_bit(static_cast<unsigned>(n));
}

}  // namespace

void bindOnUnit(GLuint texture, int unit) {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // `unit` is an index from 0 added to GL_TEXTURE0, while `active` already holds the full enum,
    // so it is restored as it is.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(static_cast<GLenum>(active));
}

GLuint textureOnUnit(int unit, int& w, int& h) {
    // The sizes are zeroed first so they read 0 both when there is no context and when nothing is
    // bound on the unit.
    w = h = 0;
    if (!haveContext()) return 0;
    GLint active = 0;
    GLint bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (bound != 0) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    }
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(bound);
}

TextureKind textureKind(GLuint texture) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    TextureKind kind;
    GLint w = 0;
    GLint h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &kind.format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &kind.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &kind.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &kind.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &kind.wrapT);
    // The caller's binding is put back before the flags are computed. Only the active unit's 2D
    // binding is touched, so the texture is inspected on whatever unit the caller left active.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    kind.powerOfTwoW = powerOfTwo(w);
    kind.powerOfTwoH = powerOfTwo(h);
    return kind;
}

}  // namespace kit::gl
