#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GLES3/gl3.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/device/app_lifecycle.h"
#include "platform/render/camera.h"
#include "platform/render/driver_allocations.h"
#include "platform/render/font.h"
#include "platform/render/gpu_release.h"
#include "platform/render/ground_patches.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_writer.h"
#include "platform/render/registry.h"
#include "platform/render/shader_sources.h"
#include "platform/render/shadow_blobs.h"
#include "platform/render/sprite_atlas.h"
#include "platform/render/texture.h"
#include "platform/render/weather.h"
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

// ---------------------------------------------------------------- programs

namespace {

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

// `source` (starting with its "#version" line) with `defines` ("A\nB") defined after that line.
std::string WithDefines(const char* source, const char* defines) {
  const char* body = std::strchr(source, '\n');
  std::string out(source, body ? static_cast<std::size_t>(body - source + 1) : 0);
  std::string list(defines);
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    out += "#define " + list.substr(start, end - start) + "\n";
    start = end + 1;
  }
  out += body ? body + 1 : source;
  return out;
}

// Grid lines of the water's mesh on one axis: metres from its centre, close
// together near the camera and far apart at the edge.
constexpr int kWaterGridLines = 40;
constexpr float kWaterRadius = 900.0f;
// The map of how far the water is from its walls: texels a side, metres a
// side, and the distance at which the walls' shade has gone (metres).
constexpr int kShoreTexels = 256;
constexpr float kShoreSide = 600.0f;
constexpr float kShoreReach = 8.0f;
// The ground's fine texture fades out between these distances (metres).
constexpr float kDetailNear = 18.0f;
constexpr float kDetailFar = 75.0f;

}  // namespace

struct Renderer::Gl {
  std::uint64_t context = 0;
  // Mesh programs: [0] plain colour, [1] textured (a software renderer
  // would sample the texture on every pixel if one program did both), [2]
  // and [3] the same for the ground; [4..7] the same four lit through the
  // sun's shadow map.
  struct MeshProgram {
    GLuint program = 0;
    GLint viewProj, uvScale, color, tex, lightDir, lightColor, ambient, cameraPos, fog, fogColor, highlight, emission,
        flags, glow, groundTint, groundVariation, detail, detailMean, shadowLookup, shadowLookupNear,
        shadowOffset, shadowMap, shadowTexel, shadowFloor, shadowNear;
  } meshes[8]{};
  // The sun's shadow maps: a depth texture twice as wide as tall (the
  // range's map on the left, the finer one around the eye on the right) and
  // the target that draws it.
  GLuint depthProgram = 0;
  GLint depthViewProj = -1;
  GLuint shadowMapTexture = 0;
  GLuint shadowMapFbo = 0;
  GLuint shadowInstanceVbo = 0;
  // The still casters' map, copied and the moving ones drawn over the copy
  // (made the first time anything moves), and the one the world reads this frame.
  GLuint movingMapTexture = 0;
  GLuint movingMapFbo = 0;
  GLuint movingInstanceVbo = 0;
  GLuint sampledShadowMap = 0;
  int shadowMapSize = 0;
  // The map holds the casters as last drawn (false until drawn in this context).
  bool shadowMapDrawn = false;
  // Sky programs: [0] clear, [1] with clouds.
  GLuint skyPrograms[2]{};
  GLuint sunProgram = 0;
  GLuint waterProgram = 0;
  GLuint waterVao = 0;
  GLuint waterVbo = 0;
  GLuint waterIbo = 0;
  GLsizei waterIndices = 0;
  GLuint waterRipples = 0;
  GLuint waterShore = 0;
  // The walled water the shore map was made for, and where the map lies.
  std::vector<glm::vec4> waterShoreWalls;
  glm::vec4 waterShoreMap{0.0f};
  GLuint weatherProgram = 0;
  GLuint weatherVao = 0;
  GLuint weatherVbo = 0;
  // Sky domes: [0] for a clear sky, [1] denser, for clouds worked out at its vertices.
  GLuint domeVao[2]{};
  GLuint domeVbo[2]{};
  GLuint domeIbo[2]{};
  GLsizei domeIndices[2]{};
  // The sun's shadow blobs: a stream of fans, and indices for as many
  // blobs as have been drawn at once so far (they never change).
  GLuint shadowProgram = 0;
  GLuint shadowVao = 0;
  GLuint shadowVbo = 0;
  GLuint shadowIbo = 0;
  std::size_t shadowIndexBlobs = 0;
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
    GLint viewProj, top, horizon, ground, sunDir, sunColor, sun, dusk, time, noise, cloud, cloudShade;
  } sky[2]{};
  struct {
    GLint viewProj, dir, right, up, color, size;
  } sun{};
  struct {
    GLint viewProj, cameraPos, centre, time, waterColor, lightColor, ambient, fog, ripples, skyTop, skyHorizon, sunDir,
        sunFlat, duskBand, sunColor, fogColor, shore, shoreMap;
  } water{};
  struct {
    GLint viewProj, cameraPos, right, up, streak, color, pixelsPerMetre, fog;
  } weather{};
  struct {
    GLint viewProj, cameraPos, fog, shade;
  } shadow{};
  struct {
    GLint screen, texture;
  } sprite{}, text{}, solid{};

  bool LinkPrograms();
  // The shadow maps' texture and target at `size` texels a side each (again when the size changes).
  bool MakeShadowMap(int size);
  // A depth texture for the two maps of `size` texels a side and the target drawing into it.
  static bool MakeDepthTarget(GLuint& texture, GLuint& fbo, int size);
  void MakeSkyDome();
  void MakeWaterGrid();
  void MakeWaterRipples();
  // The shore map for `walls` (made again only when they change): the map's
  // corner, 1 / its side and 1, or all zero for open water.
  glm::vec4 MakeWaterShore(const std::vector<glm::vec4>& walls);
  void MakeBuffers();
  void MakeAtlasTextures();
};

// ---------------------------------------------------------------- service

Renderer::Renderer(Engine& engine, Window* window) : engine_(engine), window_(window) {
  cameras_.reserve(8);
  opaque_.reserve(1024);
  transparent_.reserve(256);
  instances_.reserve(1280);
  runs_.reserve(256);
  for (ShadowCascade& c : cascades_) {
    c.movingBoxes.reserve(8);
    c.movingDrawnBoxes.reserve(8);
    c.items.reserve(1024);
    c.instances.reserve(1024);
    c.drawnInstances.reserve(1024);
    c.runs.reserve(256);
    c.draws.reserve(256);
    c.drawnDraws.reserve(256);
  }
  copyBoxes_.reserve(32);
  visible_.reserve(1024);
  shadowBlobs_.reserve(512);
  shadowBoxes_.reserve(1024);
  weatherParticles_.reserve(kMaxWeatherParticles);
  shadowVertices_.reserve(512 * (kShadowBlobSegments + 1));
  shadowCasters_.reserve(1024);
  cascadeCasters_.reserve(1024);
  blobCasters_.reserve(1024);
}

Renderer::~Renderer() {
  if (!gl_ || gl_->context != gLiveContext) return;
  for (const Gl::MeshProgram& mp : gl_->meshes) glDeleteProgram(mp.program);
  glDeleteProgram(gl_->depthProgram);
  glDeleteTextures(1, &gl_->shadowMapTexture);
  glDeleteFramebuffers(1, &gl_->shadowMapFbo);
  glDeleteBuffers(1, &gl_->shadowInstanceVbo);
  glDeleteTextures(1, &gl_->movingMapTexture);
  glDeleteFramebuffers(1, &gl_->movingMapFbo);
  glDeleteBuffers(1, &gl_->movingInstanceVbo);
  for (GLuint p : gl_->skyPrograms) glDeleteProgram(p);
  glDeleteProgram(gl_->sunProgram);
  glDeleteProgram(gl_->waterProgram);
  glDeleteVertexArrays(1, &gl_->waterVao);
  glDeleteBuffers(1, &gl_->waterVbo);
  glDeleteBuffers(1, &gl_->waterIbo);
  glDeleteTextures(1, &gl_->waterRipples);
  glDeleteTextures(1, &gl_->waterShore);
  glDeleteProgram(gl_->weatherProgram);
  glDeleteVertexArrays(1, &gl_->weatherVao);
  glDeleteBuffers(1, &gl_->weatherVbo);
  glDeleteVertexArrays(2, gl_->domeVao);
  glDeleteBuffers(2, gl_->domeVbo);
  glDeleteBuffers(2, gl_->domeIbo);
  glDeleteProgram(gl_->shadowProgram);
  glDeleteVertexArrays(1, &gl_->shadowVao);
  glDeleteBuffers(1, &gl_->shadowVbo);
  glDeleteBuffers(1, &gl_->shadowIbo);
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

namespace {
glm::ivec2 gHeadlessScreenSize = kDefaultScreenSize;
}  // namespace

void SetHeadlessScreenSize(glm::ivec2 pixels) { gHeadlessScreenSize = glm::max(pixels, glm::ivec2(1)); }

glm::ivec2 ScreenSize() {
  Renderer* r = Renderer::Current();
  return r ? r->ScreenSize() : gHeadlessScreenSize;
}

bool Renderer::HasWindow() const { return window_ && window_->isOpen() && window_->contextId() == gLiveContext && gLiveContext != 0; }

glm::ivec2 Renderer::ScreenSize() const {
  if (!HasWindow()) return gHeadlessScreenSize;
  glm::ivec2 s = window_->DrawableSize();
  return {std::max(s.x, 1), std::max(s.y, 1)};
}

void Renderer::BeginFrame() {}

// Compiles and links every program and looks up its uniforms; false if one fails.
bool Renderer::Gl::LinkPrograms() {
  const std::string texturedVs = WithDefines(shaders::kMeshVertex, "TEXTURED");
  const std::string texturedFs = WithDefines(shaders::kMeshFragment, "TEXTURED");
  const std::string groundVs = WithDefines(shaders::kMeshVertex, "TERRAIN");
  const std::string texturedGroundVs = WithDefines(shaders::kMeshVertex, "TERRAIN\nTEXTURED");
  meshes[0].program = Link(shaders::kMeshVertex, shaders::kMeshFragment, "mesh");
  meshes[1].program = Link(texturedVs.c_str(), texturedFs.c_str(), "textured mesh");
  meshes[2].program = Link(groundVs.c_str(), shaders::kMeshFragment, "ground");
  meshes[3].program = Link(texturedGroundVs.c_str(), texturedFs.c_str(), "textured ground");
  {
    const std::string vs[4] = {WithDefines(shaders::kMeshVertex, "SHADOWED"),
                               WithDefines(shaders::kMeshVertex, "TEXTURED\nSHADOWED"),
                               WithDefines(shaders::kMeshVertex, "TERRAIN\nSHADOWED"),
                               WithDefines(shaders::kMeshVertex, "TERRAIN\nTEXTURED\nSHADOWED")};
    const std::string fs[2] = {WithDefines(shaders::kMeshFragment, "SHADOWED"),
                               WithDefines(shaders::kMeshFragment, "TEXTURED\nSHADOWED")};
    const char* names[4] = {"shadowed mesh", "shadowed textured mesh", "shadowed ground", "shadowed textured ground"};
    for (int i = 0; i < 4; ++i) meshes[4 + i].program = Link(vs[i].c_str(), fs[i % 2].c_str(), names[i]);
  }
  depthProgram = Link(shaders::kShadowDepthVertex, shaders::kShadowDepthFragment, "shadow depth");
  const std::string cloudsVs = WithDefines(shaders::kSkyVertex, "CLOUDS");
  skyPrograms[0] = Link(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
  skyPrograms[1] = Link(cloudsVs.c_str(), shaders::kSkyFragment, "cloudy sky");
  sunProgram = Link(shaders::kSunVertex, shaders::kSunFragment, "sun");
  waterProgram = Link(shaders::kWaterVertex, shaders::kWaterFragment, "water");
  weatherProgram = Link(shaders::kWeatherVertex, shaders::kWeatherFragment, "weather");
  shadowProgram = Link(shaders::kShadowVertex, shaders::kShadowFragment, "shadow");
  spriteProgram = Link(shaders::kOverlayVertex, shaders::kSpriteFragment, "sprite");
  textProgram = Link(shaders::kOverlayVertex, shaders::kTextFragment, "text");
  solidProgram = Link(shaders::kOverlayVertex, shaders::kSolidFragment, "solid");
  for (const MeshProgram& mp : meshes) {
    if (!mp.program) return false;
  }
  if (!depthProgram || !skyPrograms[0] || !skyPrograms[1] || !sunProgram || !waterProgram || !weatherProgram || !shadowProgram ||
      !spriteProgram || !textProgram || !solidProgram) {
    return false;
  }
  auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  for (MeshProgram& mp : meshes) {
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
    mp.glow = u(m, "uGlow");
    mp.groundTint = u(m, "uGroundTint");
    mp.groundVariation = u(m, "uGroundVariation");
    mp.detail = u(m, "uDetail");
    mp.detailMean = u(m, "uDetailMean");
    mp.shadowLookup = u(m, "uShadowLookup");
    mp.shadowLookupNear = u(m, "uShadowLookupNear");
    mp.shadowNear = u(m, "uShadowNear");
    mp.shadowOffset = u(m, "uShadowOffset");
    mp.shadowMap = u(m, "uShadowMap");
    mp.shadowTexel = u(m, "uShadowTexel");
    mp.shadowFloor = u(m, "uShadowFloor");
  }
  depthViewProj = u(depthProgram, "uViewProj");
  for (int i = 0; i < 2; ++i) {
    GLuint s = skyPrograms[i];
    sky[i] = {u(s, "uSkyViewProj"), u(s, "uTop"),  u(s, "uHorizon"), u(s, "uGround"), u(s, "uSunDir"), u(s, "uSunColor"),
              u(s, "uSun"),         u(s, "uDusk"), u(s, "uTime"),    u(s, "uNoise"),  u(s, "uCloud"),  u(s, "uCloudShade")};
  }
  sun = {u(sunProgram, "uSkyViewProj"), u(sunProgram, "uSunDir"), u(sunProgram, "uSunRight"),
         u(sunProgram, "uSunUp"), u(sunProgram, "uSunColor"), u(sunProgram, "uSunSize")};
  GLuint w = waterProgram;
  water = {u(w, "uViewProj"),   u(w, "uCameraPos"), u(w, "uCentre"),  u(w, "uTime"),
           u(w, "uWaterColor"), u(w, "uLightColor"), u(w, "uAmbient"), u(w, "uFog"),
           u(w, "uRipples"),    u(w, "uSkyTop"),     u(w, "uSkyHorizon"), u(w, "uSunDir"),
           u(w, "uSunFlat"),    u(w, "uDuskBand"),   u(w, "uSunColor"),   u(w, "uFogColor"),
           u(w, "uShore"),      u(w, "uShoreMap")};
  GLuint r = weatherProgram;
  weather = {u(r, "uViewProj"), u(r, "uCameraPos"), u(r, "uRight"),          u(r, "uUp"),
             u(r, "uStreak"),   u(r, "uColor"),     u(r, "uPixelsPerMetre"), u(r, "uFog")};
  shadow = {u(shadowProgram, "uViewProj"), u(shadowProgram, "uCameraPos"), u(shadowProgram, "uFog"),
            u(shadowProgram, "uShade")};
  sprite = {u(spriteProgram, "uScreen"), u(spriteProgram, "uSprites")};
  text = {u(textProgram, "uScreen"), u(textProgram, "uFont")};
  solid = {u(solidProgram, "uScreen"), -1};
  return true;
}

bool Renderer::Gl::MakeShadowMap(int size) {
  if (!shadowInstanceVbo) glGenBuffers(1, &shadowInstanceVbo);
  // The moving casters' copy is made again at the new size when next needed.
  glDeleteTextures(1, &movingMapTexture);
  glDeleteFramebuffers(1, &movingMapFbo);
  movingMapTexture = 0;
  movingMapFbo = 0;
  const bool ok = MakeDepthTarget(shadowMapTexture, shadowMapFbo, size);
  shadowMapSize = ok ? size : 0;
  shadowMapDrawn = false;
  if (!ok) LogError("renderer: the GPU cannot draw a " + std::to_string(size) + " texel shadow map: blob shadows only");
  return ok;
}

bool Renderer::Gl::MakeDepthTarget(GLuint& texture, GLuint& fbo, int size) {
  if (!texture) glGenTextures(1, &texture);
  if (!fbo) glGenFramebuffers(1, &fbo);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // 16 bits of depth: millimetres over the range's few hundred metres, and half the memory of 24.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 2 * size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
               nullptr);
  // Filtered comparisons: each lookup blends the lit share of a 2x2 block.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return ok;
}

// The sky domes: rings closer together near the horizon, where the colours
// change fastest; the cloudy one has rings and segments enough to carry clouds.
void Renderer::Gl::MakeSkyDome() {
  const std::vector<float> clear = {-90, -30, -12, -5, -1.5f, 0, 1.5f, 4, 8, 14, 22, 32, 45, 60, 75, 90};
  const std::vector<float> cloudy = {-90, -30, -12, -5, -1.5f, 0,  1.5f, 3,  4.5f, 6,  8,  10, 12, 14.5f, 17, 20,
                                     23,  26,  30,  34, 38,    43, 48,   54, 60,   67, 75, 82, 90};
  for (int d = 0; d < 2; ++d) {
    const std::vector<float>& elevations = d == 0 ? clear : cloudy;
    const int segments = d == 0 ? 32 : 96;
    std::vector<glm::vec3> dirs;
    std::vector<std::uint32_t> idx;
    const int rings = static_cast<int>(elevations.size());
    for (int i = 0; i < rings; ++i) {
      float e = glm::radians(elevations[static_cast<std::size_t>(i)]);
      for (int k = 0; k <= segments; ++k) {
        float a = glm::two_pi<float>() * static_cast<float>(k) / static_cast<float>(segments);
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
    domeIndices[d] = static_cast<GLsizei>(idx.size());
    glGenVertexArrays(1, &domeVao[d]);
    glGenBuffers(1, &domeVbo[d]);
    glGenBuffers(1, &domeIbo[d]);
    glBindVertexArray(domeVao[d]);
    glBindBuffer(GL_ARRAY_BUFFER, domeVbo[d]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dirs.size() * sizeof(glm::vec3)), dirs.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIbo[d]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
  }
  glBindVertexArray(0);
}

// The water's grid: lines at s * s * radius for s evenly spaced in -1..1,
// so the waves near the camera have vertices enough to move.
void Renderer::Gl::MakeWaterGrid() {
  std::vector<float> lines(kWaterGridLines);
  for (int i = 0; i < kWaterGridLines; ++i) {
    const float s = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(kWaterGridLines - 1);
    lines[static_cast<std::size_t>(i)] = (s < 0.0f ? -1.0f : 1.0f) * s * s * kWaterRadius;
  }
  std::vector<glm::vec2> points;
  points.reserve(static_cast<std::size_t>(kWaterGridLines * kWaterGridLines));
  for (float z : lines) {
    for (float x : lines) points.push_back({x, z});
  }
  std::vector<std::uint32_t> idx;
  for (int zi = 0; zi + 1 < kWaterGridLines; ++zi) {
    for (int xi = 0; xi + 1 < kWaterGridLines; ++xi) {
      const auto a = static_cast<std::uint32_t>(zi * kWaterGridLines + xi);
      const auto b = a + static_cast<std::uint32_t>(kWaterGridLines);
      idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  waterIndices = static_cast<GLsizei>(idx.size());
  glGenVertexArrays(1, &waterVao);
  glGenBuffers(1, &waterVbo);
  glGenBuffers(1, &waterIbo);
  glBindVertexArray(waterVao);
  glBindBuffer(GL_ARRAY_BUFFER, waterVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(glm::vec2)), points.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, waterIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  glBindVertexArray(0);
  MakeWaterRipples();
}

// The ripples' slopes: a tile of short waves summed, each a whole number of
// times across the tile so it repeats without a seam, their directions
// spread round a wind from one side and their heights falling with their
// wavelength, as a breeze's ripples do. Stored as the height's slope along
// x and z (0.5 flat, the steepest slope of the tile at 0 or 1), mipmapped.
void Renderer::Gl::MakeWaterRipples() {
  constexpr int kSize = 128;
  constexpr int kWaves = 28;
  constexpr float kTau = 6.2831853f;
  struct Wave {
    float kx, kz, amplitude, phase;
  };
  Wave waves[kWaves]{};
  std::uint32_t seed = 0x2545f491u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (Wave& w : waves) {
    const float angle = 0.5f + (next() - 0.5f) * 2.4f;  // radians, about the wind
    const float length = 2.0f + 12.0f * next() * next();  // waves across the tile
    w.kx = std::round(std::cos(angle) * length);
    w.kz = std::round(std::sin(angle) * length);
    if (w.kx == 0.0f && w.kz == 0.0f) w.kx = 2.0f;
    w.amplitude = 1.0f / std::pow(w.kx * w.kx + w.kz * w.kz, 0.75f);
    w.phase = next() * kTau;
  }
  std::vector<glm::vec2> slopes(static_cast<std::size_t>(kSize * kSize));
  float steepest = 1e-6f;
  for (int z = 0; z < kSize; ++z) {
    for (int x = 0; x < kSize; ++x) {
      const float u = static_cast<float>(x) / kSize;
      const float v = static_cast<float>(z) / kSize;
      glm::vec2 slope(0.0f);
      for (const Wave& w : waves) {
        const float c = std::cos(kTau * (w.kx * u + w.kz * v) + w.phase) * w.amplitude * kTau;
        slope += glm::vec2(w.kx, w.kz) * c;
      }
      slopes[static_cast<std::size_t>(z * kSize + x)] = slope;
      steepest = std::max({steepest, std::abs(slope.x), std::abs(slope.y)});
    }
  }
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(kSize * kSize * 4));
  for (std::size_t i = 0; i < slopes.size(); ++i) {
    const glm::vec2 s = slopes[i] / steepest * 0.5f + 0.5f;
    texels[i * 4] = static_cast<std::uint8_t>(std::lround(s.x * 255.0f));
    texels[i * 4 + 1] = static_cast<std::uint8_t>(std::lround(s.y * 255.0f));
    texels[i * 4 + 2] = 128;
    texels[i * 4 + 3] = 255;
  }
  glGenTextures(1, &waterRipples);
  glBindTexture(GL_TEXTURE_2D, waterRipples);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The shore map: a square of kShoreSide metres centred on the walled
// water's rectangles smaller than a kilometre (a bigger one, the open sea,
// shows only where it crosses the square), each texel how far it is from the
// nearest dry one, out to kShoreReach metres. Dry is outside every rectangle.
glm::vec4 Renderer::Gl::MakeWaterShore(const std::vector<glm::vec4>& walls) {
  if (walls.empty()) return glm::vec4(0.0f);
  if (waterShore != 0 && walls == waterShoreWalls) return waterShoreMap;
  waterShoreWalls = walls;
  glm::vec2 lo(1e9f);
  glm::vec2 hi(-1e9f);
  for (const glm::vec4& b : walls) {
    if (b.z - b.x > 1000.0f || b.w - b.y > 1000.0f) continue;
    lo = glm::min(lo, glm::vec2(b.x, b.y));
    hi = glm::max(hi, glm::vec2(b.z, b.w));
  }
  // With only big ones, the square lies where the first comes nearest the world's centre.
  const glm::vec2 centre = lo.x <= hi.x ? 0.5f * (lo + hi)
                                        : glm::clamp(glm::vec2(0.0f), glm::vec2(walls[0].x, walls[0].y),
                                                     glm::vec2(walls[0].z, walls[0].w));
  const glm::vec2 corner = centre - glm::vec2(0.5f * kShoreSide);
  constexpr float kTexel = kShoreSide / kShoreTexels;
  std::vector<std::uint8_t> wet(static_cast<std::size_t>(kShoreTexels * kShoreTexels), 0);
  for (int z = 0; z < kShoreTexels; ++z) {
    for (int x = 0; x < kShoreTexels; ++x) {
      const glm::vec2 p = corner + (glm::vec2(x, z) + 0.5f) * kTexel;
      for (const glm::vec4& b : walls) {
        if (p.x > b.x && p.x < b.z && p.y > b.y && p.y < b.w) {
          wet[static_cast<std::size_t>(z * kShoreTexels + x)] = 1;
          break;
        }
      }
    }
  }
  // The nearest dry texel within reach, by looking round each wet one.
  constexpr int kReach = static_cast<int>(kShoreReach / kTexel) + 1;
  std::vector<std::uint8_t> texels(wet.size(), 0);
  for (int z = 0; z < kShoreTexels; ++z) {
    for (int x = 0; x < kShoreTexels; ++x) {
      if (!wet[static_cast<std::size_t>(z * kShoreTexels + x)]) continue;
      float nearest = kShoreReach;
      for (int dz = -kReach; dz <= kReach; ++dz) {
        for (int dx = -kReach; dx <= kReach; ++dx) {
          const int sx = x + dx;
          const int sz = z + dz;
          // Off the map counts as more water, so its edge draws no wall.
          if (sx < 0 || sz < 0 || sx >= kShoreTexels || sz >= kShoreTexels) continue;
          if (wet[static_cast<std::size_t>(sz * kShoreTexels + sx)]) continue;
          nearest = std::min(nearest, std::sqrt(static_cast<float>(dx * dx + dz * dz)) * kTexel - 0.5f * kTexel);
        }
      }
      texels[static_cast<std::size_t>(z * kShoreTexels + x)] =
          static_cast<std::uint8_t>(std::lround(std::clamp(nearest / kShoreReach, 0.0f, 1.0f) * 255.0f));
    }
  }
  if (waterShore == 0) glGenTextures(1, &waterShore);
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_2D, waterShore);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kShoreTexels, kShoreTexels, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glActiveTexture(GL_TEXTURE0);
  waterShoreMap = glm::vec4(corner, 1.0f / kShoreSide, 1.0f);
  return waterShoreMap;
}

// The instance buffer, the shadow blobs', the weather's and the overlay's vertex layouts.
void Renderer::Gl::MakeBuffers() {
  glGenVertexArrays(1, &emptyVao);
  glGenBuffers(1, &instanceVbo);

  glGenVertexArrays(1, &weatherVao);
  glGenBuffers(1, &weatherVbo);
  glBindVertexArray(weatherVao);
  glBindBuffer(GL_ARRAY_BUFFER, weatherVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4), nullptr);
  glVertexAttribDivisor(0, 1);

  glGenVertexArrays(1, &shadowVao);
  glGenBuffers(1, &shadowVbo);
  glGenBuffers(1, &shadowIbo);
  glBindVertexArray(shadowVao);
  glBindBuffer(GL_ARRAY_BUFFER, shadowVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadowIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ShadowVertex),
                        reinterpret_cast<void*>(offsetof(ShadowVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, sizeof(ShadowVertex),
                        reinterpret_cast<void*>(offsetof(ShadowVertex, darkness)));

  glGenVertexArrays(1, &overlayVao);
  glGenBuffers(1, &overlayVbo);
  glGenBuffers(1, &overlayIbo);
  glBindVertexArray(overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo);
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
}

// The sprite and font atlases, uploaded whole.
void Renderer::Gl::MakeAtlasTextures() {
  SpriteAtlas::Shared().PaintPending();
  SpriteAtlas::Shared().RestorePixels();  // a new context: every sprite again
  glGenTextures(1, &spriteTexture);
  glBindTexture(GL_TEXTURE_2D, spriteTexture);
  // One level, smooth: sprites are painted near the size they show at. Set
  // before the upload, so the driver never makes room for smaller levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SpriteAtlas::kWidth, SpriteAtlas::kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               SpriteAtlas::Shared().pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  spriteVersion = SpriteAtlas::Shared().version();
  SpriteAtlas::Shared().MarkUploaded();
  SpriteAtlas::Shared().ReleasePixels();  // the GPU holds them now

  glGenTextures(1, &fontTexture);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kWidth, FontAtlas::kHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
               FontAtlas::Shared().pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  fontVersion = FontAtlas::Shared().version();
  FontAtlas::Shared().MarkUploaded();
}

bool Renderer::EnsureGl() {
  if (glFailed_ || !HasWindow()) return false;
  if (gl_ && gl_->context == gLiveContext) return true;
  MK_DRIVER_CALLS_SCOPE;
  gl_ = std::make_unique<Gl>();
  gl_->context = gLiveContext;
  if (!noise_) {
    noise_ = MakeEnvironmentNoiseTexture(256);
    noise_->smooth = true;
    noise_->repeat = true;
    // Each terrain's patches are read from its pixels when the terrain is
    // first drawn, long after the GPU has them: asked for through the
    // writable accessor, they are kept (256 KB) rather than let go and painted again.
    static_cast<void>(noise_->pixels());
  }
  if (!gl_->LinkPrograms()) {
    LogError("renderer: drawing is off for this run (see the shader messages above)");
    glFailed_ = true;
    return false;
  }
  gl_->MakeSkyDome();
  gl_->MakeWaterGrid();
  gl_->MakeBuffers();
  gl_->MakeAtlasTextures();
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

// Attribute of the ground's patch terms, after the instance attributes.
constexpr GLuint kPatchAttrib = kInstanceAttribFirst + kInstanceAttribCount;

// The patch terms of a ground mesh where it stands now, into its VAO; worked
// out again only when the mesh changes or moves (a terrain does neither).
void UploadGroundPatches(const Mesh& mesh, const glm::mat4& world, const Texture& noise) {
  Mesh::Gpu& g = mesh.gpu;
  if (g.patchVbo && g.patchVersion == mesh.version() && g.patchWorld == world) return;
  std::vector<glm::vec4> scratch;
  BakeGroundPatches(mesh, world, noise, scratch);
  if (!g.patchVbo) glGenBuffers(1, &g.patchVbo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.patchVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(glm::vec4)), scratch.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(kPatchAttrib);
  glVertexAttribPointer(kPatchAttrib, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4), nullptr);
  g.patchVersion = mesh.version();
  g.patchWorld = world;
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
  glm::dvec3 sum(0.0);
  const std::vector<std::uint8_t>& px = t.pixels();
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) sum += glm::dvec3(px[i], px[i + 1], px[i + 2]);
  g.mean = glm::vec3(sum / (255.0 * std::max<double>(1.0, static_cast<double>(px.size() / 4))));
  t.ReleasePixels();  // the GPU holds them; a generator's are painted again if a new context needs them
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
  // An opaque panel over the whole screen hides the world and whatever the
  // canvas drew before it: none of that is drawn.
  const std::int64_t cover = OpaqueCoverStart(overlayList_, size);
  if (cover >= 0) {
    cameras_.clear();
    stats_.worldHidden = true;
    if (anyClears) {
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
  }
  DrawShadowMap(framebuffer, size);
  for (const Camera* camera : cameras_) DrawCamera(*camera, size);
  stats_.cameras = static_cast<int>(cameras_.size());
  DrawOverlay(size, cover >= 0 ? static_cast<std::uint32_t>(cover) : 0u);
  glBindVertexArray(0);
}

// The sun and the environment a camera's passes are lit by.
struct Renderer::Lighting {
  const EnvironmentLook& look;
  const Light* light;
  glm::vec3 direction;  // the way the light travels
  glm::vec3 color;      // colour times intensity; black without a light

  static Lighting Current() {
    const Light* light = Light::Active();
    return {RenderEnvironment::Current(), light,
            light ? light->transform().Forward() : glm::normalize(glm::vec3(0.3f, -1.0f, 0.4f)),
            light ? light->color * light->intensity : glm::vec3(0.0f)};
  }
};

namespace {

// What lamps, windows and glowing signs are multiplied by: more as the light goes.
float GlowAtDusk(float dusk) { return 1.0f + 1.5f * std::clamp(dusk, 0.0f, 1.0f); }

// The second ground colour over the first, per channel.
glm::vec3 GroundTint(const EnvironmentLook& look) {
  return glm::clamp(look.groundAlt / glm::max(look.ground, glm::vec3(0.02f)), glm::vec3(0.0f), glm::vec3(4.0f));
}

// The colour of a low dusk sun, and how far a look's sun has gone towards it.
glm::vec3 SunColorAt(const glm::vec3& light, float dusk) {
  return glm::mix(light, glm::vec3(1.0f, 0.55f, 0.28f) * std::max(light.x, 0.6f), std::clamp(dusk, 0.0f, 1.0f) * 0.8f);
}

const Material& DefaultMaterial() {
  static const Material kDefault = [] {
    Material m;
    m.color = {0.7f, 0.7f, 0.7f, 1.0f};
    return m;
  }();
  return kDefault;
}

}  // namespace

void Renderer::DrawCamera(const Camera& camera, glm::ivec2 size) {
  const CameraView view = MakeCameraView(camera, size);
  BeginView(camera, view);
  GatherRenderers(engine_, view.cullingMask, engine_.time().frame, visible_);
  stats_.culled += CullRenderers(view.frustum, visible_);
  stats_.culled += PickDetail(view, visible_, opaque_, transparent_);
  SortDrawItems(opaque_, transparent_);
  const std::size_t opaqueRuns = BatchDrawItems(opaque_, transparent_, instances_, runs_);
  DrawPasses(camera, view, opaqueRuns);
}

namespace {

// Whether the depth picture needs a part: glowing (unlit) parts and faint
// smoke cast nothing; glass casts as solid (its blob was half as dark).
bool CastsIntoMap(const DrawItem& item) {
  const Material* m = item.material;
  if (!m) return true;
  if (m->unlit) return false;
  return !m->transparent || m->color.w >= 0.25f;
}

}  // namespace

void Renderer::DrawShadowMap(std::uint32_t framebuffer, glm::ivec2 size) {
  shadowFit_ = {};
  nearShadowFit_ = {};
  if (!shadowMapOn_ || cameras_.empty()) return;
  // The eye the map is fitted around: the first camera that draws a world.
  const Camera* main = nullptr;
  for (const Camera* c : cameras_) {
    if (c->clearFlags == CameraClear::Sky || c->clearFlags == CameraClear::SolidColor) {
      main = c;
      break;
    }
  }
  const Lighting lighting = Lighting::Current();
  if (!main || !lighting.light) return;
  Gl& g = *gl_;
  const int mapSize = std::clamp(shadowDef_.size, 64, 4096);
  if (g.shadowMapSize != mapSize && !g.MakeShadowMap(mapSize)) {
    shadowMapOn_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return;
  }
  // A new texture (or a new GL context) holds nothing yet.
  if (!g.shadowMapDrawn) {
    for (ShadowCascade& c : cascades_) {
      c.drawn = false;
      c.movingCurrent = false;
    }
    g.shadowMapDrawn = true;
  }
  const CameraView view = MakeCameraView(*main, size);
  // What any camera draws casts: the world, and the player's gun, which a
  // camera of its own draws over it (where the gun is in the world, so its
  // shadow falls on the bench and the ground in front). The gun sways, so
  // it is a moving caster: only its own few texels are drawn each frame.
  std::uint32_t casterMask = 0;
  for (const Camera* c : cameras_) casterMask |= c->cullingMask;
  GatherRenderers(engine_, casterMask, engine_.time().frame, shadowCasters_);
  const ShadowBounds bounds = ShadowCasterBounds(shadowCasters_, view.eye, shadowDef_);
  ShadowCascade& range = cascades_[0];
  ShadowCascade& near = cascades_[1];
  const ShadowMapFit fit = HoldShadowMap(range.drawn ? range.drawnFit : ShadowMapFit{},
                                         FitShadowMap(bounds, lighting.direction, shadowDef_), bounds);
  if (!fit.valid) return;
  range.fit = fit;
  near.fit = FitNearShadowMap(fit, near.drawn ? near.drawnFit : ShadowMapFit{}, view.eye, shadowDef_);
  std::erase_if(shadowCasters_, [](const MeshRenderer* r) { return r->mesh->ground; });
  const std::uint64_t frame = engine_.time().frame;
  for (int i = 0; i < kCascades; ++i) PrepareCascade(i, view, frame);
  // Forget casters gone for a while (a level left), keeping the memory.
  if (casterMotion_.size() > 4 * shadowCasters_.size() + 256) {
    std::erase_if(casterMotion_, [frame](const auto& e) { return e.second.seenFrame + 600 < frame; });
  }
  shadowFit_ = fit;
  nearShadowFit_ = near.fit;
  stats_.shadowMap = true;
  // Where the casters' shadows can fall: the ground elsewhere is lit without
  // the map. A few texels more all round for the lookups' blend and the
  // offset along the normal.
  shadowReach_.Begin(fit, near.fit);
  const float pad = 4.0f * std::max(fit.texel.x, fit.texel.y);
  for (const ShadowCascade& c : cascades_) {
    for (const DrawItem& item : c.items) shadowReach_.AddCaster(item.centre, item.radius, pad);
    for (const DrawItem& item : c.movingItems) shadowReach_.AddCaster(item.centre, item.radius, pad);
  }
  shadowReach_.Finish();
  bool anyMoving = false;
  for (int i = 0; i < kCascades; ++i) {
    const ShadowCascade& c = cascades_[i];
    // The finer map holds a few of the range's casters, and small ones the range leaves out.
    stats_.shadowCasters = std::max(stats_.shadowCasters, static_cast<int>(c.instances.size() + c.movingInstances.size()));
    stats_.shadowMovingCasters = std::max(stats_.shadowMovingCasters, static_cast<int>(c.movingInstances.size()));
    anyMoving = anyMoving || !c.movingRuns.empty();
    DrawStillCasters(i, mapSize);
  }
  g.sampledShadowMap = g.shadowMapTexture;
  if (anyMoving) DrawMovingCasters(mapSize);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size.x, size.y);
}

void Renderer::PrepareCascade(int index, const CameraView& view, std::uint64_t frame) {
  ShadowCascade& c = cascades_[index];
  c.items.clear();
  c.movingItems.clear();
  if (!c.fit.valid) {
    c.instances.clear();
    c.runs.clear();
    c.movingInstances.clear();
    c.movingRuns.clear();
    c.drawn = false;
    return;
  }
  // The map's own detail: each caster at the version its size in texels
  // needs (a long way back along the light, so every caster is about as
  // far), and casters smaller than a texel left out.
  CameraView sun = view;
  constexpr float kBack = 10000.0f;
  const float texel = std::max(c.fit.texel.x, c.fit.texel.y);
  sun.forward = c.fit.light;
  sun.eye = view.eye - sun.forward * kBack;
  sun.pixelsPerMetre = kBack / texel;
  sun.frustum.From(c.fit.viewProj);
  cascadeCasters_.clear();
  for (MeshRenderer* r : shadowCasters_) {
    if (r->cachedRadius >= texel * 0.5f) cascadeCasters_.push_back(r);
  }
  CullRenderers(sun.frustum, cascadeCasters_);
  PickDetail(sun, cascadeCasters_, c.items, shadowNone_);
  // Depth alone: no material matters, so parts of one mesh batch together.
  c.items.insert(c.items.end(), shadowNone_.begin(), shadowNone_.end());
  std::erase_if(c.items, [](const DrawItem& item) { return !CastsIntoMap(item); });
  for (DrawItem& item : c.items) item.material = nullptr;
  // Casters that moved lately (a walking guard, a swinging plate, a falling
  // bottle) are drawn every frame over a copy of the still ones, which are
  // drawn again only when one of them moves, comes or goes.
  std::erase_if(c.items, [&](const DrawItem& item) {
    auto [at, added] = casterMotion_.try_emplace(item.renderer);
    CasterMotion& m = at->second;
    const float* world = glm::value_ptr(item.renderer->cachedWorld);
    if (added) {
      // New casters start still: a level's props stand where they are built.
      std::memcpy(m.world, world, sizeof m.world);
    } else if (m.seenFrame != frame && std::memcmp(m.world, world, sizeof m.world) != 0) {
      std::memcpy(m.world, world, sizeof m.world);
      m.movedFrame = frame;
    }
    m.seenFrame = frame;
    if (m.movedFrame == CasterMotion::kNever || frame - m.movedFrame >= kStillFrames) return false;
    c.movingItems.push_back(item);
    return true;
  });
  shadowNone_.clear();
  SortDrawItems(c.items, shadowNone_);
  BatchDrawItems(c.items, shadowNone_, c.instances, c.runs);
  SortDrawItems(c.movingItems, shadowNone_);
  BatchDrawItems(c.movingItems, shadowNone_, c.movingInstances, c.movingRuns);
}

void Renderer::DrawStillCasters(int index, int mapSize) {
  Gl& g = *gl_;
  ShadowCascade& c = cascades_[index];
  if (!c.fit.valid) return;
  c.draws.clear();
  for (const DrawRun& run : c.runs) {
    const DrawItem& item = c.items[run.item];
    c.draws.push_back({item.mesh, item.mesh->version(), item.firstIndex, item.indexCount, run.count});
  }
  const bool same = c.drawn && c.fit.viewProj == c.drawnFit.viewProj && c.draws == c.drawnDraws &&
                    c.instances.size() == c.drawnInstances.size() &&
                    std::memcmp(c.instances.data(), c.drawnInstances.data(),
                                c.instances.size() * sizeof(RenderInstance)) == 0;
  if (same) return;
  c.drawnFit = c.fit;
  c.movingCurrent = false;
  c.drawnDraws = c.draws;
  c.drawnInstances = c.instances;
  c.drawn = true;
  stats_.shadowMapDraws = 1;

  // Only this map's half of the texture is cleared and drawn.
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadowMapFbo);
  glEnable(GL_SCISSOR_TEST);
  glScissor(index * mapSize, 0, mapSize, mapSize);
  glDepthMask(GL_TRUE);
  glClearDepthf(1.0f);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // The border texel stays clear: lookups past the edge read "lit".
  glViewport(index * mapSize + 1, 1, mapSize - 2, mapSize - 2);
  DrawCasters(c.fit, c.items, c.runs, c.instances, g.shadowInstanceVbo);
}

void Renderer::DrawMovingCasters(int mapSize) {
  Gl& g = *gl_;
  if (!g.movingMapFbo) {
    if (!g.movingInstanceVbo) glGenBuffers(1, &g.movingInstanceVbo);
    if (!Gl::MakeDepthTarget(g.movingMapTexture, g.movingMapFbo, mapSize)) {
      LogError("renderer: no second shadow map for moving casters: they cast blobs");
      return;
    }
    for (ShadowCascade& c : cascades_) c.movingCurrent = false;
  }
  // Where the moving casters lie in each map now, a texel more all round
  // for the rasteriser's rounding: a few boxes, so the gun at the eye and a
  // guard across the range do not make one box over the whole map.
  constexpr std::size_t kMaxBoxes = 6;
  const auto area = [](const glm::ivec4& r) { return (r.z - r.x) * (r.w - r.y); };
  const auto join = [](const glm::ivec4& a, const glm::ivec4& b) {
    return glm::ivec4(glm::min(a.x, b.x), glm::min(a.y, b.y), glm::max(a.z, b.z), glm::max(a.w, b.w));
  };
  copyBoxes_.clear();
  for (int i = 0; i < kCascades; ++i) {
    ShadowCascade& c = cascades_[i];
    if (!c.fit.valid) continue;
    const glm::ivec4 shift(i * mapSize, 0, i * mapSize, 0);
    c.movingBoxes.clear();
    for (const DrawItem& item : c.movingItems) {
      glm::ivec4 r = ShadowMapTexels(c.fit, item.centre, item.radius, mapSize, 1);
      if (r.x >= r.z) continue;
      r += shift;
      // Into the box it grows least, if that costs no more than the two apart.
      std::size_t best = c.movingBoxes.size();
      int bestGrowth = 0;
      for (std::size_t b = 0; b < c.movingBoxes.size(); ++b) {
        const int growth = area(join(c.movingBoxes[b], r)) - area(c.movingBoxes[b]);
        if (best == c.movingBoxes.size() || growth < bestGrowth) {
          best = b;
          bestGrowth = growth;
        }
      }
      if (best < c.movingBoxes.size() && (bestGrowth <= area(r) || c.movingBoxes.size() >= kMaxBoxes)) {
        c.movingBoxes[best] = join(c.movingBoxes[best], r);
      } else {
        c.movingBoxes.push_back(r);
      }
    }
    // The still picture goes back only where the moving casters were and are:
    // elsewhere the moving map still holds it from the last copy. A walking
    // guard or the swaying gun costs a few hundred texels a frame, not the whole map.
    if (c.movingCurrent) {
      copyBoxes_.insert(copyBoxes_.end(), c.movingDrawnBoxes.begin(), c.movingDrawnBoxes.end());
      copyBoxes_.insert(copyBoxes_.end(), c.movingBoxes.begin(), c.movingBoxes.end());
    } else {
      copyBoxes_.emplace_back(i * mapSize, 0, (i + 1) * mapSize, mapSize);
    }
    std::swap(c.movingDrawnBoxes, c.movingBoxes);
    c.movingCurrent = true;
  }
  g.sampledShadowMap = g.movingMapTexture;
  if (!copyBoxes_.empty()) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.shadowMapFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.movingMapFbo);
    glDisable(GL_SCISSOR_TEST);
    for (const glm::ivec4& r : copyBoxes_) {
      stats_.shadowTexelsCopied += area(r);
      glBlitFramebuffer(r.x, r.y, r.z, r.w, r.x, r.y, r.z, r.w, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
  }
  // The moving casters fall inside their boxes, which were just put back.
  glBindFramebuffer(GL_FRAMEBUFFER, g.movingMapFbo);
  for (int i = 0; i < kCascades; ++i) {
    const ShadowCascade& c = cascades_[i];
    if (!c.fit.valid || c.movingRuns.empty()) continue;
    glViewport(i * mapSize + 1, 1, mapSize - 2, mapSize - 2);
    DrawCasters(c.fit, c.movingItems, c.movingRuns, c.movingInstances, g.movingInstanceVbo);
  }
}

void Renderer::DrawCasters(const ShadowMapFit& fit, const std::vector<DrawItem>& items,
                           const std::vector<DrawRun>& runs, const std::vector<RenderInstance>& instances,
                           std::uint32_t instanceVbo) {
  const Gl& g = *gl_;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Both faces: thin backdrops and leaves are open; the slope-scaled offset keeps lit faces clear of acne.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(g.depthProgram);
  glUniformMatrix4fv(g.depthViewProj, 1, GL_FALSE, glm::value_ptr(fit.viewProj));
  if (!instances.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(RenderInstance)),
                 instances.data(), GL_STREAM_DRAW);
  }
  const Mesh* currentMesh = nullptr;
  for (const DrawRun& run : runs) {
    const DrawItem& item = items[run.item];
    if (item.mesh != currentMesh) {
      currentMesh = item.mesh;
      UploadMesh(*item.mesh);
      glBindVertexArray(item.mesh->gpu.vao);
    }
    PointInstances(instanceVbo, run.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(item.firstIndex) * sizeof(std::uint32_t)),
                            static_cast<GLsizei>(run.count));
    stats_.triangles += item.indexCount / 3 * run.count;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
}

void Renderer::BeginView(const Camera& camera, const CameraView& view) {
  const glm::ivec4 r = view.viewport;
  glViewport(r.x, r.y, r.z, r.w);
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x, r.y, r.z, r.w);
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
}

void Renderer::DrawPasses(const Camera& camera, const CameraView& view, std::size_t opaqueRuns) {
  const Gl& g = *gl_;
  if (!instances_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(RenderInstance)),
                 instances_.data(), GL_STREAM_DRAW);
  }
  const Lighting lighting = Lighting::Current();
  // Shadows fall on what the camera's own world drew; a camera that draws
  // over another's picture (the gun's) has no ground of its own to lay them on.
  const bool world = camera.clearFlags == CameraClear::Sky || camera.clearFlags == CameraClear::SolidColor;
  shadowedPass_ = world && shadowFit_.valid;
  SetViewUniforms(view, lighting);
  DrawRuns(0, opaqueRuns);
  // Water before the sky and the blobs: where the ground is in front of it,
  // the depth test drops its pixels before they are shaded, and the sky is
  // then not drawn under it.
  if (camera.clearFlags == CameraClear::Sky && lighting.look.water) DrawWater(view, lighting);
  if (world) DrawShadows(view, lighting);
  if (camera.clearFlags == CameraClear::Sky) DrawSky(view, lighting);
  DrawRuns(opaqueRuns, runs_.size());
  if (camera.clearFlags == CameraClear::Sky && lighting.look.weather != EnvironmentLook::Weather::None) {
    DrawWeather(view, lighting);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::SetViewUniforms(const CameraView& view, const Lighting& lighting) {
  const Gl& g = *gl_;
  const EnvironmentLook& look = lighting.look;
  // Each map's lookup into its half of the shadow texture.
  const float mapSize = static_cast<float>(std::max(g.shadowMapSize, 3));
  glm::mat4 left(1.0f);
  left[0][0] = 0.5f;
  glm::mat4 right = left;
  right[3][0] = 0.5f;
  const glm::mat4 rangeLookup = left * shadowFit_.lookup;
  const glm::mat4 nearLookup = right * nearShadowFit_.lookup;
  for (const Gl::MeshProgram& mp : g.meshes) {
    const bool shadowed = &mp >= &g.meshes[4];
    if (shadowed && !shadowedPass_) continue;
    glUseProgram(mp.program);
    if (shadowed) {
      glUniformMatrix4fv(mp.shadowLookup, 1, GL_FALSE, glm::value_ptr(rangeLookup));
      glUniformMatrix4fv(mp.shadowLookupNear, 1, GL_FALSE, glm::value_ptr(nearLookup));
      // About a texel off the surface along its normal: no surface shades itself.
      glUniform2f(mp.shadowOffset, 1.2f * std::max(shadowFit_.texel.x, shadowFit_.texel.y),
                  1.2f * std::max(nearShadowFit_.texel.x, nearShadowFit_.texel.y));
      glUniform1i(mp.shadowMap, 2);
      glUniform2f(mp.shadowTexel, 0.25f / mapSize, 0.5f / mapSize);
      glUniform1f(mp.shadowFloor, 0.12f);
      // The finer map is read two texels inside its edge: its lookups
      // and their blends stay off its clear border. It gives way to the
      // range's over the outer quarter of its half-width (3 m of 12).
      glUniform2f(mp.shadowNear, nearShadowFit_.valid ? 0.5f - 2.0f / mapSize : -1.0f, 1.0f / 0.125f);
    }
    glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniform3fv(mp.lightDir, 1, glm::value_ptr(lighting.direction));
    glUniform3fv(mp.lightColor, 1, glm::value_ptr(lighting.color));
    glUniform3fv(mp.ambient, 1, glm::value_ptr(look.ambient));
    glUniform3fv(mp.cameraPos, 1, glm::value_ptr(view.eye));
    glUniform3f(mp.fog, look.fogStart, look.fogEnd, look.fog ? 1.0f : 0.0f);
    glUniform3fv(mp.fogColor, 1, glm::value_ptr(look.fogColor));
    glUniform1i(mp.tex, 0);
    glUniform1f(mp.glow, GlowAtDusk(look.dusk));
    if (mp.groundTint >= 0) {
      glUniform3fv(mp.groundTint, 1, glm::value_ptr(GroundTint(look)));
      glUniform1f(mp.groundVariation, std::clamp(look.groundVariation, 0.0f, 1.0f));
      glUniform2f(mp.detail, kDetailNear, kDetailFar);
    }
  }
  // The world's noise waits on unit 1 for the clouds and the water.
  glActiveTexture(GL_TEXTURE1);
  UploadTexture(*noise_);
  glBindTexture(GL_TEXTURE_2D, noise_->gpu.id);
  if (shadowedPass_) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, g.sampledShadowMap);
  }
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Fronts are wound so that cross(b - a, c - a) points out; the flip of the
  // game's +Z-forward frame into GL's view space turns that into clockwise.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
}

void Renderer::DrawRuns(std::size_t from, std::size_t to) {
  const Gl& g = *gl_;
  const Material* current = nullptr;
  const Mesh* currentMesh = nullptr;
  int currentProgram = -1;
  // The program of `variant` with material `m`'s values.
  const auto use = [&](int variant, const Material* m, bool textured) {
    if (variant != currentProgram) {
      currentProgram = variant;
      glUseProgram(g.meshes[variant].program);
      current = nullptr;  // the material's values go to the new program
    }
    if (m == current) return;
    current = m;
    ++stats_.materialSwitches;
    const Gl::MeshProgram& mp = g.meshes[variant];
    if (mp.detailMean >= 0) {
      if (m->texture) UploadTexture(*m->texture);
      const glm::vec3 mean = m->texture ? m->texture->gpu.mean : glm::vec3(1.0f);
      glUniform3fv(mp.detailMean, 1, glm::value_ptr(mean));
    }
    glUniform4fv(mp.color, 1, glm::value_ptr(m->color));
    glUniform2fv(mp.uvScale, 1, glm::value_ptr(m->textureScale));
    glUniform2f(mp.highlight, m->highlight, std::max(m->shininess, 1.0f));
    glUniform3fv(mp.emission, 1, glm::value_ptr(m->emission));
    glUniform3f(mp.flags, m->unlit ? 1.0f : 0.0f, m->transparent ? 1.0f : 0.0f, m->doubleSided ? 1.0f : 0.0f);
    if (textured) {
      UploadTexture(*m->texture);
      glBindTexture(GL_TEXTURE_2D, m->texture->gpu.id);
    }
    if (m->doubleSided) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }
  };
  const auto draw = [&](const DrawRun& run, std::uint32_t firstIndex, std::uint32_t indexCount) {
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(firstIndex) * sizeof(std::uint32_t)),
                            static_cast<GLsizei>(run.count));
    ++stats_.drawCalls;
    stats_.instances += static_cast<int>(run.count);
    stats_.triangles += indexCount / 3 * run.count;
  };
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
    const Material* m = item.material ? item.material : &DefaultMaterial();
    // The ground beyond the fine texture's reach draws without it.
    const bool textured = m->texture && !(item.mesh->ground && item.nearest > kDetailFar);
    // Only what reaches into the shadow map pays for its lookups; the far
    // ground and the dressing beyond it are lit the same without them.
    bool shadowed = false;
    const std::vector<DrawItem>& list = run.blended ? transparent_ : opaque_;
    for (std::size_t i = run.item; shadowedPass_ && !shadowed && i < run.item + run.count; ++i) {
      shadowed = TouchesShadowMap(shadowFit_, list[i].centre, list[i].radius);
    }
    const int plain = (item.mesh->ground ? 2 : 0) + (textured ? 1 : 0);
    const int variant = (shadowed ? 4 : 0) + plain;
    if (item.mesh != currentMesh) {
      currentMesh = item.mesh;
      UploadMesh(*item.mesh);
      // A ground mesh stands in one place: its patches are worked out there.
      if (item.mesh->ground) UploadGroundPatches(*item.mesh, item.renderer->cachedWorld, *noise_);
      glBindVertexArray(item.mesh->gpu.vao);
    }
    PointInstances(g.instanceVbo, run.firstInstance);
    if (shadowed && run.count == 1 && !item.mesh->tiles.empty()) {
      // The ground's tiles that no shadow reaches are lit without the
      // lookups; the rest with them. Each side draws its neighbouring tiles at once.
      SplitGroundTiles(item);
      if (!litTiles_.empty()) {
        use(plain, m, textured);
        for (const glm::uvec2& span : litTiles_) draw(run, span.x, span.y);
      }
      if (!shadedTiles_.empty()) {
        use(variant, m, textured);
        for (const glm::uvec2& span : shadedTiles_) draw(run, span.x, span.y);
      }
      continue;
    }
    use(variant, m, textured);
    draw(run, item.firstIndex, item.indexCount);
  }
}

void Renderer::SplitGroundTiles(const DrawItem& item) {
  litTiles_.clear();
  shadedTiles_.clear();
  const std::vector<Mesh::Tile>& tiles = item.mesh->tiles;
  const std::uint32_t end = item.firstIndex + item.indexCount;
  auto t = std::lower_bound(tiles.begin(), tiles.end(), item.firstIndex,
                            [](const Mesh::Tile& tile, std::uint32_t first) { return tile.firstIndex < first; });
  const glm::mat4& world = item.renderer->cachedWorld;
  const glm::mat3 turn(world);
  const glm::mat3 spread(glm::abs(turn[0]), glm::abs(turn[1]), glm::abs(turn[2]));
  for (; t != tiles.end() && t->firstIndex < end; ++t) {
    // The tile's box in the world: its middle placed, its half-size spread over the turned axes.
    const glm::vec3 middle = glm::vec3(world * glm::vec4((t->min + t->max) * 0.5f, 1.0f));
    const glm::vec3 half = spread * ((t->max - t->min) * 0.5f);
    const bool shaded = shadowReach_.MayShade(middle - half, middle + half);
    std::vector<glm::uvec2>& side = shaded ? shadedTiles_ : litTiles_;
    if (!side.empty() && side.back().x + side.back().y == t->firstIndex) {
      side.back().y += t->indexCount;
    } else {
      side.emplace_back(t->firstIndex, t->indexCount);
    }
    ++(shaded ? stats_.groundTilesShadowed : stats_.groundTilesLit);
  }
}

void Renderer::DrawShadows(const CameraView& view, const Lighting& lighting) {
  if (!lighting.light) return;
  // The map shades what it covers; blobs lie under the casters beyond it.
  const std::vector<MeshRenderer*>* casters = &visible_;
  if (shadowFit_.valid) {
    blobCasters_.clear();
    for (MeshRenderer* r : visible_) {
      if (!InsideShadowMap(shadowFit_, r->cachedCentre, r->cachedRadius)) blobCasters_.push_back(r);
    }
    casters = &blobCasters_;
  }
  GatherShadowBlobs(*casters, lighting.direction, ShadowBlobDef{}, lighting.look.groundHeight, shadowBoxes_,
                    shadowBlobs_);
  stats_.shadowBlobs += static_cast<int>(shadowBlobs_.size());
  if (shadowBlobs_.empty()) return;
  Gl& g = *gl_;
  BuildShadowMesh(shadowBlobs_, 0.015f, shadowVertices_);
  glBindVertexArray(g.shadowVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.shadowVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowVertices_.size() * sizeof(ShadowVertex)),
               shadowVertices_.data(), GL_STREAM_DRAW);
  if (shadowBlobs_.size() > g.shadowIndexBlobs) {
    // Room for twice as many, so a growing scene rarely sends them again.
    g.shadowIndexBlobs = shadowBlobs_.size() * 2;
    ShadowBlobIndices(g.shadowIndexBlobs, shadowIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowIndices_.size() * sizeof(std::uint32_t)),
                 shadowIndices_.data(), GL_STATIC_DRAW);
  }
  // What the sun adds over the sky's light is what a shadow takes away.
  const glm::vec3 kLuma(0.3f, 0.59f, 0.11f);
  const float sun = glm::dot(lighting.color, kLuma);
  const float sky = glm::dot(lighting.look.ambient, kLuma);
  const float shade = sun + sky > 1e-4f ? sun / (sun + sky) : 0.0f;
  const EnvironmentLook& look = lighting.look;
  glUseProgram(g.shadowProgram);
  glUniformMatrix4fv(g.shadow.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
  glUniform3fv(g.shadow.cameraPos, 1, glm::value_ptr(view.eye));
  glUniform3f(g.shadow.fog, look.fogStart, look.fogEnd, look.fog ? 1.0f : 0.0f);
  glUniform1f(g.shadow.shade, shade);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  // Pulled towards the camera so the blob wins against the surface it lies on.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shadowBlobs_.size() * 3 * kShadowBlobSegments), GL_UNSIGNED_INT,
                 nullptr);
  stats_.triangles += shadowBlobs_.size() * kShadowBlobSegments;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

void Renderer::DrawSky(const CameraView& view, const Lighting& lighting) {
  const Gl& g = *gl_;
  const EnvironmentLook& look = lighting.look;
  // Behind everything (at the far plane, depth-tested), so covered pixels cost nothing.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  const float cover = std::clamp(look.cloudCover, 0.0f, 1.0f);
  const float dusk = std::clamp(look.dusk, 0.0f, 1.0f);
  // A clear sky draws the lighter dome, without the clouds' lookups.
  const int variant = cover > 0.005f ? 1 : 0;
  const auto& u = g.sky[variant];
  glUseProgram(g.skyPrograms[variant]);
  const glm::mat4 skyViewProj = view.proj * glm::mat4(glm::mat3(view.view));
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(skyViewProj));
  glUniform3fv(u.top, 1, glm::value_ptr(look.skyTop));
  glUniform3fv(u.horizon, 1, glm::value_ptr(look.skyHorizon));
  glUniform3fv(u.ground, 1, glm::value_ptr(look.ground));
  const glm::vec3 sunDir = -lighting.direction;
  glUniform3fv(u.sunDir, 1, glm::value_ptr(sunDir));
  const glm::vec3 sunColor = lighting.light ? SunColorAt(lighting.light->color, dusk) : glm::vec3(0.0f);
  glUniform3fv(u.sunColor, 1, glm::value_ptr(sunColor));
  const bool sun = look.sun && lighting.light;
  glUniform1f(u.sun, sun ? 1.0f : 0.0f);
  glUniform1f(u.dusk, dusk);
  if (variant == 1) {
    glUniform1f(u.time, static_cast<float>(std::fmod(engine_.time().realTime, 3600.0)));
    glUniform1i(u.noise, 1);
    // Thick clouds shade their middles; at dusk the shade takes the horizon's warmth.
    glUniform4f(u.cloud, look.cloudColor.x, look.cloudColor.y, look.cloudColor.z, cover);
    const glm::vec3 shade = glm::mix(look.cloudColor * 0.68f, look.skyHorizon * 0.75f, 0.25f + 0.35f * dusk);
    glUniform3fv(u.cloudShade, 1, glm::value_ptr(shade));
  }
  glBindVertexArray(g.domeVao[variant]);
  glDrawElements(GL_TRIANGLES, g.domeIndices[variant], GL_UNSIGNED_INT, nullptr);
  // Behind a full overcast the disc does not show.
  if (sun && cover < 0.95f) {
    // The disc, added over the sky's colour; a low dusk sun looks larger.
    glm::vec3 right = glm::cross(sunDir, glm::vec3(0.0f, 1.0f, 0.0f));
    if (glm::length(right) < 1e-4f) right = glm::vec3(1.0f, 0.0f, 0.0f);
    right = glm::normalize(right);
    const glm::vec3 up = glm::normalize(glm::cross(right, sunDir));
    glUseProgram(g.sunProgram);
    glUniformMatrix4fv(g.sun.viewProj, 1, GL_FALSE, glm::value_ptr(skyViewProj));
    glUniform3fv(g.sun.dir, 1, glm::value_ptr(sunDir));
    glUniform3fv(g.sun.right, 1, glm::value_ptr(right));
    glUniform3fv(g.sun.up, 1, glm::value_ptr(up));
    const glm::vec3 disc = sunColor * (1.0f - cover * 0.8f);
    glUniform3fv(g.sun.color, 1, glm::value_ptr(disc));
    glUniform1f(g.sun.size, 0.035f * (1.0f + 0.5f * dusk));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindVertexArray(g.emptyVao);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisable(GL_BLEND);
  }
  glDepthMask(GL_TRUE);
}

void Renderer::DrawWater(const CameraView& view, const Lighting& lighting) {
  const Gl& g = *gl_;
  const EnvironmentLook& look = lighting.look;
  // Opaque and depth-tested: it shows where it lies above the ground, and
  // over the sky drawn behind it.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(g.waterProgram);
  // The grid's centre moves with the camera in whole metres, so its vertices
  // do not slide over the waves as the view sways.
  const glm::vec3 centre(std::floor(view.eye.x), look.waterLevel, std::floor(view.eye.z));
  glUniformMatrix4fv(g.water.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
  glUniform3fv(g.water.cameraPos, 1, glm::value_ptr(view.eye));
  glUniform3fv(g.water.centre, 1, glm::value_ptr(centre));
  glUniform1f(g.water.time, static_cast<float>(std::fmod(engine_.time().realTime, 3600.0)));
  glUniform3fv(g.water.waterColor, 1, glm::value_ptr(look.waterColor));
  const glm::vec3 sun = lighting.light ? SunColorAt(lighting.color, look.dusk) : glm::vec3(0.0f);
  glUniform3fv(g.water.lightColor, 1, glm::value_ptr(sun));
  glUniform3fv(g.water.ambient, 1, glm::value_ptr(look.ambient));
  glUniform3f(g.water.fog, look.fogStart, look.fogEnd, look.fog ? 1.0f : 0.0f);
  glUniform3fv(g.water.skyTop, 1, glm::value_ptr(look.skyTop));
  glUniform3fv(g.water.skyHorizon, 1, glm::value_ptr(look.skyHorizon));
  const glm::vec3 sunDir = -lighting.direction;
  glUniform3fv(g.water.sunDir, 1, glm::value_ptr(sunDir));
  // The glitter is the sun's disc seen in the ripples: none where the sky shows no disc.
  const bool disc = look.sun && lighting.light && look.cloudCover < 0.95f;
  const glm::vec3 glitter = disc ? sun * (1.0f - std::clamp(look.cloudCover, 0.0f, 1.0f) * 0.8f) : glm::vec3(0.0f);
  glUniform3fv(g.water.sunColor, 1, glm::value_ptr(glitter));
  glm::vec2 sunFlat(sunDir.x, sunDir.z);
  sunFlat = glm::length(sunFlat) > 1e-5f ? glm::normalize(sunFlat) : glm::vec2(1.0f, 0.0f);
  glUniform2fv(g.water.sunFlat, 1, glm::value_ptr(sunFlat));
  // The sky's warm band under a low sun, as the sky program draws it.
  const float band = lighting.light && look.sun ? 0.35f * std::clamp(look.dusk, 0.0f, 1.0f) : 0.0f;
  glUniform1f(g.water.duskBand, band);
  glUniform3fv(g.water.fogColor, 1, glm::value_ptr(look.fogColor));
  const glm::vec4 shoreMap = gl_->MakeWaterShore(look.waterWalls);
  glUniform4fv(g.water.shoreMap, 1, glm::value_ptr(shoreMap));
  glUniform1i(g.water.ripples, 3);
  glUniform1i(g.water.shore, 4);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, g.waterRipples);
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_2D, g.waterShore);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(g.waterVao);
  glDrawElements(GL_TRIANGLES, g.waterIndices, GL_UNSIGNED_INT, nullptr);
  stats_.triangles += static_cast<std::size_t>(g.waterIndices / 3);
  stats_.water = true;
  glBindVertexArray(0);
}

void Renderer::DrawWeather(const CameraView& view, const Lighting& lighting) {
  const Gl& g = *gl_;
  const EnvironmentLook& look = lighting.look;
  PlaceWeatherParticles(look, view.eye, engine_.time().realTime, weatherParticles_);
  if (weatherParticles_.empty()) return;
  const WeatherStyle style = StyleFor(look.weather);
  glBindVertexArray(g.weatherVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.weatherVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(weatherParticles_.size() * sizeof(glm::vec4)),
               weatherParticles_.data(), GL_STREAM_DRAW);
  glUseProgram(g.weatherProgram);
  const glm::mat4 toWorld = glm::inverse(view.view);
  const glm::vec3 right = glm::normalize(glm::vec3(toWorld[0]));
  const glm::vec3 up = glm::normalize(glm::vec3(toWorld[1]));
  // Through a scope (a view narrower than 60 degrees) the flakes are drawn
  // as the view at rest would show them: the same fall of snow in front of
  // the lens instead of a few flakes blown up to blots. Depth is the same at
  // any width of view, so they still hide behind what is nearer.
  glm::mat4 proj = view.proj;
  const float widest = 1.0f / std::tan(glm::radians(30.0f));
  const float zoom = std::max(proj[1][1] / widest, 1.0f);
  proj[0][0] /= zoom;
  proj[1][1] /= zoom;
  const glm::mat4 viewProj = proj * view.view;
  glUniformMatrix4fv(g.weather.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(g.weather.cameraPos, 1, glm::value_ptr(view.eye));
  glUniform3fv(g.weather.right, 1, glm::value_ptr(right));
  glUniform3fv(g.weather.up, 1, glm::value_ptr(up));
  const glm::vec3 streak = style.velocity * style.streak;
  glUniform3fv(g.weather.streak, 1, glm::value_ptr(streak));
  // Lit by the sky: pale by day, dimmer and warmer as the light goes.
  const glm::vec3 light = glm::min(look.ambient + lighting.color * 0.6f, glm::vec3(1.0f));
  const glm::vec3 tint = glm::vec3(style.color) * glm::max(light, glm::vec3(0.35f));
  glUniform4f(g.weather.color, tint.x, tint.y, tint.z, style.color.w);
  glUniform1f(g.weather.pixelsPerMetre, view.pixelsPerMetre / zoom);
  glUniform3f(g.weather.fog, look.fogStart * 0.25f, look.fogEnd * 0.25f, look.fog ? 1.0f : 0.0f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(weatherParticles_.size()));
  stats_.weatherParticles += static_cast<int>(weatherParticles_.size());
  stats_.triangles += weatherParticles_.size() * 2;
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// New sprites or glyphs since the last upload: sends the changed rows.
void Renderer::UploadAtlasChanges() {
  const Gl& g = *gl_;
  SpriteAtlas& sprites = SpriteAtlas::Shared();
  sprites.PaintPending();
  if (sprites.version() != g.spriteVersion) {
    glBindTexture(GL_TEXTURE_2D, g.spriteTexture);
    // Each new sprite's own rectangle: the CPU image holds just the sprites
    // painted since the last upload, the GPU's the rest.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, SpriteAtlas::kWidth);
    for (const glm::ivec4& r : sprites.dirtyRects()) {
      const int left = std::clamp(r.x, 0, SpriteAtlas::kWidth);
      const int top = std::clamp(r.y, 0, SpriteAtlas::kHeight);
      const int right = std::clamp(r.x + r.z, left, SpriteAtlas::kWidth);
      const int bottom = std::clamp(r.y + r.w, top, SpriteAtlas::kHeight);
      if (right <= left || bottom <= top) continue;
      glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, right - left, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                      sprites.pixels().data() +
                          (static_cast<std::size_t>(top) * SpriteAtlas::kWidth + static_cast<std::size_t>(left)) * 4);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl_->spriteVersion = sprites.version();
    sprites.MarkUploaded();
    sprites.ReleasePixels();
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
}

void Renderer::DrawOverlay(glm::ivec2 size, std::uint32_t fromIndex) {
  stats_.overlayVertices = overlayList_.vertices.size();
  stats_.overlayBatches = static_cast<int>(overlayList_.batches.size());
  if (overlayList_.indices.empty()) return;
  const Gl& g = *gl_;

  UploadAtlasChanges();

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
  bool blending = true;
  for (const OverlayBatch& b : overlayList_.batches) {
    if (b.indexCount == 0 || b.firstIndex + b.indexCount <= fromIndex) continue;
    const std::uint32_t first = std::max(b.firstIndex, fromIndex);
    const std::uint32_t count = b.firstIndex + b.indexCount - first;
    if (b.mode != program) {
      program = b.mode;
      glUseProgram(program == OverlayMode::Text    ? g.textProgram
                   : program == OverlayMode::Solid ? g.solidProgram
                                                   : g.spriteProgram);
    }
    // An opaque batch gives the same pixels unblended, without reading the target.
    if (b.opaque != !blending) {
      blending = !b.opaque;
      if (blending) {
        glEnable(GL_BLEND);
      } else {
        glDisable(GL_BLEND);
      }
    }
    if (b.clipped) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(b.clip.x, b.clip.y, std::max(b.clip.z, 0), std::max(b.clip.w, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)));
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
