#include "kit/gl/Program.h"

#include "kit/core/log.h"

namespace kit::gl {
namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint len = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
    std::string info(static_cast<size_t>(len > 0 ? len : 1), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, len, nullptr, info.data());
    else
        glGetShaderInfoLog(object, len, nullptr, info.data());
    return info.c_str();  // up to the terminating NUL
}

GLuint compileStage(GLenum type, const std::string& source, const std::string& label, const char* logModule) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        kit::log(OF_LOG_ERROR, logModule,
                 label + (type == GL_VERTEX_SHADER ? ".vert" : ".frag") + " does not compile: " + infoLog(s, false));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint buildProgram(const std::string& vertexSource, const std::string& fragmentSource, const std::string& label,
                    const char* logModule) {
    GLuint vs = compileStage(GL_VERTEX_SHADER, vertexSource, label, logModule);
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragmentSource, label, logModule);
    if (vs == 0 || fs == 0) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glBindAttribLocation(p, 0, "position");
    glBindAttribLocation(p, 1, "texcoord");
    glBindFragDataLocation(p, 0, "outputColor");
    glLinkProgram(p);
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        kit::log(OF_LOG_ERROR, logModule, label + " does not link: " + infoLog(p, true));
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace kit::gl
