#pragma once
// Compiling and linking a GL program: one road for the shader programs of the
// data folder and the kit's own texture and drawing programs.
#include <GL/glew.h>

#include <string>

namespace kit::gl {

// Compiles both stages and links them with the kit's fixed bindings
// (attribute 0 "position", attribute 1 "texcoord", fragment output 0
// "outputColor"). A stage that does not compile is logged as
// label + ".vert"/".frag" + " does not compile: " + the driver's log, a program
// that does not link as label + " does not link: " + the log. Returns 0 on any
// failure, with nothing left behind.
GLuint buildProgram(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label,
                    const char* logModule);

}  // namespace kit::gl
