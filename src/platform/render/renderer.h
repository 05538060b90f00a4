// The drawing service: every frame it draws the active cameras (lowest depth
// first) with the mesh renderers their culling masks see, lit by the scene's
// light and environment, then the 2D overlay (the canvas) on top, in the
// game's window.
//
// First the sun's shadow map (shadow_map.h) of the casters around the
// first world camera, drawn again only when something in it moved. Per
// camera: clear (colour or depth), opaque draws sorted by material then
// mesh (a world camera's lit through the shadow map), open water where the
// ground leaves it showing, the sun's shadow blobs for casters beyond the
// map, the sky (gradient, sun, clouds) where nothing was drawn, then
// transparent draws farthest first and the weather's particles. The
// ground (meshes marked as ground) has a program of its own. Neighbouring draws of one mesh with one material go to the
// GPU as a single instanced draw. Meshes outside the view are skipped. When
// the canvas lays an opaque panel over the whole screen, the cameras and the
// canvas's shapes under it are not drawn at all. The
// stages that choose what to draw are in draw_stages.h. The lists are reused,
// so a steady frame allocates nothing.
//
// Without a window (headless runs) it makes no GL resources and draws
// nothing; ScreenSize() then reports the default window size, so cameras and
// the canvas behave as they would in the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/render/draw_stages.h"
#include "platform/render/overlay.h"
#include "platform/render/shadow_blobs.h"
#include "platform/render/shadow_map.h"

namespace marksman::platform {

class Camera;
struct Material;
class Mesh;
class MeshRenderer;
class Texture;
class Window;

/// Window size used when there is no window (pixels).
inline constexpr glm::ivec2 kDefaultScreenSize{1280, 720};

struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;      ///< mesh draws of the last frame (each may draw many instances)
  int instances = 0;      ///< meshes drawn
  int materialSwitches = 0;
  std::size_t triangles = 0;
  int culled = 0;         ///< sub-meshes skipped as outside every view
  int shadowBlobs = 0;    ///< the sun's shadow blobs drawn, over all cameras
  bool shadowMap = false; ///< the sun's shadow map was drawn and lit the world
  int shadowCasters = 0;  ///< meshes the shadow maps hold (the more of the range's and the finer map's)
  int shadowMapDraws = 0; ///< 1 when the still casters' map was drawn again this frame (one moved, came or went), else 0
  int shadowMovingCasters = 0;  ///< meshes that moved lately, drawn over a copy of the still ones this frame (the more of the two maps')
  /// Texels of the still casters' map copied under the moving casters this frame
  /// (the box they were and are in; the whole map after the still map was drawn again).
  int shadowTexelsCopied = 0;
  /// Tiles of the ground in the shadow map's area drawn with its lookups
  /// (a shadow may fall there) and without them (none can), over all cameras.
  int groundTilesShadowed = 0;
  int groundTilesLit = 0;
  int weatherParticles = 0;  ///< falling particles drawn, over all cameras
  bool water = false;        ///< open water was drawn
  bool worldHidden = false;  ///< an opaque panel covered the screen: no camera was drawn
  std::size_t overlayVertices = 0;
  int overlayBatches = 0;
};

class Renderer : public Service {
 public:
  /// `window` may be nullptr (headless); it must outlive the renderer.
  Renderer(Engine& engine, Window* window);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// The renderer of the running engine, or nullptr.
  static Renderer* Current();

  void BeginFrame() override;
  void Draw() override;

  /// What is drawn over the cameras (the canvas); may be nullptr.
  void SetOverlay(OverlaySource* overlay) { overlay_ = overlay; }
  bool HasWindow() const;
  /// The window's drawable size in pixels, or kDefaultScreenSize without one.
  glm::ivec2 ScreenSize() const;

  /// Draws the current state again at `superSize` times the window's
  /// resolution (1..8) and writes it as a PNG. Fails without a window, when
  /// the GPU cannot make a target that big, or when the file cannot be written.
  bool CaptureScreenshot(const std::filesystem::path& file, int superSize, std::string& error);
  /// Same, into memory: RGBA8 rows from the top.
  bool CapturePixels(int superSize, std::vector<std::uint8_t>& rgba, glm::ivec2& size, std::string& error);

  const RenderStats& stats() const { return stats_; }

  /// The sun's shadow map (on by default); off, every caster the view sees
  /// lays a blob instead.
  void SetShadowMap(bool on) { shadowMapOn_ = on; }
  bool ShadowMapOn() const { return shadowMapOn_; }
  /// Its limits; a new size takes effect on the next frame.
  void SetShadowMapDef(const ShadowMapDef& def) { shadowDef_ = def; }
  const ShadowMapDef& shadowMapDef() const { return shadowDef_; }
  /// Where the last frame's map lay (invalid when none was drawn).
  const ShadowMapFit& shadowMapFit() const { return shadowFit_; }
  /// Where the last frame's finer map around the eye lay (invalid when none was drawn).
  const ShadowMapFit& nearShadowMapFit() const { return nearShadowFit_; }

 private:
  struct Gl;
  struct Lighting;

  bool EnsureGl();
  void BuildOverlayList(glm::ivec2 size);
  void RenderFrame(std::uint32_t framebuffer, glm::ivec2 size);
  // The sun's depth picture of the casters around the first world camera's
  // eye (shadow_map.h), before any camera draws; leaves `framebuffer` bound.
  void DrawShadowMap(std::uint32_t framebuffer, glm::ivec2 size);
  // One map's casters (`index` into cascades_) from shadowCasters_: culled
  // to its view, at its detail, the still and the moving apart.
  void PrepareCascade(int index, const CameraView& view, std::uint64_t frame);
  // Its half of the still casters' texture, drawn again only when what it holds changed.
  void DrawStillCasters(int index, int mapSize);
  // The still picture copied where the moving casters were and are, and they drawn over it.
  void DrawMovingCasters(int mapSize);
  // Depth of `runs` of `items` into the bound target; `instances` go to `instanceVbo` first.
  void DrawCasters(const ShadowMapFit& fit, const std::vector<DrawItem>& items, const std::vector<DrawRun>& runs,
                   const std::vector<RenderInstance>& instances, std::uint32_t instanceVbo);
  // One camera: the view, the stages of draw_stages.h, then DrawPasses.
  void DrawCamera(const Camera& camera, glm::ivec2 size);
  void BeginView(const Camera& camera, const CameraView& view);
  void DrawPasses(const Camera& camera, const CameraView& view, std::size_t opaqueRuns);
  void SetViewUniforms(const CameraView& view, const Lighting& lighting);
  void DrawRuns(std::size_t from, std::size_t to);
  // A ground part's tiles into spans of indices drawn without the shadow
  // map's lookups (litTiles_) and with them (shadedTiles_).
  void SplitGroundTiles(const DrawItem& item);
  // The sun's shadows under what the view drew (shadow_blobs.h).
  void DrawShadows(const CameraView& view, const Lighting& lighting);
  void DrawSky(const CameraView& view, const Lighting& lighting);
  // The look's open water and its weather (after the sky: water is opaque
  // but depth-tested against the ground; weather is blended over all).
  void DrawWater(const CameraView& view, const Lighting& lighting);
  void DrawWeather(const CameraView& view, const Lighting& lighting);
  // The overlay's triangles from `fromIndex` on (earlier ones are hidden).
  void DrawOverlay(glm::ivec2 size, std::uint32_t fromIndex);
  void UploadAtlasChanges();

  Engine& engine_;
  Window* window_;
  OverlaySource* overlay_ = nullptr;
  std::unique_ptr<Gl> gl_;
  bool glFailed_ = false;
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> visible_;
  std::vector<DrawItem> opaque_;
  std::vector<DrawItem> transparent_;
  std::vector<RenderInstance> instances_;
  std::vector<DrawRun> runs_;
  std::vector<ShadowBlob> shadowBlobs_;
  std::vector<ShadowVertex> shadowVertices_;
  std::vector<std::uint32_t> shadowIndices_;
  std::vector<ShadowBox> shadowBoxes_;
  std::vector<glm::vec4> weatherParticles_;
  std::vector<MeshRenderer*> shadowCasters_;
  std::vector<MeshRenderer*> cascadeCasters_;
  std::vector<MeshRenderer*> blobCasters_;
  std::vector<DrawItem> shadowNone_;
  // One draw of the map, to tell whether the next frame's would be the same.
  struct ShadowDraw {
    const Mesh* mesh;
    std::uint32_t version;
    std::uint32_t firstIndex;
    std::uint32_t indexCount;
    std::size_t count;
    bool operator==(const ShadowDraw&) const = default;
  };
  // Where each caster was and the frame it last moved: one that moved in
  // the last kStillFrames frames is drawn with the moving casters. Drawing
  // a moving caster costs little (only its own texels are put back), while
  // one joining or leaving the still casters draws their whole map again:
  // a guard's limbs, still for a moment between steps, stay with the movers.
  static constexpr std::uint64_t kStillFrames = 300;
  struct CasterMotion {
    float world[16] = {};
    static constexpr std::uint64_t kNever = ~0ull;
    std::uint64_t movedFrame = kNever;
    std::uint64_t seenFrame = 0;
  };
  std::unordered_map<const MeshRenderer*, CasterMotion> casterMotion_;
  // One of the two maps side by side in the shadow texture ([0] the range,
  // [1] the finer one around the eye): its view, its casters at the detail
  // its texels need, and what was drawn into it last.
  struct ShadowCascade {
    ShadowMapFit fit;
    std::vector<DrawItem> items;
    std::vector<RenderInstance> instances;
    std::vector<DrawRun> runs;
    std::vector<DrawItem> movingItems;
    std::vector<RenderInstance> movingInstances;
    std::vector<DrawRun> movingRuns;
    // The moving casters' map holds the still picture except inside these
    // boxes of texels {x0, y0, x1, y1} (of the whole texture), where the
    // moving casters were drawn over it last; not current when its half
    // must be copied whole (the still map was drawn again, or the moving map is new).
    std::vector<glm::ivec4> movingDrawnBoxes;
    std::vector<glm::ivec4> movingBoxes;
    bool movingCurrent = false;
    std::vector<ShadowDraw> draws;
    std::vector<ShadowDraw> drawnDraws;
    std::vector<RenderInstance> drawnInstances;
    ShadowMapFit drawnFit;
    bool drawn = false;  // the still map's half holds drawnDraws as drawnFit placed them
  };
  static constexpr int kCascades = 2;
  ShadowCascade cascades_[kCascades];
  std::vector<glm::ivec4> copyBoxes_;
  // Where this frame's casters' shadows can fall, and a ground part's tiles
  // split by it: {first index, index count} each.
  ShadowReach shadowReach_;
  std::vector<glm::uvec2> litTiles_;
  std::vector<glm::uvec2> shadedTiles_;
  ShadowMapDef shadowDef_;
  ShadowMapFit shadowFit_;
  ShadowMapFit nearShadowFit_;
  bool shadowMapOn_ = true;
  // The camera being drawn takes the sun's light from the shadow map.
  bool shadowedPass_ = false;
  // The world's noise (clouds, ground patches, ripples): made once, kept
  // on the CPU so a new GL context can have it again.
  std::shared_ptr<Texture> noise_;
  OverlayDrawList overlayList_;
  RenderStats stats_;
};

/// The size of the screen the game draws to, in pixels (see Renderer::ScreenSize).
glm::ivec2 ScreenSize();
/// The screen size reported without a window (kDefaultScreenSize until set):
/// headless runs and tests lay out for a phone's shape with it. Each side >= 1.
void SetHeadlessScreenSize(glm::ivec2 pixels);

}  // namespace marksman::platform
