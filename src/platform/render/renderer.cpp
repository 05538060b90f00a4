#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GLES3/gl3.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/device/app_lifecycle.h"
#include "platform/render/camera.h"
#include "platform/render/driver_allocations.h"
#include "platform/render/font.h"
#include "platform/render/gpu_release.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_writer.h"
#include "platform/render/registry.h"
#include "platform/render/sprite_atlas.h"
#include "platform/render/window.h"

namespace marksman::platform {

#if defined(__SANITIZE_THREAD__)
// Mesa's software renderer hands work between its own threads in ways
// ThreadSanitizer cannot follow (it reports the driver's fences as races);
// those reports are about the driver, not the game.
extern "C" const char* __tsan_default_suppressions() {
  return "race:swrast_dri.so\nrace:libLLVM\nmutex:swrast_dri.so\n";
}
#endif

// ---------------------------------------------------------------- GPU lifetime

namespace {
// The GL context the renderer draws with; 0 once it is gone. GPU copies made
// in an older context are simply forgotten (the context took them with it).
std::uint64_t gLiveContext = 0;
std::uint64_t gNextContext = 1;
}  // namespace

void ReleaseGpuBuffers(std::uint64_t context, std::uint32_t vao, std::uint32_t vbo, std::uint32_t ibo) {
  if (context == 0 || context != gLiveContext) return;
  if (vao) glDeleteVertexArrays(1, &vao);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (ibo) glDeleteBuffers(1, &ibo);
}

void ReleaseGpuTexture(std::uint64_t context, std::uint32_t texture) {
  if (context == 0 || context != gLiveContext || !texture) return;
  glDeleteTextures(1, &texture);
}

void ForgetGlContext() { gLiveContext = 0; }

// ---------------------------------------------------------------- shaders

namespace {

// Light, highlight, glass rim and fog are worked out per vertex: the
// game's meshes are low-poly and lit by one sun, so it looks the same, and
// the pixels (what a software renderer pays for) only blend colours: the
// lit colour is carried as a product and a sum, `colour * mul + add`, with
// the fog folded into both.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
// Per instance: the world matrix and the matrix for normals.
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
uniform mat4 uViewProj;
uniform vec2 uUvScale;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFog;        // start, end, on
uniform vec3 uFogColor;
uniform vec2 uHighlight;  // strength, shininess
uniform vec3 uEmission;
uniform vec3 uFlags;      // unlit, transparent, double-sided
out vec2 vUv;
out vec4 vMul;  // rgb: what multiplies the texture; a: opacity
out vec4 vAdd;  // rgb: what is added after; a: the glass rim
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vUv = aUv * uUvScale;
  gl_Position = uViewProj * w;
  vec4 base = uColor * aColor;
  if (uFlags.x > 0.5) {
    vMul = base;
    vAdd = vec4(0.0);
    return;
  }
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vec3 toLight = -uLightDir;
  vec3 v = normalize(uCameraPos - w.xyz);
  // Double-sided surfaces (leaves) are lit on the side that faces the viewer.
  if (uFlags.z > 0.5 && dot(n, v) < 0.0) n = -n;
  float ndl = max(dot(n, toLight), 0.0);
  // Sky light from above, bounce from the ground below.
  vec3 diffuse = uAmbient * (0.8 + 0.2 * n.y) + uLightColor * ndl;
  vec3 shine = uEmission;
  if (uHighlight.x > 0.0 && ndl > 0.0) {
    vec3 h = normalize(v + toLight);
    // Schlick's stand-in for pow(x, n): one division instead of a log and an exp.
    float x = max(dot(n, h), 0.0);
    shine += uLightColor * (uHighlight.x * x / (uHighlight.y - uHighlight.y * x + x));
  }
  float fog = uFog.z > 0.5 ? clamp((length(w.xyz - uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
  // Glass shows more of itself at grazing angles.
  float rim = 1.0 - max(dot(n, v), 0.0);
  vMul = vec4(base.rgb * diffuse * (1.0 - fog), base.a);
  vAdd = vec4(shine * (1.0 - fog) + uFogColor * fog, uFlags.y > 0.5 ? rim * rim * rim * 0.6 : 0.0);
}
)";

const char* kMeshFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vMul;
in vec4 vAdd;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
#ifdef TEXTURED
  vec4 t = texture(uTex, vUv);
  float a = t.a * vMul.a;
  oColor = vec4(t.rgb * vMul.rgb + vAdd.rgb, a + (1.0 - a) * vAdd.a);
#else
  oColor = vec4(vMul.rgb + vAdd.rgb, vMul.a + (1.0 - vMul.a) * vAdd.a);
#endif
}
)";

// The sky is a dome around the camera whose colours (the gradient and the
// sun's glow) are worked out at its vertices: its pixels cost what a flat
// fill costs. The sun's disc is a small quad of its own.
const char* kSkyVertex = R"(#version 300 es
layout(location = 0) in vec3 aDir;
uniform mat4 uSkyViewProj;  // projection with the view's turn only
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSun;
out vec3 vColor;
void main() {
  vec3 dir = normalize(aDir);
  float t = dir.y;
  vec3 c = t > 0.0 ? mix(uHorizon, uTop, sqrt(t)) : mix(uHorizon, uGround, clamp(-t * 6.0, 0.0, 1.0));
  float s = max(dot(dir, uSunDir), 0.0) * uSun;
  float s2 = s * s;
  float s4 = s2 * s2;
  float s8 = s4 * s4;
  vColor = c + uSunColor * (s8 * s8 * s8 * 0.22);
  gl_Position = (uSkyViewProj * vec4(dir, 1.0)).xyww;  // on the far plane
}
)";

const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

const char* kSunVertex = R"(#version 300 es
uniform mat4 uSkyViewProj;
uniform vec3 uSunDir;
uniform vec3 uSunRight;
uniform vec3 uSunUp;
out vec2 vCorner;
void main() {
  vec2 corner = vec2(float(gl_VertexID == 1 || gl_VertexID == 2), float(gl_VertexID >= 2)) * 2.0 - 1.0;
  vCorner = corner;
  vec3 dir = uSunDir + (uSunRight * corner.x + uSunUp * corner.y) * 0.035;
  gl_Position = (uSkyViewProj * vec4(dir, 1.0)).xyww;
}
)";

const char* kSunFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
uniform vec3 uSunColor;
out vec4 oColor;
void main() {
  float a = smoothstep(1.0, 0.55, length(vCorner));
  oColor = vec4(uSunColor * (2.0 * a), 0.0);
}
)";

const char* kOverlayVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
void main() {
  vUv = aUv;
  vColor = aColor;
  vParams = aParams;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A program per overlay mode, so none pays for another's work on every
// pixel (a software renderer runs both sides of a branch, and a texture
// lookup costs it far more than the blend).
const char* kSpriteFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uSprites;
out vec4 oColor;
void main() {
  oColor = texture(uSprites, vUv) * vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

const char* kSolidFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
out vec4 oColor;
void main() {
  oColor = vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

const char* kTextFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;   // mode, edge, softness (0..1 each)
uniform sampler2D uFont;
out vec4 oColor;
void main() {
  float d = texture(uFont, vUv).r;
  float w = max(fwidth(d) * 0.75, 0.002) + vParams.z;
  float a = smoothstep(vParams.y - w, vParams.y + w, d) * vColor.a;
  oColor = vec4(vColor.rgb * a, a);
}
)";


GLuint Compile(GLenum type, const char* source, std::string& log) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048];
    glGetShaderInfoLog(s, sizeof buffer, nullptr, buffer);
    log = buffer;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, const char* name) {
  std::string log;
  GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
  GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, log) : 0;
  if (!v || !f) {
    LogError(std::string("renderer: the ") + name + " shader does not compile: " + log);
    if (v) glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[2048];
    glGetProgramInfoLog(p, sizeof buffer, nullptr, buffer);
    LogError(std::string("renderer: the ") + name + " shader does not link: " + buffer);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct FrustumPlanes {
  glm::vec4 p[6];
  void From(const glm::mat4& m) {
    glm::mat4 t = glm::transpose(m);
    p[0] = t[3] + t[0];
    p[1] = t[3] - t[0];
    p[2] = t[3] + t[1];
    p[3] = t[3] - t[1];
    p[4] = t[3] + t[2];
    p[5] = t[3] - t[2];
    for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  }
  bool SphereVisible(const glm::vec3& c, float r) const {
    for (const auto& plane : p) {
      if (glm::dot(glm::vec3(plane), c) + plane.w < -r) return false;
    }
    return true;
  }
};

}  // namespace

struct Renderer::Gl {
  std::uint64_t context = 0;
  // Mesh programs: [0] plain colour, [1] textured (a software renderer
  // would sample the texture on every pixel if one program did both).
  struct MeshProgram {
    GLuint program = 0;
    GLint viewProj, uvScale, color, tex, lightDir, lightColor, ambient, cameraPos, fog, fogColor, highlight, emission,
        flags;
  } meshes[2]{};
  GLuint skyProgram = 0;
  GLuint sunProgram = 0;
  GLuint domeVao = 0;
  GLuint domeVbo = 0;
  GLuint domeIbo = 0;
  GLsizei domeIndices = 0;
  GLuint spriteProgram = 0;
  GLuint textProgram = 0;
  GLuint solidProgram = 0;
  GLuint emptyVao = 0;
  GLuint overlayVao = 0;
  GLuint overlayVbo = 0;
  GLuint overlayIbo = 0;
  GLuint instanceVbo = 0;
  GLuint spriteTexture = 0;
  std::uint32_t spriteVersion = 0;
  GLuint fontTexture = 0;
  std::uint32_t fontVersion = 0;
  struct {
    GLint viewProj, top, horizon, ground, sunDir, sunColor, sun;
  } sky{};
  struct {
    GLint viewProj, dir, right, up, color;
  } sun{};
  struct {
    GLint screen, texture;
  } sprite{}, text{}, solid{};
};

// ---------------------------------------------------------------- service

Renderer::Renderer(Engine& engine, Window* window) : engine_(engine), window_(window) {
  cameras_.reserve(8);
  opaque_.reserve(1024);
  transparent_.reserve(256);
  instances_.reserve(1280);
  runs_.reserve(256);
}

Renderer::~Renderer() {
  if (!gl_ || gl_->context != gLiveContext) return;
  glDeleteProgram(gl_->meshes[0].program);
  glDeleteProgram(gl_->meshes[1].program);
  glDeleteProgram(gl_->skyProgram);
  glDeleteProgram(gl_->sunProgram);
  glDeleteVertexArrays(1, &gl_->domeVao);
  glDeleteBuffers(1, &gl_->domeVbo);
  glDeleteBuffers(1, &gl_->domeIbo);
  glDeleteProgram(gl_->spriteProgram);
  glDeleteProgram(gl_->textProgram);
  glDeleteProgram(gl_->solidProgram);
  glDeleteVertexArrays(1, &gl_->emptyVao);
  glDeleteVertexArrays(1, &gl_->overlayVao);
  glDeleteBuffers(1, &gl_->overlayVbo);
  glDeleteBuffers(1, &gl_->overlayIbo);
  glDeleteBuffers(1, &gl_->instanceVbo);
  glDeleteTextures(1, &gl_->spriteTexture);
  glDeleteTextures(1, &gl_->fontTexture);
}

Renderer* Renderer::Current() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->GetService<Renderer>() : nullptr;
}

glm::ivec2 ScreenSize() {
  Renderer* r = Renderer::Current();
  return r ? r->ScreenSize() : kDefaultScreenSize;
}

bool Renderer::HasWindow() const { return window_ && window_->isOpen() && window_->contextId() == gLiveContext && gLiveContext != 0; }

glm::ivec2 Renderer::ScreenSize() const {
  if (!HasWindow()) return kDefaultScreenSize;
  glm::ivec2 s = window_->DrawableSize();
  return {std::max(s.x, 1), std::max(s.y, 1)};
}

void Renderer::BeginFrame() {}

bool Renderer::EnsureGl() {
  if (glFailed_ || !HasWindow()) return false;
  if (gl_ && gl_->context == gLiveContext) return true;
  MK_DRIVER_CALLS_SCOPE;
  gl_ = std::make_unique<Gl>();
  Gl& g = *gl_;
  g.context = gLiveContext;
  const std::string textured = std::string("#version 300 es\n#define TEXTURED\n") +
                               (kMeshFragment + std::strlen("#version 300 es\n"));
  g.meshes[0].program = Link(kMeshVertex, kMeshFragment, "mesh");
  g.meshes[1].program = Link(kMeshVertex, textured.c_str(), "textured mesh");
  g.skyProgram = Link(kSkyVertex, kSkyFragment, "sky");
  g.sunProgram = Link(kSunVertex, kSunFragment, "sun");
  g.spriteProgram = Link(kOverlayVertex, kSpriteFragment, "sprite");
  g.textProgram = Link(kOverlayVertex, kTextFragment, "text");
  g.solidProgram = Link(kOverlayVertex, kSolidFragment, "solid");
  if (!g.meshes[0].program || !g.meshes[1].program || !g.skyProgram || !g.sunProgram || !g.spriteProgram || !g.textProgram || !g.solidProgram) {
    LogError("renderer: drawing is off for this run (see the shader messages above)");
    glFailed_ = true;
    return false;
  }
  auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  for (Gl::MeshProgram& mp : g.meshes) {
    GLuint m = mp.program;
    mp.viewProj = u(m, "uViewProj");
    mp.uvScale = u(m, "uUvScale");
    mp.color = u(m, "uColor");
    mp.tex = u(m, "uTex");
    mp.lightDir = u(m, "uLightDir");
    mp.lightColor = u(m, "uLightColor");
    mp.ambient = u(m, "uAmbient");
    mp.cameraPos = u(m, "uCameraPos");
    mp.fog = u(m, "uFog");
    mp.fogColor = u(m, "uFogColor");
    mp.highlight = u(m, "uHighlight");
    mp.emission = u(m, "uEmission");
    mp.flags = u(m, "uFlags");
  }
  GLuint s = g.skyProgram;
  g.sky = {u(s, "uSkyViewProj"), u(s, "uTop"),      u(s, "uHorizon"), u(s, "uGround"),
           u(s, "uSunDir"),      u(s, "uSunColor"), u(s, "uSun")};
  g.sun = {u(g.sunProgram, "uSkyViewProj"), u(g.sunProgram, "uSunDir"), u(g.sunProgram, "uSunRight"),
           u(g.sunProgram, "uSunUp"), u(g.sunProgram, "uSunColor")};
  {
    // The dome: rings closer together near the horizon, where the colours change fastest.
    std::vector<glm::vec3> dirs;
    std::vector<std::uint32_t> idx;
    const int segments = 32;
    const float elevations[] = {-90, -30, -12, -5, -1.5f, 0, 1.5f, 4, 8, 14, 22, 32, 45, 60, 75, 90};
    const int rings = static_cast<int>(std::size(elevations));
    for (int i = 0; i < rings; ++i) {
      float e = glm::radians(elevations[i]);
      for (int k = 0; k <= segments; ++k) {
        float a = glm::two_pi<float>() * static_cast<float>(k) / segments;
        dirs.push_back({std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)});
      }
    }
    for (int i = 0; i + 1 < rings; ++i) {
      for (int k = 0; k < segments; ++k) {
        std::uint32_t a = static_cast<std::uint32_t>(i * (segments + 1) + k);
        std::uint32_t b = a + static_cast<std::uint32_t>(segments + 1);
        idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
      }
    }
    g.domeIndices = static_cast<GLsizei>(idx.size());
    glGenVertexArrays(1, &g.domeVao);
    glGenBuffers(1, &g.domeVbo);
    glGenBuffers(1, &g.domeIbo);
    glBindVertexArray(g.domeVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.domeVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dirs.size() * sizeof(glm::vec3)), dirs.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.domeIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    glBindVertexArray(0);
  }
  g.sprite = {u(g.spriteProgram, "uScreen"), u(g.spriteProgram, "uSprites")};
  g.text = {u(g.textProgram, "uScreen"), u(g.textProgram, "uFont")};
  g.solid = {u(g.solidProgram, "uScreen"), -1};
  glGenVertexArrays(1, &g.emptyVao);
  glGenBuffers(1, &g.instanceVbo);

  glGenVertexArrays(1, &g.overlayVao);
  glGenBuffers(1, &g.overlayVbo);
  glGenBuffers(1, &g.overlayIbo);
  glBindVertexArray(g.overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.overlayIbo);
  const GLsizei stride = sizeof(OverlayVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, mode)));
  glBindVertexArray(0);

  glGenTextures(1, &g.spriteTexture);
  glBindTexture(GL_TEXTURE_2D, g.spriteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SpriteAtlas::kSize, SpriteAtlas::kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               SpriteAtlas::Shared().pixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  // Nearest mip level, smooth within it: sprites are painted near the size they show at.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.spriteVersion = SpriteAtlas::Shared().version();
  SpriteAtlas::Shared().MarkUploaded();

  glGenTextures(1, &g.fontTexture);
  glBindTexture(GL_TEXTURE_2D, g.fontTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kWidth, FontAtlas::kHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
               FontAtlas::Shared().pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.fontVersion = FontAtlas::Shared().version();
  FontAtlas::Shared().MarkUploaded();
  return true;
}

void Renderer::Draw() {
  // In the background the surface may be gone: no GL call until the app is back.
  if (!HasWindow() || glFailed_ || AppLifecycle::InBackgroundNow()) return;
  const glm::ivec2 size = ScreenSize();
  // The overlay runs the canvas's code (and listeners of scroll views): it is
  // built before the driver calls start.
  BuildOverlayList(size);
  MK_DRIVER_CALLS_SCOPE;
  if (!EnsureGl()) return;
  RenderFrame(0, size);
}

void Renderer::BuildOverlayList(glm::ivec2 size) {
  overlayList_.Clear();
  if (overlay_) overlay_->BuildOverlay(overlayList_, size);
}

namespace {

constexpr GLuint kInstanceAttribFirst = 4;
constexpr GLuint kInstanceAttribCount = 7;  // four columns of the world matrix, three of the normal matrix

void PointInstances(GLuint buffer, std::size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = sizeof(RenderInstance);
  const std::uintptr_t base = first * sizeof(RenderInstance);
  for (GLuint c = 0; c < 4; ++c) {
    glVertexAttribPointer(kInstanceAttribFirst + c, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(RenderInstance, model) + c * 16));
  }
  for (GLuint c = 0; c < 3; ++c) {
    glVertexAttribPointer(kInstanceAttribFirst + 4 + c, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(RenderInstance, normal) + c * 12));
  }
}

void UploadMesh(const Mesh& mesh) {
  Mesh::Gpu& g = mesh.gpu;
  if (g.context != gLiveContext) g = {};  // made in a context that is gone
  if (g.vao && g.version == mesh.version()) return;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    g.context = gLiveContext;
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  // Instance attributes: pointed at the frame's instance buffer before each draw.
  for (GLuint a = kInstanceAttribFirst; a < kInstanceAttribFirst + kInstanceAttribCount; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  g.version = mesh.version();
}

void UploadTexture(const Texture& t) {
  Texture::Gpu& g = t.gpu;
  if (g.context != gLiveContext) g = {};
  if (g.id && g.version == t.version()) return;
  if (!g.id) {
    glGenTextures(1, &g.id);
    g.context = gLiveContext;
  }
  glBindTexture(GL_TEXTURE_2D, g.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  // The nearest mip level, smooth within it: trilinear filtering costs a
  // software renderer twice the lookups for a difference hard to see.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.smooth ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.smooth ? GL_LINEAR : GL_NEAREST);
  GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  g.version = t.version();
}

}  // namespace

void Renderer::RenderFrame(std::uint32_t framebuffer, glm::ivec2 size) {
  stats_ = {};
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, size.x, size.y);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Cameras of this engine, lowest depth first (stable for equal depths).
  cameras_.clear();
  for (const auto& e : ComponentRegistry<Camera>::List()) {
    if (e.engine == &engine_) cameras_.push_back(e.item);
  }
  // Insertion sort: a few cameras, equal depths keep their order, no buffer needed.
  for (std::size_t i = 1; i < cameras_.size(); ++i) {
    for (std::size_t j = i; j > 0 && cameras_[j - 1]->depth > cameras_[j]->depth; --j) {
      std::swap(cameras_[j - 1], cameras_[j]);
    }
  }
  const bool anyClears = std::any_of(cameras_.begin(), cameras_.end(), [](const Camera* c) {
    return c->clearFlags == CameraClear::Sky || c->clearFlags == CameraClear::SolidColor;
  });
  if (!anyClears) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const Camera* camera : cameras_) DrawCamera(*camera, size);
  stats_.cameras = static_cast<int>(cameras_.size());
  DrawOverlay(size);
  glBindVertexArray(0);
}

void Renderer::DrawCamera(const Camera& camera, glm::ivec2 size) {
  const Gl& g = *gl_;
  const glm::vec4 vp = camera.viewport;
  const GLint x = static_cast<GLint>(std::lround(vp.x * static_cast<float>(size.x)));
  const GLint y = static_cast<GLint>(std::lround(vp.y * static_cast<float>(size.y)));
  const GLsizei w = std::max(1, static_cast<GLsizei>(std::lround(vp.z * static_cast<float>(size.x))));
  const GLsizei h = std::max(1, static_cast<GLsizei>(std::lround(vp.w * static_cast<float>(size.y))));
  glViewport(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);

  const glm::mat4 view = camera.ViewMatrix();
  const glm::mat4 proj = camera.ProjectionMatrix(static_cast<float>(w) / static_cast<float>(h));
  const glm::mat4 viewProj = proj * view;
  const glm::vec3 eye = camera.transform().Position();
  const EnvironmentLook& look = RenderEnvironment::Current();
  const Light* light = Light::Active();
  glm::vec3 lightDir = light ? light->transform().Forward() : glm::normalize(glm::vec3(0.3f, -1.0f, 0.4f));
  glm::vec3 lightColor = light ? light->color * light->intensity : glm::vec3(0.0f);

  glDepthMask(GL_TRUE);
  switch (camera.clearFlags) {
    case CameraClear::SolidColor:
      glClearColor(camera.backgroundColor.x, camera.backgroundColor.y, camera.backgroundColor.z, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Sky:
      // The sky is drawn after the opaque surfaces, only where they left the far plane.
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::DepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Nothing:
      break;
  }

  // Gather what this camera sees.
  FrustumPlanes frustum;
  frustum.From(viewProj);
  opaque_.clear();
  transparent_.clear();
  const std::uint64_t frame = engine_.time().frame;
  const glm::vec3 forward = camera.transform().Forward();
  const float pixelsPerMetre =
      static_cast<float>(h) / (2.0f * std::tan(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f));
  for (const auto& e : ComponentRegistry<MeshRenderer>::List()) {
    if (e.engine != &engine_) continue;
    MeshRenderer* r = e.item;
    const Mesh* mesh = r->mesh.get();
    if (!mesh || mesh->indices.empty()) continue;
    const int layer = r->gameObject().layer();
    if (!(camera.cullingMask & (1u << static_cast<unsigned>(layer & 31)))) continue;
    if (r->cachedFrame != frame) {
      r->cachedWorld = r->transform().LocalToWorld();
      r->cachedNormal = glm::inverseTranspose(glm::mat3(r->cachedWorld));
      r->cachedCentre = glm::vec3(r->cachedWorld * glm::vec4(mesh->boundsCenter(), 1.0f));
      glm::vec3 sx(r->cachedWorld[0]);
      glm::vec3 sy(r->cachedWorld[1]);
      glm::vec3 sz(r->cachedWorld[2]);
      float maxScale = std::sqrt(std::max({glm::dot(sx, sx), glm::dot(sy, sy), glm::dot(sz, sz)}));
      r->cachedRadius = mesh->boundsRadius() * maxScale;
      r->cachedScale = maxScale;
      r->cachedFrame = frame;
    }
    if (!frustum.SphereVisible(r->cachedCentre, r->cachedRadius)) {
      stats_.culled += mesh->SubMeshCount();
      continue;
    }
    const float distance = glm::dot(r->cachedCentre - eye, forward);
    // Small on screen: a simpler version of the mesh looks the same.
    const float across = r->cachedRadius * 2.0f * pixelsPerMetre / std::max(distance, camera.nearClip);
    const Mesh* drawn = &mesh->ForScreenSize(across);
    const bool partsCulled = drawn->SubMeshCount() > 2;  // chunked meshes, not a prop's two materials
    for (int s = 0, n = drawn->SubMeshCount(); s < n; ++s) {
      SubMesh sub = drawn->GetSubMesh(s);
      if (sub.indexCount == 0) continue;
      if (partsCulled && sub.radius >= 0.0f &&
          !frustum.SphereVisible(glm::vec3(r->cachedWorld * glm::vec4(sub.centre, 1.0f)), sub.radius * r->cachedScale)) {
        ++stats_.culled;
        continue;
      }
      DrawItem item{r, drawn, r->MaterialFor(s), sub.firstIndex, sub.indexCount, distance};
      if (item.material && item.material->transparent) {
        transparent_.push_back(item);
      } else {
        opaque_.push_back(item);
      }
    }
  }
  auto sameDraw = [](const DrawItem& a, const DrawItem& b) {
    return a.material == b.material && a.mesh == b.mesh && a.firstIndex == b.firstIndex && a.indexCount == b.indexCount;
  };
  auto byMaterial = [](const DrawItem& a, const DrawItem& b) {
    std::uint32_t ma = a.material ? a.material->id() : 0;
    std::uint32_t mb = b.material ? b.material->id() : 0;
    if (ma != mb) return ma < mb;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.firstIndex < b.firstIndex;
  };
  std::sort(opaque_.begin(), opaque_.end(), byMaterial);
  // Farthest first; equally far ones grouped, so they can share a draw.
  std::sort(transparent_.begin(), transparent_.end(), [&](const DrawItem& a, const DrawItem& b) {
    if (a.distance != b.distance) return a.distance > b.distance;
    return byMaterial(a, b);
  });
  // One instance per item, in draw order; runs of the same mesh and material
  // become one instanced draw.
  instances_.clear();
  runs_.clear();
  auto makeRuns = [&](const std::vector<DrawItem>& items, bool blended) {
    for (std::size_t i = 0; i < items.size();) {
      std::size_t j = i;
      const std::size_t first = instances_.size();
      while (j < items.size() && sameDraw(items[i], items[j])) {
        RenderInstance inst;
        std::memcpy(inst.model, glm::value_ptr(items[j].renderer->cachedWorld), sizeof inst.model);
        std::memcpy(inst.normal, glm::value_ptr(items[j].renderer->cachedNormal), sizeof inst.normal);
        instances_.push_back(inst);
        ++j;
      }
      runs_.push_back({i, first, j - i, blended});
      i = j;
    }
  };
  makeRuns(opaque_, false);
  const std::size_t opaqueRuns = runs_.size();
  makeRuns(transparent_, true);
  if (!instances_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(RenderInstance)),
                 instances_.data(), GL_STREAM_DRAW);
  }

  for (const Gl::MeshProgram& mp : g.meshes) {
    glUseProgram(mp.program);
    glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(mp.lightDir, 1, glm::value_ptr(lightDir));
    glUniform3fv(mp.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(mp.ambient, 1, glm::value_ptr(look.ambient));
    glUniform3fv(mp.cameraPos, 1, glm::value_ptr(eye));
    glUniform3f(mp.fog, look.fogStart, look.fogEnd, look.fog ? 1.0f : 0.0f);
    glUniform3fv(mp.fogColor, 1, glm::value_ptr(look.fogColor));
    glUniform1i(mp.tex, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Fronts are wound so that cross(b - a, c - a) points out; the flip of the
  // game's +Z-forward frame into GL's view space turns that into clockwise.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);

  static const Material kDefault = [] {
    Material m;
    m.color = {0.7f, 0.7f, 0.7f, 1.0f};
    return m;
  }();
  auto drawRuns = [&](std::size_t from, std::size_t to) {
    const Material* current = nullptr;
    const Mesh* currentMesh = nullptr;
    int currentProgram = -1;
    for (std::size_t r = from; r < to; ++r) {
      const DrawRun& run = runs_[r];
      const DrawItem& item = (run.blended ? transparent_ : opaque_)[run.item];
      if (r == from) {
        if (run.blended) {
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          glDepthMask(GL_FALSE);
        } else {
          glDisable(GL_BLEND);
          glDepthMask(GL_TRUE);
        }
      }
      const Material* m = item.material ? item.material : &kDefault;
      if (m != current) {
        current = m;
        ++stats_.materialSwitches;
        const int variant = m->texture ? 1 : 0;
        if (variant != currentProgram) {
          currentProgram = variant;
          glUseProgram(g.meshes[variant].program);
        }
        const Gl::MeshProgram& mp = g.meshes[variant];
        glUniform4fv(mp.color, 1, glm::value_ptr(m->color));
        glUniform2fv(mp.uvScale, 1, glm::value_ptr(m->textureScale));
        glUniform2f(mp.highlight, m->highlight, std::max(m->shininess, 1.0f));
        glUniform3fv(mp.emission, 1, glm::value_ptr(m->emission));
        glUniform3f(mp.flags, m->unlit ? 1.0f : 0.0f, m->transparent ? 1.0f : 0.0f, m->doubleSided ? 1.0f : 0.0f);
        if (m->texture) {
          UploadTexture(*m->texture);
          glBindTexture(GL_TEXTURE_2D, m->texture->gpu.id);
        }
        if (m->doubleSided) {
          glDisable(GL_CULL_FACE);
        } else {
          glEnable(GL_CULL_FACE);
        }
      }
      if (item.mesh != currentMesh) {
        currentMesh = item.mesh;
        UploadMesh(*item.mesh);
        glBindVertexArray(item.mesh->gpu.vao);
      }
      PointInstances(g.instanceVbo, run.firstInstance);
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(item.firstIndex) * sizeof(std::uint32_t)),
                              static_cast<GLsizei>(run.count));
      ++stats_.drawCalls;
      stats_.instances += static_cast<int>(run.count);
      stats_.triangles += item.indexCount / 3 * run.count;
    }
  };
  drawRuns(0, opaqueRuns);
  if (camera.clearFlags == CameraClear::Sky) {
    // Behind everything (at the far plane, depth-tested), so covered pixels cost nothing.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(g.skyProgram);
    const glm::mat4 skyViewProj = proj * glm::mat4(glm::mat3(view));
    glUniformMatrix4fv(g.sky.viewProj, 1, GL_FALSE, glm::value_ptr(skyViewProj));
    glUniform3fv(g.sky.top, 1, glm::value_ptr(look.skyTop));
    glUniform3fv(g.sky.horizon, 1, glm::value_ptr(look.skyHorizon));
    glUniform3fv(g.sky.ground, 1, glm::value_ptr(look.ground));
    const glm::vec3 sunDir = -lightDir;
    glUniform3fv(g.sky.sunDir, 1, glm::value_ptr(sunDir));
    const glm::vec3 sunColor = light ? light->color : glm::vec3(0.0f);
    glUniform3fv(g.sky.sunColor, 1, glm::value_ptr(sunColor));
    const bool sun = look.sun && light;
    glUniform1f(g.sky.sun, sun ? 1.0f : 0.0f);
    glBindVertexArray(g.domeVao);
    glDrawElements(GL_TRIANGLES, g.domeIndices, GL_UNSIGNED_INT, nullptr);
    if (sun) {
      // The disc, added over the sky's colour.
      glm::vec3 right = glm::cross(sunDir, glm::vec3(0.0f, 1.0f, 0.0f));
      if (glm::length(right) < 1e-4f) right = glm::vec3(1.0f, 0.0f, 0.0f);
      right = glm::normalize(right);
      const glm::vec3 up = glm::normalize(glm::cross(right, sunDir));
      glUseProgram(g.sunProgram);
      glUniformMatrix4fv(g.sun.viewProj, 1, GL_FALSE, glm::value_ptr(skyViewProj));
      glUniform3fv(g.sun.dir, 1, glm::value_ptr(sunDir));
      glUniform3fv(g.sun.right, 1, glm::value_ptr(right));
      glUniform3fv(g.sun.up, 1, glm::value_ptr(up));
      glUniform3fv(g.sun.color, 1, glm::value_ptr(sunColor));
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glBindVertexArray(g.emptyVao);
      glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
      glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
  }
  drawRuns(opaqueRuns, runs_.size());
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::DrawOverlay(glm::ivec2 size) {
  stats_.overlayVertices = overlayList_.vertices.size();
  stats_.overlayBatches = static_cast<int>(overlayList_.batches.size());
  if (overlayList_.indices.empty()) return;
  const Gl& g = *gl_;

  // New sprites or glyphs since the last upload: send the changed rows.
  SpriteAtlas& sprites = SpriteAtlas::Shared();
  if (sprites.version() != g.spriteVersion) {
    glBindTexture(GL_TEXTURE_2D, g.spriteTexture);
    int top = std::clamp(sprites.dirtyTop(), 0, SpriteAtlas::kSize);
    int bottom = std::clamp(sprites.dirtyBottom(), top, SpriteAtlas::kSize);
    if (bottom > top) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, SpriteAtlas::kSize, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                      sprites.pixels().data() + static_cast<std::size_t>(top) * SpriteAtlas::kSize * 4);
      glGenerateMipmap(GL_TEXTURE_2D);
    }
    gl_->spriteVersion = sprites.version();
    sprites.MarkUploaded();
  }
  FontAtlas& font = FontAtlas::Shared();
  if (font.version() != g.fontVersion) {
    glBindTexture(GL_TEXTURE_2D, g.fontTexture);
    int top = std::clamp(font.dirtyTop(), 0, FontAtlas::kHeight);
    int bottom = std::clamp(font.dirtyBottom(), top, FontAtlas::kHeight);
    if (bottom > top) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, FontAtlas::kWidth, bottom - top, GL_RED, GL_UNSIGNED_BYTE,
                      font.pixels().data() + static_cast<std::size_t>(top) * FontAtlas::kWidth);
    }
    gl_->fontVersion = font.version();
    font.MarkUploaded();
  }

  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const float w = static_cast<float>(size.x);
  const float h = static_cast<float>(size.y);
  glUseProgram(g.textProgram);
  glUniform2f(g.text.screen, w, h);
  glUniform1i(g.text.texture, 1);
  glUseProgram(g.solidProgram);
  glUniform2f(g.solid.screen, w, h);
  glUseProgram(g.spriteProgram);
  glUniform2f(g.sprite.screen, w, h);
  glUniform1i(g.sprite.texture, 0);
  OverlayMode program = OverlayMode::Sprite;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.spriteTexture);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, g.fontTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(g.overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayList_.vertices.size() * sizeof(OverlayVertex)),
               overlayList_.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.overlayIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayList_.indices.size() * sizeof(std::uint32_t)),
               overlayList_.indices.data(), GL_STREAM_DRAW);
  for (const OverlayBatch& b : overlayList_.batches) {
    if (b.indexCount == 0) continue;
    if (b.mode != program) {
      program = b.mode;
      glUseProgram(program == OverlayMode::Text    ? g.textProgram
                   : program == OverlayMode::Solid ? g.solidProgram
                                                   : g.spriteProgram);
    }
    if (b.clipped) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(b.clip.x, b.clip.y, std::max(b.clip.z, 0), std::max(b.clip.w, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

// ---------------------------------------------------------------- screenshots

bool Renderer::CapturePixels(int superSize, std::vector<std::uint8_t>& rgba, glm::ivec2& size, std::string& error) {
  if (!HasWindow()) {
    error = "screenshots need a window (run without --headless, for example under Xvfb)";
    return false;
  }
  if (AppLifecycle::InBackgroundNow()) {
    error = "the game is in the background: nothing is drawn until it is back";
    return false;
  }
  if (!EnsureGl()) {
    error = "drawing is off (the shaders failed to build)";
    return false;
  }
  if (superSize < 1 || superSize > 8) {
    error = "the screenshot size multiple must be 1 to 8, not " + std::to_string(superSize);
    return false;
  }
  glm::ivec2 base = ScreenSize();
  size = base * superSize;
  BuildOverlayList(size);
  MK_DRIVER_CALLS_SCOPE;
  GLint maxRb = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRb);
  GLint maxVp[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxVp);
  const int limit = std::min<int>(maxRb, std::min(maxVp[0], maxVp[1]));
  if (size.x > limit || size.y > limit) {
    error = "a " + std::to_string(size.x) + "x" + std::to_string(size.y) + " screenshot is larger than the GPU allows (" +
            std::to_string(limit) + ")";
    return false;
  }
  GLuint fbo = 0;
  GLuint color = 0;
  GLuint depth = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok) {
    RenderFrame(fbo, size);
    rgba.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL reads from the bottom row up; images go from the top. Opaque, as the window is.
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> line(row);
    for (int y = 0; y < size.y / 2; ++y) {
      std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
      std::uint8_t* b = rgba.data() + static_cast<std::size_t>(size.y - 1 - y) * row;
      std::memcpy(line.data(), a, row);
      std::memcpy(a, b, row);
      std::memcpy(b, line.data(), row);
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  } else {
    error = "the GPU cannot make a " + std::to_string(size.x) + "x" + std::to_string(size.y) + " drawing target";
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &color);
  glDeleteRenderbuffers(1, &depth);
  return ok;
}

bool Renderer::CaptureScreenshot(const std::filesystem::path& file, int superSize, std::string& error) {
  std::vector<std::uint8_t> rgba;
  glm::ivec2 size;
  if (!CapturePixels(superSize, rgba, size, error)) return false;
  if (!WritePng(file, size.x, size.y, rgba.data(), error)) return false;
  Log("screenshot: " + file.string() + " (" + std::to_string(size.x) + "x" + std::to_string(size.y) + ")");
  return true;
}

// ---------------------------------------------------------------- context ids

std::uint64_t BeginGlContext() {
  gLiveContext = gNextContext++;
  return gLiveContext;
}

}  // namespace marksman::platform
