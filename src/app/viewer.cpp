/*
 * Builds three cameras around one level's targets on its first frame, then turns key presses into
 * camera switches and a debug shape toggle. LevelViewer keeps its cameras in a list of fixed order
 * whose follow slot may be empty, and Show makes the chosen one active. DebugShapesView reads the
 * engine's collected spheres and lines in the late frame, lays pooled marks over them and hides
 * the leftovers. The two meet in the engine's debug drawing switch, which SetDebugShapes sets
 * together with the view's own enabled flag. AddCapture stands apart and works without the viewer.
 */
#include "app/viewer.h"

#include <algorithm>

#include "level_play/bullet_detecte.h"
#include "level_play/manger.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/core/debug_draw.h"
#include "platform/math/conventions.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/renderer.h"
#include "props/cam_move.h"
#include "props/camera_behaviour.h"
#include "props/cart_mover.h"
#include "props/look_at.h"
#include "props/screen.h"

namespace marksman {

using namespace platform;

// The first frame ends after SetUp, so keys pressed during it are ignored and cameras_ is filled
// before Tab divides by its size.
void LevelViewer::OnFrame() {
  // The level's props group is switched on by the director's own start, so
  // the cameras are set up on the first frame, after it.
  if (!ready_) {
    SetUp();
    ready_ = true;
    return;
  }
  if (Input().GetKeyDown("G")) SetDebugShapes(!debugShapes());
  if (Input().GetKeyDown("Tab")) {
    // Steps past empty slots and stops on coming back to the current one. Without a cart, Tab from
    // orbit (0) finds slot 1 empty and lands on look-at (2); from there it wraps to 0.
    int next = current_;
    do {
      next = (next + 1) % static_cast<int>(cameras_.size());
    } while (!cameras_[static_cast<std::size_t>(next)] && next != current_);
    Show(next);
  }
}

// The scene's own cameras are disabled before makeCamera adds any, so that sweep cannot touch the
// viewer's cameras.
void LevelViewer::SetUp() {
  // The player's cameras and HUD give way to the viewer's.
  for (Camera* c : Engine::Current().FindObjectsOfType<Camera>()) c->SetEnabled(false);
  if (GameObject* canvas = FindObject("Canvas")) canvas->SetActive(false);

  Manger* director = FindObjectOfType<Manger>();
  GameObject* group = nullptr;
  // Eye height above the origin, kept when the level has no player position.
  glm::vec3 eye(0.0f, 1.6f, 0.0f);
  // The level index is checked at both ends before use; P_Position gets its own check because it
  // may be shorter than L_Props.
  if (director && Manger::Level_No >= 0 && static_cast<std::size_t>(Manger::Level_No) < director->L_Props.size()) {
    group = director->L_Props[static_cast<std::size_t>(Manger::Level_No)].get();
    if (static_cast<std::size_t>(Manger::Level_No) < director->P_Position.size() && director->P_Position[static_cast<std::size_t>(Manger::Level_No)]) {
      eye = director->P_Position[static_cast<std::size_t>(Manger::Level_No)]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f);
    }
  }
  if (!group) LogWarning("viewer: no props group for level index " + std::to_string(Manger::Level_No));

  // The middle of the level's targets, and how far they spread.
  glm::vec3 middle(0.0f);
  // The spread starts at 5 so that one target, or none, still leaves the cameras standing back:
  // the orbit radius is then 1.5 * 5 + 8 = 15.5.
  float spread = 5.0f;
  std::vector<BulletDetecte*> targets;
  if (group) targets = group->GetComponentsInChildren<BulletDetecte>();
  for (BulletDetecte* t : targets) middle += t->transform().Position();
  // With no targets the division is skipped and the middle stays at the origin.
  if (!targets.empty()) middle /= static_cast<float>(targets.size());
  for (BulletDetecte* t : targets) spread = std::max(spread, glm::distance(middle, t->transform().Position()));

  Scene& here = *gameObject().scene();
  // An object rather than a bare point, because both the orbit and the look-at camera take an
  // object to aim at.
  GameObject& focus = here.CreateObject("ViewerFocus");
  focus.transform().SetPosition(middle);

  auto makeCamera = [&](const char* name) -> GameObject& {
    GameObject& o = here.CreateObject(name);
    auto& cam = o.AddComponent<Camera>();
    cam.farClip = 2000.0f;
    cam.depth = 10.0f;
    // The player's body and held weapon stay out of the viewer's pictures.
    cam.cullingMask = 0xFFFFFFFFu & ~(1u << kWeaponLayer) & ~(1u << kPlayerLayer);
    // Cameras start inactive; Show switches on the chosen one at the end of SetUp.
    o.SetActive(false);
    return o;
  };

  GameObject& orbit = makeCamera("ViewerOrbit");
  orbit.transform().SetPosition(middle + glm::vec3(0.0f, 0.4f * spread + 3.0f, -1.5f * spread - 6.0f));
  auto& ob = orbit.AddComponent<cameraBehaviour>();
  ob.followThis = Ref<GameObject>(&focus);
  ob.radius = 1.5f * spread + 8.0f;
  ob.zoomSpeed = 10.0f;
  ob.turningSpeed = 1.0f;
  cameras_.push_back(Ref<GameObject>(&orbit));

  CartMover* cart = group ? group->GetComponentInChildren<CartMover>() : nullptr;
  if (cart) {
    GameObject& follow = makeCamera("ViewerFollow");
    auto& cm = follow.AddComponent<CamMove>();
    cm.target = Ref<GameObject>(&cart->gameObject());
    cm.distance = 4.0f;
    cm.height = 2.5f;
    // The cart's Z runs along its track: look at it from the side, towards the shooter.
    follow.transform().SetPosition(cart->transform().Position() + glm::vec3(0.0f, 2.5f, -4.0f));
    cameras_.push_back(Ref<GameObject>(&follow));
  } else {
    // The empty slot keeps look-at at index 2, which current() and camera() promise.
    cameras_.push_back(Ref<GameObject>());
  }

  GameObject& look = makeCamera("ViewerLookAt");
  auto& la = look.AddComponent<lookAt>();
  la.target = Ref<GameObject>(&focus);
  // Up crossed with the view direction gives a level sideways vector: looking along +Z it is +X.
  // The tiny Z offset covers a middle straight above, below or at the eye, where the cross product
  // would be zero and could not be normalized.
  glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), middle - eye + glm::vec3(0.0f, 0.0f, 1e-3f)));
  // The shooter's eye, one place on either side, and one above and beyond the targets: with the
  // middle 20 from the eye, the last lies 6 past it and 12 up.
  la.positions = {eye, middle + side * (spread + 8.0f) + glm::vec3(0.0f, 3.0f, 0.0f),
                  middle - side * (spread + 8.0f) + glm::vec3(0.0f, 3.0f, 0.0f),
                  middle + (middle - eye) * 0.3f + glm::vec3(0.0f, 12.0f, 0.0f)};
  cameras_.push_back(Ref<GameObject>(&look));
  Show(0);
  Log("viewer: level index " + std::to_string(Manger::Level_No) + ", " + std::to_string(targets.size()) +
      " targets; Tab switches cameras" + (cart ? " (orbit, follow, look-at)" : " (orbit, look-at)") +
      ", G the debug shapes");
}

// The view is made at the first switch-on and then kept, so switching off before that finds no
// view to disable.
void LevelViewer::SetDebugShapes(bool on) {
  Engine& engine = Engine::Current();
  if (on && !shapes_) {
    GameObject& o = gameObject().scene()->CreateObject("ViewerDebugShapes");
    shapes_ = Ref<DebugShapesView>(o.AddComponent<DebugShapesView>());
  }
  engine.SetDebugDrawEnabled(on);
  if (shapes_) shapes_->SetEnabled(on);
  Log(std::string("viewer: debug shapes ") + (on ? "on" : "off"));
}

// Both switches must be on. If only the engine's is, this returns false and the next G press turns
// the view on as well.
bool LevelViewer::debugShapes() const { return Engine::Current().debugDrawEnabled() && shapes_ && shapes_->enabled(); }

// `which` must name a filled slot; an empty one would leave every viewer camera off.
void LevelViewer::Show(int which) {
  current_ = which;
  for (std::size_t i = 0; i < cameras_.size(); ++i) {
    if (cameras_[i]) cameras_[i]->SetActive(static_cast<int>(i) == which);
  }
}

// ---------------------------------------------------------------- debug shapes

void DebugShapesView::OnLateFrame() {
  const Engine& engine = Engine::Current();
  // The engine's switch can go off while this component stays enabled, so old marks are cleared
  // here too.
  if (!engine.debugDrawEnabled()) {
    HideAll();
    return;
  }
  // Unit-sized meshes, shared by the marks, so that an object's scale alone sets the radius or
  // length.
  if (!ball_) {
    ball_ = MakeSphere(1.0f, 8, 12);
    bar_ = MakeBox(glm::vec3(1.0f));
  }
  const DebugDraw& shapes = engine.debugShapes();
  std::size_t n = 0;
  for (const DebugDraw::Sphere& s : shapes.spheres()) {
    // Written as a negated test so that a NaN radius is skipped along with zero and negative ones.
    if (!(s.radius > 0.0f)) continue;
    Mark& m = MarkAt(spheres_, n++, ball_, "DebugSphere");
    m.object->transform().SetPosition(s.center);
    m.object->transform().SetLocalScale(glm::vec3(s.radius));
    // See-through, so the NPC inside stays in sight.
    m.renderer->materials[0] = MaterialFor(glm::vec4(glm::vec3(s.color), 0.45f));
  }
  HideFrom(spheres_, n);
  spheresShown_ = n;
  n = 0;
  for (const DebugDraw::Line& l : shapes.lines()) {
    const glm::vec3 along = l.to - l.from;
    const float length = glm::length(along);
    // Skips points and NaNs, and keeps the division by length below valid.
    if (!(length > 1e-4f)) continue;
    Mark& m = MarkAt(lines_, n++, bar_, "DebugLine");
    // The bar's Z runs along the line.
    const glm::vec3 up = std::abs(along.y) > 0.99f * length ? glm::vec3(1.0f, 0.0f, 0.0f) : kUp;
    // The bar is centred on its object, hence the midpoint. A line within about 8 degrees of
    // vertical uses X as its up vector, since a look direction parallel to up leaves the roll
    // undefined: (0,0,0) to (0,2,0) has 2 > 1.98.
    m.object->transform().SetPositionAndRotation((l.from + l.to) * 0.5f, LookRotation(along / length, up));
    m.object->transform().SetLocalScale({lineWidth, lineWidth, length});
    m.renderer->materials[0] = MaterialFor(glm::vec4(glm::vec3(l.color), 1.0f));
  }
  HideFrom(lines_, n);
  linesShown_ = n;
}

// The marks are objects of their own, so they have to be hidden explicitly when this component
// stops.
void DebugShapesView::OnDisable() { HideAll(); }

void DebugShapesView::HideAll() {
  HideFrom(spheres_, 0);
  HideFrom(lines_, 0);
  spheresShown_ = linesShown_ = 0;
}

// Grows the pool by one when `i` equals its size, so callers must count up from 0 without gaps.
// The reference lasts until the pool next grows; use it before asking for another mark.
DebugShapesView::Mark& DebugShapesView::MarkAt(std::vector<Mark>& pool, std::size_t i, const std::shared_ptr<Mesh>& mesh,
                                               const char* name) {
  if (i == pool.size()) {
    // The player's and weapon's cameras are off in the viewer; the marks carry no collider.
    GameObject& o = gameObject().scene()->CreateObject(name, &transform());
    MeshRenderer& r = AddMeshRenderer(o, mesh, MaterialFor(glm::vec4(1.0f)));
    pool.push_back({&o, &r});
  }
  Mark& m = pool[i];
  if (!m.object->activeSelf()) m.object->SetActive(true);
  return m;
}

// Looks for an exactly equal colour and adds a material if there is none. Entries are not removed,
// so the list grows with the number of distinct colours. The returned reference is good until the
// next new colour; callers copy it at once.
const std::shared_ptr<Material>& DebugShapesView::MaterialFor(const glm::vec4& color) {
  for (const auto& [c, m] : materials_) {
    if (c == color) return m;
  }
  auto m = MakeMaterial(color, "debug shape");
  m->unlit = true;
  m->transparent = color.w < 1.0f;
  m->doubleSided = m->transparent;
  materials_.emplace_back(color, std::move(m));
  return materials_.back().second;
}

// Marks are switched off, not destroyed: with 3 used out of 5, indices 3 and 4 go dark and wait
// for reuse.
void DebugShapesView::HideFrom(std::vector<Mark>& pool, std::size_t first) {
  for (std::size_t i = first; i < pool.size(); ++i) {
    if (pool[i].object->activeSelf()) pool[i].object->SetActive(false);
  }
}

LevelViewer& AddLevelViewer(Engine& engine) {
  GameObject& o = engine.CreateObject("LevelViewer");
  return o.AddComponent<LevelViewer>();
}

void AddCapture(Engine& engine, const std::filesystem::path& folder, float interval, int supersize) {
  // The error_code form reports failure without throwing; a failed folder gives a warning and the
  // capture is still added.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) LogWarning("capture: cannot make the folder " + folder.string() + ": " + ec.message());
  // The device hands screenshots to the renderer when there is a window;
  // headless, the capture logs that nothing is drawn and writes nothing.
  if (Renderer* renderer = engine.GetService<Renderer>(); renderer && renderer->HasWindow()) {
    // The writer holds a plain pointer, so the renderer must live as long as the device may call
    // it.
    engine.device().SetScreenshotWriter([renderer](const std::filesystem::path& file, int size) {
      std::string error;
      if (renderer->CaptureScreenshot(file, size, error)) return true;
      LogWarning("capture: " + error);
      return false;
    });
  }
  GameObject& o = engine.CreateObject("ScreenCapture");
  auto& s = o.AddComponent<screen>();
  s.outputFolder = folder;
  s.tic = interval;
  s.supersize = supersize;
}

}  // namespace marksman
