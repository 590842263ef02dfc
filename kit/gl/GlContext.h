#pragma once
// Per-context GL plumbing shared by textures, framebuffers and shader
// programs: the quad used to draw a texture, the kit's plain texture program,
// a 1x1 black texture for inputs that have no picture yet, deferred deletion
// of objects released while another context is current, and the program a
// shader's begin() made active.
//
// Contexts are never shared in this kit (the one exception: the program
// worker's hidden context shares objects with its window, and takes its
// programs from there and reads its live textures, see ProgramWorker.h), so
// a GL name is only meaningful in the context that made it. Every object remembers that context and only touches GL when it is
// current; released elsewhere, the deletion waits until the owning context
// is current again (or is dropped when that context dies).
#include <GL/glew.h>

#include <cstdint>

#include <glm/mat4x4.hpp>

namespace kit::gl {

// True when a live GL context is current (a real window, not a recording one).
bool haveContext();

// Deletes a texture, framebuffer, program or program pipeline made in context
// `ctx`: at once when that context is current, later when it becomes current
// again, never when it is gone.
enum class ObjectKind { Texture, Framebuffer, Program, Pipeline };
void release(ObjectKind kind, GLuint name, std::uint64_t ctx);
// Runs the deletions waiting for the current context.
void flushReleases();

// The program a shader's begin() made active in the current context (0: none):
// the one holding its fragment stage, and the one holding its vertex stage,
// which differ for a pipeline of two separate programs (0: the same).
void setActiveProgram(GLuint program, GLuint vertexProgram = 0);
GLuint activeProgram();
GLuint activeVertexProgram();

// Whether the driver links programs of one stage to be combined in a
// pipeline (GL_ARB_separate_shader_objects, with its glProgramUniform calls),
// and tests allow it.
bool separatePrograms();

// Tests only: false makes separatePrograms() answer no whatever the driver
// says, so that this driver too draws with the whole programs that drivers
// without separate shader objects need; true (the start) gives back the
// driver's answer. Set it before any program is built that should follow it (a pass
// asks when its full program has loaded, at its first draw) and set it back
// once those programs are gone.
void setSeparateProgramsAllowed(bool allowed);

// The vertex program of the kit's texture draws (position and texcoord in,
// uv out): a program drawn through drawTexturedQuad can take it as it is.
const char* textureVertexSource();

// A 1x1 opaque black texture of the current context.
GLuint blackTexture();

// Draws `texture` as a quad from (x, y) to (x + w, y + h) in the current
// screen set-up, texcoord (0,0) at the quad's top left. Through the active
// program when one is begun (its modelViewProjectionMatrix and tex0 are set,
// in both programs of a pipeline, texture on unit 0), else through the kit's
// texture program multiplied by the current colour.
void drawTexturedQuad(GLuint texture, float x, float y, float w, float h);

// The layout of that quad's vertices in the bound array buffer: position
// (vec4, attribute 0) and texcoord (vec2, attribute 1) interleaved. A program
// drawn once elsewhere to prepare its machine code must be fed the same way.
void pointQuadAttributes();

// Logs any GL errors pending in the current context, naming `where`, and
// returns how many there were.
int reportErrors(const char* where);

// Largest texture edge the current context accepts (0 without a context).
int maxTextureSize();

}  // namespace kit::gl
