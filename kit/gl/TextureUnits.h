#pragma once
// Texture units of the current context: what a texture is to the renderer's
// compiler, and binding or reading a unit without disturbing the unit the
// caller left active. Main thread only.
#include <GL/glew.h>

namespace kit::gl {

// What the software renderer makes a program's machine code for, of a
// texture the program reads: its format, filters and wraps, and on each
// axis whether its size is a power of two. A program drawn with a texture
// of another kind on a unit is compiled again.
struct TextureKind {
    GLint format = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    bool powerOfTwoW = false, powerOfTwoH = false;
    bool operator==(const TextureKind&) const = default;
};
// The kind of `texture` of the current context (the binding of the active
// unit is put back).
TextureKind textureKind(GLuint texture);

// Binds `texture` on `unit` of the current context (the active unit is put
// back).
void bindOnUnit(GLuint texture, int unit);

// The size of the texture bound on `unit` of the current context, and its
// name (0 when none is bound). The active unit is put back.
GLuint textureOnUnit(int unit, int& w, int& h);

}  // namespace kit::gl
