#include "scenes/level_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "level_play/manger.h"
#include "platform/core/assert.h"
#include "platform/physics/physics_world.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "assets/dressing_meshes.h"
#include "assets/prop_meshes.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/texture.h"
#include "props/cart_mover.h"
#include "props/rotatr.h"
#include "props/rotor.h"
#include "scenes/npc_builders.h"
#include "scenes/target_builders.h"

namespace marksman {

using namespace platform;

namespace {

constexpr float kBottleHeight = kBottleSize.y;
constexpr float kPostHeight = 1.1f;
constexpr float kStandHeight = 1.0f;
constexpr float kTyreRadius = 0.3f;
constexpr float kCartBedY = 0.65f;  // metres, the top of the bed is 0.05 higher
// Glass lighter than this (the luma of its colour, 0..1) gets a dark backdrop:
// clear glass is about 0.77, green 0.45, blue 0.4, brown 0.32, red 0.26 (luma
// of the colour values as they stand).
constexpr float kPaleGlass = 0.55f;
// How much of its own colour a bottle's glass shows over what is behind it:
// enough that its colour reads against its backdrop at a distance.
constexpr float kGlassOpacity = 0.75f;

glm::vec4 Rgba(const glm::vec3& c, float a = 1.0f) { return {c.x, c.y, c.z, a}; }

// Smooth value noise, enough for rolling hills.
float Hash(int x, int z, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(z) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

float Noise(float x, float z, int seed) {
  int xi = static_cast<int>(std::floor(x));
  int zi = static_cast<int>(std::floor(z));
  float fx = x - static_cast<float>(xi);
  float fz = z - static_cast<float>(zi);
  auto s = [](float t) { return t * t * (3.0f - 2.0f * t); };
  float a = Hash(xi, zi, seed), b = Hash(xi + 1, zi, seed), c = Hash(xi, zi + 1, seed), d = Hash(xi + 1, zi + 1, seed);
  return glm::mix(glm::mix(a, b, s(fx)), glm::mix(c, d, s(fx)), s(fz));
}

// Meshes and materials shared by every level of the scene.
struct Kit {
  std::shared_ptr<Mesh> bottle = MakeBottle(kBottleHeight);
  std::shared_ptr<Mesh> crate = MakeCrate(kCrateSize.x);
  std::shared_ptr<Mesh> plateStand = MakeBox({0.1f, kPostHeight, 0.1f});
  std::shared_ptr<Mesh> barrel = MakeBarrel(1.0f, 0.35f);
  std::shared_ptr<Mesh> standTop = MakeBox({0.9f, 0.06f, 0.6f});
  std::shared_ptr<Mesh> standLeg = MakeBox({0.06f, kStandHeight - 0.06f, 0.06f});
  std::shared_ptr<Mesh> post = MakeBox({0.12f, 2.6f, 0.12f});
  std::shared_ptr<Mesh> beam = MakeBox({2.4f, 0.12f, 0.12f});
  std::shared_ptr<Mesh> plate = MakeCylinder(kPlateSize.x * 0.5f, kPlateSize.z, 28);
  std::shared_ptr<Mesh> chain = MakeBox({0.02f, 0.5f, 0.02f});
  std::shared_ptr<Mesh> board = MakeBox({2.0f, 0.08f, 0.45f});
  // The shuttling cart: a flat bed on four tyres (the cylinder stands on Y;
  // each tyre lays it on its side, the axle along the cart's X).
  std::shared_ptr<Mesh> cartBed = MakeBox({1.1f, 0.1f, 1.8f});
  std::shared_ptr<Mesh> tyre = MakeCylinder(kTyreRadius, 0.12f, 16);
  std::shared_ptr<Mesh> marker = MakeBox({0.25f, 0.05f, 0.25f});
  // The turning board: a round top on a post.
  std::shared_ptr<Mesh> boardTop = MakeCylinder(0.75f, 0.06f, 24);
  std::shared_ptr<Mesh> boardPost = MakeBox({0.12f, 1.0f, 0.12f});
  // The windmill: a tower, a hub and four sails.
  std::shared_ptr<Mesh> tower = MakeCylinder(1.0f, 9.0f, 10);
  std::shared_ptr<Mesh> hub = MakeCylinder(0.35f, 0.5f, 12);
  std::shared_ptr<Mesh> sail = MakeBox({0.7f, 3.4f, 0.05f});
  std::shared_ptr<Material> rubber = MakeMaterial({0.08f, 0.08f, 0.08f, 1.0f}, "rubber");
  std::shared_ptr<Material> plaster = MakeMaterial({0.86f, 0.83f, 0.76f, 1.0f}, "plaster");
  std::shared_ptr<Material> canvas = MakeMaterial({0.93f, 0.9f, 0.82f, 1.0f}, "canvas");
  std::shared_ptr<Material> wood = MakeTexturedMaterial(MakeWoodTexture(128, {0.55f, 0.38f, 0.22f, 1.0f}), glm::vec4(1.0f));
  std::shared_ptr<Material> darkWood = MakeMaterial({0.33f, 0.22f, 0.13f, 1.0f}, "dark wood");
  std::shared_ptr<Material> metal = [] {
    auto m = MakeMaterial({0.55f, 0.57f, 0.6f, 1.0f}, "metal");
    m->highlight = 0.4f;
    return m;
  }();
  std::shared_ptr<Material> bottleCap = MakeMaterial(glm::vec4(1.0f), "bottle cap");
  // The dressing's colours are its vertex tints; what glows (lamps, windows)
  // gives off its own light, and more of it as dusk falls.
  std::shared_ptr<Material> dressing = MakeMaterial(glm::vec4(1.0f), "dressing");
  std::shared_ptr<Material> glow = [] {
    auto m = MakeMaterial({1.0f, 0.85f, 0.6f, 1.0f}, "lamp glow");
    m->emission = {0.9f, 0.72f, 0.45f};
    return m;
  }();

  std::shared_ptr<Material> Plain(const glm::vec3& color, const char* name) {
    for (auto& [c, m] : plain) {
      if (c == color) return m;
    }
    auto m = MakeMaterial(Rgba(color), name);
    plain.emplace_back(color, m);
    return m;
  }
  std::vector<std::pair<glm::vec3, std::shared_ptr<Material>>> plain;

  // The grain of the place's own wood, for stand tops, shelves and beds.
  std::shared_ptr<Material> Wood(const glm::vec3& color) {
    for (auto& [c, m] : woods) {
      if (c == color) return m;
    }
    auto m = MakeTexturedMaterial(MakeWoodTexture(128, Rgba(color)), glm::vec4(1.0f));
    woods.emplace_back(color, m);
    return m;
  }
  std::vector<std::pair<glm::vec3, std::shared_ptr<Material>>> woods;

  // A steel plate's painted face: a soft sheen where the sun catches it.
  std::shared_ptr<Material> PlateFace(const glm::vec3& color) {
    for (auto& [c, m] : plates) {
      if (c == color) return m;
    }
    auto m = MakeMaterial(Rgba(color), "plate");
    m->highlight = 0.3f;
    plates.emplace_back(color, m);
    return m;
  }
  std::vector<std::pair<glm::vec3, std::shared_ptr<Material>>> plates;

  std::shared_ptr<Material> Glass(const glm::vec3& color) {
    for (auto& [c, m] : glass) {
      if (c == color) return m;
    }
    // Glass that catches the sun: a tight, bright highlight on the curve.
    auto m = MakeGlassMaterial(Rgba(color, kGlassOpacity));
    m->highlight = 1.0f;
    m->shininess = 128.0f;
    glass.emplace_back(color, m);
    return m;
  }
  std::vector<std::pair<glm::vec3, std::shared_ptr<Material>>> glass;
};

Kit& SharedKit() {
  // Built once per process: the meshes and textures never change.
  static Kit kit;
  return kit;
}

GameObject& Part(GameObject& parent, const char* name, const std::shared_ptr<Mesh>& mesh,
                 std::shared_ptr<Material> material, const glm::vec3& localPosition) {
  GameObject& o = parent.scene()->CreateObject(name, &parent.transform());
  o.transform().SetLocalPosition(localPosition);
  AddMeshRenderer(o, mesh, std::move(material));
  return o;
}

void AddBox(GameObject& o, const glm::vec3& size, const glm::vec3& center) {
  auto& box = o.AddComponent<BoxCollider>();
  box.SetSize(size);
  box.SetCenter(center);
}

// A small table that a bottle stands on, of the place's wood on its posts;
// shots that miss low stop in it.
void BuildStand(GameObject& group, const glm::vec3& foot, const RangeStyle& style) {
  Kit& kit = SharedKit();
  GameObject& stand = group.scene()->CreateObject("Stand", &group.transform());
  stand.transform().SetPosition(foot);
  Part(stand, "Top", kit.standTop, kit.Wood(style.wood), {0.0f, kStandHeight - 0.03f, 0.0f});
  for (float x : {-0.4f, 0.4f}) {
    for (float z : {-0.25f, 0.25f}) {
      Part(stand, "Leg", kit.standLeg, kit.Plain(style.post, "stand post"), {x, (kStandHeight - 0.06f) * 0.5f, z});
    }
  }
  AddBox(stand, {0.9f, kStandHeight, 0.6f}, {0.0f, kStandHeight * 0.5f, 0.0f});
}

// A board in the place's colours standing behind a bottle on its stand, so the
// glass reads against it whatever lies beyond (sand, snow, a dusk sky): the
// board's face and a dark frame, or for pale (clear) glass, which vanishes on a
// pale face, the other way round. It has no collider: a shot that misses the
// bottle flies on as before.
// `top` is the world point the bottle stands on; the board goes under `parent`
// (a shelf or a cart carries its bottles' boards along).
void BuildBackdrop(GameObject& parent, const glm::vec3& top, const glm::vec3& toShooter, float scale, const RangeStyle& style,
                   const glm::vec3& glass) {
  Kit& kit = SharedKit();
  static const std::shared_ptr<Mesh> frame = MakeBox({0.62f, 0.62f, 0.02f});
  static const std::shared_ptr<Mesh> face = MakeBox({0.54f, 0.54f, 0.02f});
  GameObject& board = parent.scene()->CreateObject("Backdrop", &parent.transform());
  const glm::vec3 facing = glm::normalize(glm::vec3(toShooter.x, 0.0f, toShooter.z) + glm::vec3(0.0f, 0.0f, 1e-4f));
  board.transform().SetPosition(top - facing * (0.22f * scale));
  board.transform().SetRotation(LookRotation(facing));
  board.transform().SetLocalScale(glm::vec3(scale));
  const bool paleGlass = glm::dot(glass, glm::vec3(0.2126f, 0.7152f, 0.0722f)) > kPaleGlass;
  Part(board, "Frame", frame, kit.Plain(paleGlass ? style.board : style.frame, "backdrop frame"), {0.0f, 0.31f, 0.0f});
  Part(board, "Face", face, kit.Plain(paleGlass ? style.frame : style.board, "backdrop"), {0.0f, 0.31f, 0.012f});
}

GameObject& BuildBottle(GameObject& parent, const PropDef& def, const glm::vec3& localPosition, Manger* director) {
  Kit& kit = SharedKit();
  GameObject& bottle = parent.scene()->CreateObject("Bottle", &parent.transform());
  bottle.transform().SetLocalPosition(localPosition);
  bottle.transform().SetLocalScale(glm::vec3(def.scale));
  bottle.SetTag("bottle");
  auto& r = AddMeshRenderer(bottle, kit.bottle, kit.Glass(def.color));
  r.materials.push_back(kit.bottleCap);
  AddBottleTarget(bottle, def.points, director);
  return bottle;
}

GameObject& BuildCrate(GameObject& group, const PropDef& def, Manger* director) {
  Kit& kit = SharedKit();
  GameObject& crate = group.scene()->CreateObject(def.name.empty() ? "Destroy" : def.name, &group.transform());
  crate.transform().SetPosition(def.position);
  crate.transform().SetLocalScale(glm::vec3(def.scale));
  AddMeshRenderer(crate, kit.crate, kit.wood).materials.push_back(kit.darkWood);
  AddCrateTarget(crate, def.points, director);
  return crate;
}

// A steel plate on a post, facing the shooter; a hit knocks it back and it
// swings up again.
GameObject& BuildPlate(GameObject& group, const PropDef& def, const glm::vec3& toShooter, Manger* director,
                       const RangeStyle& style) {
  Kit& kit = SharedKit();
  GameObject& post = group.scene()->CreateObject("PlatePost", &group.transform());
  post.transform().SetPosition(def.position);
  post.transform().SetRotation(LookRotation(glm::vec3(toShooter.x, 0.0f, toShooter.z)));
  Part(post, "Post", kit.plateStand, kit.Plain(style.post, "plate post"), {0.0f, kPostHeight * 0.5f, 0.0f});
  AddBox(post, {0.1f, kPostHeight, 0.1f}, {0.0f, kPostHeight * 0.5f, 0.0f});
  GameObject& plate = group.scene()->CreateObject("Plate", &post.transform());
  plate.transform().SetLocalPosition({0.0f, kPostHeight, 0.0f});
  plate.transform().SetLocalScale(glm::vec3(def.scale));
  // The disc stands on the plate's origin, its face towards the shooter.
  GameObject& disc = Part(plate, "Disc", kit.plate, kit.PlateFace(style.plate), {0.0f, kPlateSize.y * 0.5f, 0.0f});
  disc.transform().SetLocalRotation(QuatFromEuler({90.0f, 0.0f, 0.0f}));
  AddPlateTarget(plate, def.points, director);
  return post;
}

// A beam on two posts with a shelf of bottles that gives way when one is hit.
GameObject& BuildShelf(GameObject& group, const PropDef& def, const glm::vec3& toShooter, Manger* director,
                       const RangeStyle& style) {
  Kit& kit = SharedKit();
  GameObject& frame = group.scene()->CreateObject("ShelfFrame", &group.transform());
  frame.transform().SetPosition(def.position);
  frame.transform().SetRotation(LookRotation(glm::vec3(toShooter.x, 0.0f, toShooter.z)));
  for (float x : {-1.15f, 1.15f}) {
    GameObject& p = Part(frame, "Post", kit.post, kit.Plain(style.post, "shelf post"), {x, 1.3f, 0.0f});
    AddBox(p, {0.12f, 2.6f, 0.12f}, {0.0f, 0.0f, 0.0f});
  }
  GameObject& shelf = frame.scene()->CreateObject("Shelf", &frame.transform());
  shelf.transform().SetLocalPosition({0.0f, 2.2f, 0.0f});
  Part(shelf, "Board", kit.board, kit.Wood(style.wood), {0.0f, 0.0f, 0.0f});
  AddBox(shelf, {2.0f, 0.08f, 0.45f}, {0.0f, 0.0f, 0.0f});
  for (const PropDef& t : def.targets) {
    glm::vec3 at = t.offset - glm::vec3(0.0f, 2.2f, 0.0f) + glm::vec3(0.0f, 0.04f, 0.0f);
    if (t.kind != PropDef::Kind::Bottle) continue;
    const glm::vec3 foot = BuildBottle(shelf, t, at, director).transform().Position();
    // Up on the shelf the glass would stand against the sky: each bottle has its board.
    BuildBackdrop(shelf, foot, toShooter, t.scale, style, t.color);
  }
  AddCarrier(shelf);
  return frame;
}

// A cart carrying bottles that shuttles between the track's two ends (P1 and
// P2 markers on the ground). The cart's Z runs along the track so the bottles
// stand side by side across the line of fire; they are its children and ride along.
GameObject& BuildCart(GameObject& group, const PropDef& def, const glm::vec3& toShooter, Manger* director,
                      const RangeStyle& style) {
  Kit& kit = SharedKit();
  Scene& scene = *group.scene();
  GameObject& p1 = scene.CreateObject("P1", &group.transform());
  p1.transform().SetPosition(def.position);
  AddMeshRenderer(p1, kit.marker, kit.Plain(style.post, "track end"));
  GameObject& p2 = scene.CreateObject("P2", &group.transform());
  p2.transform().SetPosition(def.endPosition);
  AddMeshRenderer(p2, kit.marker, kit.Plain(style.post, "track end"));

  GameObject& cart = scene.CreateObject("Cart", &group.transform());
  cart.transform().SetPosition(def.position);
  glm::vec3 along = def.endPosition - def.position;
  cart.transform().SetRotation(LookRotation(glm::vec3(along.x, 0.0f, along.z)));
  Part(cart, "Bed", kit.cartBed, kit.Wood(style.wood), {0.0f, kCartBedY, 0.0f});
  AddBox(cart, {1.1f, 0.1f, 1.8f}, {0.0f, kCartBedY, 0.0f});
  auto& mover = cart.AddComponent<CartMover>();
  mover.P1 = Ref<GameObject>(&p1);
  mover.P2 = Ref<GameObject>(&p2);
  mover.speed = def.speed;
  mover.Tirespeed = 3.0f;
  for (float x : {-0.6f, 0.6f}) {
    for (float z : {-0.6f, 0.6f}) {
      GameObject& hubObject = scene.CreateObject("Tyre", &cart.transform());
      hubObject.transform().SetLocalPosition({x, kTyreRadius, z});
      GameObject& wheel = Part(hubObject, "Wheel", kit.tyre, kit.rubber, glm::vec3(0.0f));
      wheel.transform().SetLocalRotation(QuatFromEuler({0.0f, 0.0f, 90.0f}));
      mover.tires.push_back(Ref<GameObject>(&hubObject));
    }
  }
  for (const PropDef& t : def.targets) {
    if (t.kind != PropDef::Kind::Bottle) continue;
    const glm::vec3 foot = BuildBottle(cart, t, t.offset, director).transform().Position();
    // The boards ride along behind the bottles, square to the line of fire.
    BuildBackdrop(cart, foot, toShooter, t.scale, style, t.color);
  }
  return cart;
}

// A round board on a post, turning slowly about the vertical with bottles on it.
GameObject& BuildTurningBoard(GameObject& group, const PropDef& def, const glm::vec3& toShooter, Manger* director,
                              const RangeStyle& style) {
  Kit& kit = SharedKit();
  Scene& scene = *group.scene();
  GameObject& base = scene.CreateObject("BoardPost", &group.transform());
  base.transform().SetPosition(def.position);
  Part(base, "Post", kit.boardPost, kit.Plain(style.post, "board post"), {0.0f, 0.5f, 0.0f});
  AddBox(base, {0.12f, 1.0f, 0.12f}, {0.0f, 0.5f, 0.0f});
  GameObject& board = scene.CreateObject("TurningBoard", &base.transform());
  board.transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
  // It starts square to the shooter, every bottle in the open.
  board.transform().SetRotation(LookRotation(glm::vec3(toShooter.x, 0.0f, toShooter.z)));
  Part(board, "Top", kit.boardTop, kit.Wood(style.wood), {0.0f, 0.0f, 0.0f});
  auto& turn = board.AddComponent<Rotatr>();
  turn.y = true;
  turn.Rotation_Value = glm::quat(0.0f, 0.0f, def.speed, 0.0f);  // x, y, z are degrees per second
  for (const PropDef& t : def.targets) {
    if (t.kind == PropDef::Kind::Bottle) BuildBottle(board, t, t.offset - glm::vec3(0.0f, 1.0f, 0.0f) + glm::vec3(0.0f, 0.03f, 0.0f), director);
  }
  return base;
}

// A windmill with its sails on a rotor, facing the shooting ground; scenery.
GameObject& BuildWindmill(GameObject& group, const PropDef& def, const glm::vec3& toShooter) {
  Kit& kit = SharedKit();
  Scene& scene = *group.scene();
  GameObject& mill = scene.CreateObject("Windmill", &group.transform());
  mill.transform().SetPosition(def.position);
  mill.transform().SetRotation(LookRotation(glm::vec3(toShooter.x, 0.0f, toShooter.z)));
  Part(mill, "Tower", kit.tower, kit.plaster, {0.0f, 4.5f, 0.0f});
  GameObject& sails = scene.CreateObject("Rotor", &mill.transform());
  sails.transform().SetLocalPosition({0.0f, 8.5f, 1.2f});
  GameObject& hubPart = Part(sails, "Hub", kit.hub, kit.darkWood, glm::vec3(0.0f));
  hubPart.transform().SetLocalRotation(QuatFromEuler({90.0f, 0.0f, 0.0f}));
  for (int i = 0; i < 4; ++i) {
    GameObject& arm = scene.CreateObject("Arm", &sails.transform());
    arm.transform().SetLocalRotation(QuatFromEuler({0.0f, 0.0f, 90.0f * static_cast<float>(i)}));
    Part(arm, "Sail", kit.sail, kit.canvas, {0.0f, 2.0f, 0.3f});
  }
  auto& spin = sails.AddComponent<rotor>();
  // The level gives degrees per second; the rotor turns 700 per unit of power.
  spin.setPower(def.speed / 700.0f);
  return mill;
}

DressingColours ColoursOf(const EnvironmentDef& def) {
  DressingColours c;
  c.wood = def.style.wood;
  c.earth = def.style.earth;
  c.stone = def.style.stone;
  c.foliage = def.style.foliage;
  c.snowy = def.decor == "pine";
  if (c.snowy) c.canvas = {0.62f, 0.6f, 0.5f};
  return c;
}

bool SameColours(const DressingColours& a, const DressingColours& b) {
  return a.wood == b.wood && a.earth == b.earth && a.stone == b.stone && a.foliage == b.foliage && a.canvas == b.canvas &&
         a.snowy == b.snowy;
}

// One mesh per kind (and rock shape) and place, shared by every piece of it.
const std::shared_ptr<Mesh>& DressingMesh(DressingDef::Kind kind, int variant, const DressingColours& colours) {
  struct Entry {
    DressingDef::Kind kind;
    int variant;
    DressingColours colours;
    std::shared_ptr<Mesh> mesh;
  };
  static std::vector<Entry> cache;
  for (const Entry& e : cache) {
    if (e.kind == kind && e.variant == variant && SameColours(e.colours, colours)) return e.mesh;
  }
  std::shared_ptr<Mesh> mesh;
  switch (kind) {
    case DressingDef::Kind::Bench: mesh = MakeShootingBench(colours); break;
    case DressingDef::Kind::Sandbags: mesh = MakeSandbags(colours); break;
    case DressingDef::Kind::Berm: mesh = MakeBerm(colours); break;
    case DressingDef::Kind::Fence: mesh = MakeFence(colours); break;
    case DressingDef::Kind::Rock: mesh = MakeRock(colours, static_cast<std::uint32_t>(variant + 1)); break;
    case DressingDef::Kind::Cactus: mesh = MakeCactus(colours); break;
    case DressingDef::Kind::Pine: mesh = MakeDressingPine(colours); break;
    case DressingDef::Kind::Tree: mesh = MakeDressingTree(colours); break;
    case DressingDef::Kind::Log: mesh = MakeLog(colours); break;
    case DressingDef::Kind::Table: mesh = MakeTable(colours); break;
    case DressingDef::Kind::Crates: mesh = MakeCrateStack(colours); break;
    case DressingDef::Kind::Bollard: mesh = MakeBollard(colours); break;
    case DressingDef::Kind::Lamp: mesh = MakeLampPost(colours); break;
    case DressingDef::Kind::Hay: mesh = MakeHayBale(colours); break;
    case DressingDef::Kind::Tractor: mesh = MakeTractor(colours); break;
  }
  cache.push_back({kind, variant, colours, std::move(mesh)});
  return cache.back().mesh;
}

MeshRenderer& AddPiece(GameObject& o, const std::shared_ptr<Mesh>& mesh) {
  Kit& kit = SharedKit();
  auto& r = AddMeshRenderer(o, mesh, kit.dressing);
  if (mesh->SubMeshCount() > 1) r.materials.push_back(kit.glow);
  return r;
}

GameObject& Piece(GameObject& parent, const char* name, const std::shared_ptr<Mesh>& mesh, const glm::vec3& at,
                  float yaw, float scale = 1.0f) {
  GameObject& o = parent.scene()->CreateObject(name, &parent.transform());
  o.transform().SetPosition(at);
  o.transform().SetEulerAngles({0.0f, yaw, 0.0f});
  if (scale != 1.0f) o.transform().SetLocalScale(glm::vec3(scale));
  AddPiece(o, mesh);
  return o;
}

// The level's dressing under one object of its props group: scenery without
// colliders, so it changes no shot (the level maker keeps it out of every
// line of sight to a target).
void BuildDressing(GameObject& group, const LevelDef& level, const EnvironmentDef& place) {
  if (level.dressing.empty()) return;
  const DressingColours colours = ColoursOf(place);
  GameObject& root = group.scene()->CreateObject(kDressingObject, &group.transform());
  for (const DressingDef& d : level.dressing) {
    const int variant = d.kind == DressingDef::Kind::Rock
                            ? static_cast<int>(std::abs(std::lround(d.position.x * 3.0f + d.position.z * 7.0f))) % 3
                            : 0;
    Piece(root, DressingKindName(d.kind), DressingMesh(d.kind, variant, colours), d.position, d.yaw, d.scale);
  }
}

// The quay walls along every edge of the water that has land behind it: one
// wall for each straight run, standing a little out over the water so it
// hides the slope the ground falls down.
void BuildQuayWalls(GameObject& root, const EnvironmentDef& def, const DressingColours& colours) {
  // One metre of wall stretched along each run: one mesh, so the renderer
  // draws every wall of the place together.
  const std::shared_ptr<Mesh> wall = MakeQuayWall(colours, 1.0f);
  struct Side {
    glm::vec2 from, along, out;  // a corner of the basin, the edge's direction, away from the water
    float length;
  };
  std::vector<Side> sides;
  for (const glm::vec4& b : def.basins) {
    sides.push_back({{b.x, b.y}, {0.0f, 1.0f}, {-1.0f, 0.0f}, b.w - b.y});
    sides.push_back({{b.z, b.y}, {0.0f, 1.0f}, {1.0f, 0.0f}, b.w - b.y});
    sides.push_back({{b.x, b.y}, {1.0f, 0.0f}, {0.0f, -1.0f}, b.z - b.x});
    sides.push_back({{b.x, b.w}, {1.0f, 0.0f}, {0.0f, 1.0f}, b.z - b.x});
  }
  sides.push_back({{-260.0f, def.quayZ}, {1.0f, 0.0f}, {0.0f, -1.0f}, 520.0f});
  constexpr float kStep = 2.5f;
  for (const Side& side : sides) {
    // Runs of the edge whose land side is dry and whose water side is wet.
    float runStart = -1.0f;
    const int steps = static_cast<int>(side.length / kStep + 0.5f);
    for (int i = 0; i <= steps; ++i) {
      const float t = (static_cast<float>(i) + 0.5f) * kStep;
      const glm::vec2 p = side.from + side.along * t;
      const bool edge = i < steps && t < side.length && WaterDistance(def, p.x + side.out.x * 1.5f, p.y + side.out.y * 1.5f) > 1.0f &&
                        WaterDistance(def, p.x - side.out.x * 3.0f, p.y - side.out.y * 3.0f) == 0.0f;
      if (edge && runStart < 0.0f) runStart = t - 0.5f * kStep;
      if (edge || runStart < 0.0f) continue;
      const float runEnd = t - 0.5f * kStep;
      const glm::vec2 mid = side.from + side.along * (0.5f * (runStart + runEnd)) - side.out * 0.4f;
      // The wall's face looks along its +Z: out over the water.
      const float yaw = glm::degrees(std::atan2(-side.out.x, -side.out.y));
      Piece(root, "QuayWall", wall, {mid.x, 0.0f, mid.y}, yaw).transform().SetLocalScale({runEnd - runStart + 0.4f, 1.0f, 1.0f});
      runStart = -1.0f;
    }
  }
}

// The harbour: the range runs out on a broad quay between two basins, with
// the sea beyond. Sheds, cranes and lamps stand on the far quays, piers reach
// into the basins with boats moored along them, crate stacks stand about the
// quays; nothing of it in a level's lines of fire (they keep to the range's
// quay, and the level's own dressing lines its edges).
template <typename Pick, typename Ground>
void BuildHarbour(GameObject& root, const EnvironmentDef& def, const DressingColours& colours, std::mt19937& rng, Pick& pick,
                  Ground& ground) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Scene& scene = *root.scene();
  BuildQuayWalls(root, def, colours);
  // Picked places keep off the water already.
  for (int i = 0; i < 30; ++i) {
    GameObject& s = scene.CreateObject("CrateStack", &root.transform());
    s.transform().SetPosition(pick());
    s.transform().SetEulerAngles({0.0f, 90.0f * u(rng), 0.0f});
    // Stacks of different sizes, so the quay does not repeat one stack.
    s.transform().SetLocalScale(glm::vec3(0.8f + 0.6f * u(rng), 0.7f + 0.8f * u(rng), 0.8f + 0.6f * u(rng)));
    AddPiece(s, DressingMesh(DressingDef::Kind::Crates, 0, colours));
  }
  // The far quays beyond the basins, and the sea's quay at the end of the range.
  float farQuay = 157.5f;
  for (const glm::vec4& b : def.basins) farQuay = std::max({farQuay, std::abs(b.x), std::abs(b.z)});
  const float quay = def.quayZ;
  const auto& lamp = DressingMesh(DressingDef::Kind::Lamp, 0, colours);
  const auto& bollard = DressingMesh(DressingDef::Kind::Bollard, 0, colours);
  // Each large piece made once and shared, so its copies draw together.
  const std::shared_ptr<Mesh> shed = MakeWarehouse(colours);
  const std::shared_ptr<Mesh> crane = MakeCrane(colours);
  constexpr float kPierLength = 30.0f;
  const std::shared_ptr<Mesh> pier = MakePier(colours, kPierLength);
  const std::shared_ptr<Mesh> containers[] = {MakeContainerStack(colours, 1u), MakeContainerStack(colours, 2u),
                                              MakeContainerStack(colours, 3u)};
  const std::shared_ptr<Mesh> boats[] = {MakeBoat(colours, {0.7f, 0.2f, 0.16f}), MakeBoat(colours, {0.2f, 0.35f, 0.55f}),
                                         MakeBoat(colours, {0.18f, 0.42f, 0.36f}), MakeBoat(colours, {0.85f, 0.82f, 0.74f})};
  int boat = 0;
  for (float side : {-1.0f, 1.0f}) {
    // Their lit windows and doors look across the basin at the range.
    for (float z : {10.0f, 75.0f, 150.0f}) Piece(root, "Warehouse", shed, ground(side * (farQuay + 14.0f), z), side * 90.0f);
    for (float z : {45.0f, 115.0f, 180.0f}) {
      Piece(root, "Crane", crane, ground(side * (farQuay + 5.0f), z + 10.0f * u(rng)), -side * 90.0f);
    }
    // Containers stacked between the sheds and the cranes.
    for (int i = 0; i < 4; ++i) {
      const float z = std::array<float, 4>{32.0f, 100.0f, 125.0f, 190.0f}[static_cast<std::size_t>(i)];
      Piece(root, "ContainerStack", containers[(i + (side > 0.0f ? 1 : 0)) % 3], ground(side * (farQuay + 12.0f), z),
            side > 0.0f ? 180.0f : 0.0f);
    }
    for (int i = 0; i < 10; ++i) {
      Piece(root, "Lamp", lamp, {side * (farQuay + 2.5f), 0.0f, -30.0f + 24.0f * static_cast<float>(i)}, side > 0 ? 180.0f : 0.0f);
    }
    for (int i = 0; i < 14; ++i) {
      Piece(root, "Bollard", bollard, {side * (farQuay + 1.0f), 0.0f, -36.0f + 17.0f * static_cast<float>(i)}, 0.0f);
    }
    // Piers out from the far quay, a boat moored along each; more boats lie
    // out in the basin.
    for (int i = 0; i < 3; ++i) {
      const float z = -20.0f + 70.0f * static_cast<float>(i) + 20.0f * u(rng);
      const float length = 28.0f + 12.0f * u(rng);
      Piece(root, "Pier", pier, {side * (farQuay + 0.5f), 0.0f, z}, -side * 90.0f)
          .transform()
          .SetLocalScale({1.0f, 1.0f, length / kPierLength});
      Piece(root, "Boat", boats[boat++ % 4], {side * (farQuay - 0.55f * length), def.waterLevel, z + 5.0f},
            -side * 90.0f + 10.0f * u(rng));
    }
    for (int i = 0; i < 2; ++i) {
      Piece(root, "Boat", boats[boat++ % 4], {side * (farQuay - 45.0f - 15.0f * u(rng)), def.waterLevel, 130.0f + 50.0f * static_cast<float>(i)},
            360.0f * u(rng));
    }
  }
  // The sea's quay across the end of the range: cranes and lamps on the
  // part between the basins, boats out on the sea.
  for (float x : {-20.0f, 30.0f}) Piece(root, "Crane", crane, {x, 0.0f, quay - 6.0f}, 0.0f);
  Piece(root, "ContainerStack", containers[0], {6.0f, 0.0f, quay - 7.0f}, 90.0f);
  for (int i = 0; i < 6; ++i) Piece(root, "Lamp", lamp, {-36.0f + 16.0f * static_cast<float>(i), 0.0f, quay - 2.5f}, -90.0f);
  for (int i = 0; i < 4; ++i) {
    Piece(root, "Boat", boats[i % 2], {-120.0f + 80.0f * static_cast<float>(i) + 20.0f * u(rng), def.waterLevel, quay + 25.0f + 25.0f * u(rng)},
          -30.0f + 60.0f * u(rng));
  }
}

// The environment's own scenery, far beside and behind every level's range:
// what makes it a place (canyon walls, woods, a cabin, the quay, a farmyard).
void BuildDecor(GameObject& root, const EnvironmentDef& def, int index) {
  std::mt19937 rng(static_cast<std::uint32_t>(def.hillSeed * 977 + index));
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Scene& scene = *root.scene();
  const DressingColours colours = ColoursOf(def);
  // On a slope a piece stands at the lowest ground under its foot: its uphill
  // side sinks in a little rather than its downhill side hanging in the air.
  auto ground = [&](float x, float z) {
    float y = GroundHeight(def, x, z);
    for (const glm::vec2 d : {glm::vec2(2.0f, 0.0f), glm::vec2(-2.0f, 0.0f), glm::vec2(0.0f, 2.0f), glm::vec2(0.0f, -2.0f)}) {
      y = std::min(y, GroundHeight(def, x + d.x, z + d.y));
    }
    return glm::vec3(x, y, z);
  };
  auto pick = [&] {
    // Beside and behind the shooting ground, never where a level's targets,
    // people or lines of fire can be (they keep within 80 m of the middle
    // line and 190 m ahead), nor in the sea.
    for (;;) {
      float x = -260.0f + 520.0f * u(rng);
      float z = -120.0f + 420.0f * u(rng);
      if (std::abs(x) < kDecorClearX && z > -30.0f && z < kDecorClearZ) continue;
      if (def.water && WaterDistance(def, x, z) < 6.0f) continue;
      return ground(x, z);
    }
  };
  auto scatter = [&](const char* name, const std::shared_ptr<Mesh>& mesh, int count, float minScale, float maxScale) {
    for (int i = 0; i < count; ++i) {
      Piece(root, name, mesh, pick(), 360.0f * u(rng), minScale + (maxScale - minScale) * u(rng));
    }
  };
  if (def.decor == "tree" || def.decor == "pine") {
    std::shared_ptr<Material> trunk = MakeMaterial({0.4f, 0.28f, 0.18f, 1.0f});
    auto leaves = MakeMaterial(def.decor == "pine" ? glm::vec4(0.16f, 0.32f, 0.2f, 1.0f) : glm::vec4(0.24f, 0.45f, 0.2f, 1.0f));
    std::vector<std::shared_ptr<Mesh>> shapes;
    for (std::uint32_t s = 1; s <= 4; ++s) {
      shapes.push_back(MakeTree(6.0f + 2.0f * static_cast<float>(s), def.decor == "pine" ? TreeKind::Pine : TreeKind::Round, s));
    }
    for (int i = 0; i < 50; ++i) {
      GameObject& t = scene.CreateObject("Tree", &root.transform());
      t.transform().SetPosition(pick());
      t.transform().SetEulerAngles({0.0f, 360.0f * u(rng), 0.0f});
      AddMeshRenderer(t, shapes[static_cast<std::size_t>(i) % shapes.size()], trunk).materials.push_back(leaves);
    }
    // Woods of the place's own pines (snowy in the snow) nearer the range.
    scatter("Pine", DressingMesh(DressingDef::Kind::Pine, 0, colours), 40, 1.2f, 2.2f);
    if (def.decor == "pine") {
      Piece(root, "Cabin", MakeCabin(colours), ground(-110.0f, 150.0f), 160.0f);
      Piece(root, "Cabin", MakeCabin(colours), ground(125.0f, 95.0f), -120.0f, 0.9f);
      scatter("Rock", DressingMesh(DressingDef::Kind::Rock, 1, colours), 14, 1.5f, 3.5f);
    } else {
      scatter("Log", DressingMesh(DressingDef::Kind::Log, 0, colours), 12, 1.0f, 1.6f);
      scatter("Rock", DressingMesh(DressingDef::Kind::Rock, 2, colours), 10, 1.0f, 2.5f);
    }
  } else if (def.decor == "cactus") {
    scatter("Cactus", DressingMesh(DressingDef::Kind::Cactus, 0, colours), 40, 0.8f, 1.6f);
    for (int v = 0; v < 3; ++v) scatter("Rock", DressingMesh(DressingDef::Kind::Rock, v, colours), 12, 1.5f, 4.0f);
    // The canyon: a wall of layered rock across the far end and down both sides.
    for (int i = 0; i < 5; ++i) {
      const float x = -240.0f + 120.0f * static_cast<float>(i);
      Piece(root, "CanyonWall", MakeCanyonWall(colours, 130.0f, static_cast<std::uint32_t>(i + 1)), {x, 0.0f, 300.0f + 25.0f * u(rng)},
            -8.0f + 16.0f * u(rng));
    }
    for (float side : {-1.0f, 1.0f}) {
      for (int i = 0; i < 3; ++i) {
        const float z = 40.0f + 100.0f * static_cast<float>(i);
        Piece(root, "CanyonWall", MakeCanyonWall(colours, 110.0f, static_cast<std::uint32_t>(10 + i + (side > 0 ? 5 : 0))),
              {side * (235.0f + 20.0f * u(rng)), 0.0f, z}, 90.0f + side * 6.0f * u(rng), 0.9f);
      }
    }
  } else if (def.decor == "farm") {
    Piece(root, "Barn", MakeBarn(colours), ground(-120.0f, 120.0f), 60.0f);
    Piece(root, "Silo", MakeSilo(colours), ground(-106.0f, 140.0f), 0.0f);
    Piece(root, "Silo", MakeSilo(colours), ground(-100.0f, 150.0f), 0.0f, 0.85f);
    Piece(root, "Barn", MakeBarn(colours), ground(140.0f, 230.0f), -150.0f, 0.9f);
    Piece(root, "Tractor", DressingMesh(DressingDef::Kind::Tractor, 0, colours), ground(-104.0f, 104.0f), 130.0f);
    scatter("Tree", DressingMesh(DressingDef::Kind::Tree, 0, colours), 45, 1.1f, 2.0f);
    scatter("HayBale", DressingMesh(DressingDef::Kind::Hay, 0, colours), 30, 1.0f, 1.3f);
    // Fence lines along both sides of the fields.
    const auto& fence = DressingMesh(DressingDef::Kind::Fence, 0, colours);
    for (float side : {-1.0f, 1.0f}) {
      for (float z = -20.0f; z < 240.0f; z += 3.0f) Piece(root, "Fence", fence, ground(side * (kDecorClearX + 2.0f), z), 90.0f);
    }
  } else {
    BuildHarbour(root, def, colours, rng, pick, ground);
  }
}

}  // namespace

float GroundHeight(const EnvironmentDef& def, float x, float z) {
  float d = std::sqrt(x * x + (z - 60.0f) * (z - 60.0f));
  float rise = std::clamp((d - kFlatGroundRadius) / 120.0f, 0.0f, 1.0f);
  float h = 0.0f;
  if (rise > 0.0f) {
    rise = rise * rise * (3.0f - 2.0f * rise);
    float n = Noise(x * def.hillScale, z * def.hillScale, def.hillSeed) * 0.7f +
              Noise(x * def.hillScale * 2.7f, z * def.hillScale * 2.7f, def.hillSeed + 1) * 0.3f;
    h = def.hillHeight * rise * (0.35f + n);
  }
  if (!def.water) return h;
  // Beyond the quay the ground falls to the sea bed, the bay reaching round
  // between the hills on both sides.
  float sea = std::clamp((z - def.quayZ) / 4.0f, 0.0f, 1.0f) * (1.0f - std::clamp((std::abs(x) - 260.0f) / 80.0f, 0.0f, 1.0f));
  // In a basin it falls over one cell of the terrain's grid from the edge,
  // so the quay wall on the edge hides the slope.
  for (const glm::vec4& b : def.basins) {
    const float inside = std::min(std::min(x - b.x, b.z - x), std::min(z - b.y, b.w - z));
    sea = std::max(sea, std::clamp(inside / kBasinSlope, 0.0f, 1.0f));
  }
  return glm::mix(h, def.waterLevel - 3.0f, sea);
}

float WaterDistance(const EnvironmentDef& def, float x, float z) {
  if (!def.water) return kNoWater;
  float d = std::max(0.0f, def.quayZ - z);
  for (const glm::vec4& b : def.basins) {
    const float dx = std::max(std::max(b.x - x, x - b.z), 0.0f);
    const float dz = std::max(std::max(b.y - z, z - b.w), 0.0f);
    d = std::min(d, std::sqrt(dx * dx + dz * dz));
  }
  return d;
}

namespace {

// The ground's height on a terrain grid of `resolution` cells across `size`
// metres, worked out once for each grid point and one ring beyond: the
// terrain asks for every point five times (its own height, then its four
// neighbours' for its normal). A point off the grid is worked out as asked.
// The terrain asks in its own frame, whose middle stands at `centre` (world
// x, z): the heights are the world's there, so the basins and the sea fall
// where their walls and the water stand.
std::function<float(float, float)> GridHeights(const EnvironmentDef& def, glm::vec2 size, int resolution,
                                               glm::vec2 centre) {
  const glm::vec2 step = size / static_cast<float>(resolution);
  const int n = resolution + 3;  // grid points -1 .. resolution + 1 on each axis
  auto heights = std::make_shared<std::vector<float>>(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int zi = -1; zi <= resolution + 1; ++zi) {
    for (int xi = -1; xi <= resolution + 1; ++xi) {
      const float x = -size.x * 0.5f + step.x * static_cast<float>(xi);
      const float z = -size.y * 0.5f + step.y * static_cast<float>(zi);
      (*heights)[static_cast<std::size_t>((zi + 1) * n + xi + 1)] = GroundHeight(def, x + centre.x, z + centre.y);
    }
  }
  return [def, heights, size, step, n, centre](float x, float z) {
    const float fx = (x + size.x * 0.5f) / step.x + 1.0f;
    const float fz = (z + size.y * 0.5f) / step.y + 1.0f;
    const float rx = std::round(fx);
    const float rz = std::round(fz);
    const bool onGrid = std::abs(fx - rx) < 1e-3f && std::abs(fz - rz) < 1e-3f && rx >= 0.0f && rz >= 0.0f &&
                        rx < static_cast<float>(n) && rz < static_cast<float>(n);
    if (!onGrid) return GroundHeight(def, x + centre.x, z + centre.y);
    return (*heights)[static_cast<std::size_t>(static_cast<int>(rz) * n + static_cast<int>(rx))];
  };
}

}  // namespace

GameObject& BuildEnvironment(Scene& scene, const EnvironmentDef& def, int index) {
  GameObject& root = scene.CreateObject("Environment_" + def.name);
  root.SetActive(false);
  auto& env = root.AddComponent<RenderEnvironment>();
  env.look.ambient = def.ambient;
  env.look.fog = true;
  env.look.fogColor = def.fogColor;
  env.look.fogStart = def.fogStart;
  env.look.fogEnd = def.fogEnd;
  env.look.skyTop = def.skyTop;
  env.look.skyHorizon = def.skyHorizon;
  env.look.ground = def.ground;
  env.look.cloudCover = def.cloudCover;
  env.look.cloudColor = def.cloudColor;
  env.look.groundAlt = def.groundAlt;
  env.look.groundVariation = def.groundVariation;
  env.look.water = def.water;
  env.look.waterLevel = def.waterLevel;
  env.look.waterColor = def.waterColor;
  // The walls round the water: the sea's along the quay first (its
  // rectangle runs on far past the bay's hills), then the basins'.
  if (def.water) {
    env.look.waterWalls.push_back({-2000.0f, def.quayZ, 2000.0f, 3000.0f});
    env.look.waterWalls.insert(env.look.waterWalls.end(), def.basins.begin(), def.basins.end());
  }
  // The sun's shadows fall on this environment's ground.
  env.look.groundHeight = [def](float x, float z) { return GroundHeight(def, x, z); };

  GameObject& sun = scene.CreateObject("Sun", &root.transform());
  sun.transform().SetRotation(LookRotation(def.sunDirection));
  auto& light = sun.AddComponent<Light>();
  light.color = def.sunColor;
  light.intensity = def.sunIntensity;

  TerrainDef terrain;
  terrain.size = {900.0f, 900.0f};
  terrain.resolution = 120;
  terrain.uvTiles = 90.0f;
  constexpr glm::vec2 kTerrainCentre{0.0f, 60.0f};
  terrain.height = GridHeights(def, terrain.size, terrain.resolution, kTerrainCentre);
  glm::vec3 ground = def.ground;
  terrain.tint = [ground](float height, float upness) {
    float rock = std::clamp((0.9f - upness) * 4.0f, 0.0f, 1.0f);
    glm::vec3 c = glm::mix(ground * (0.92f + 0.02f * height), glm::vec3(0.45f, 0.42f, 0.4f), rock);
    return glm::vec4(c, 1.0f);
  };
  GameObject& land = scene.CreateObject("Ground", &root.transform());
  land.transform().SetPosition({kTerrainCentre.x, 0.0f, kTerrainCentre.y});
  AddMeshRenderer(land, MakeTerrain(terrain),
                  MakeTexturedMaterial(MakeNoiseTexture(128, glm::vec4(1.0f), 0.18f, static_cast<std::uint32_t>(index + 1)),
                                       glm::vec4(1.0f), glm::vec2(1.0f)));
  // The walkable, shootable ground is one flat slab; the hills are scenery.
  AddBox(land, {2.0f * kFlatGroundRadius, 1.0f, 2.0f * kFlatGroundRadius}, {0.0f, -0.5f, 0.0f});

  BuildDecor(root, def, index);
  return root;
}

GameObject& BuildPropsGroup(Scene& scene, const LevelDef& level, int index, Manger* director) {
  GameObject& group = scene.CreateObject("Props_" + std::to_string(index + 1));
  group.SetActive(false);
  // The range is built in its environment's style.
  static const EnvironmentDef kNoEnvironment;
  const EnvironmentDef* place = &kNoEnvironment;
  if (LevelCatalog::HasCurrent()) {
    const auto& envs = LevelCatalog::Current().environments;
    const int e = level.record.Envirment;
    if (e >= 0 && static_cast<std::size_t>(e) < envs.size()) place = &envs[static_cast<std::size_t>(e)];
  }
  for (const PropDef& p : level.props) {
    glm::vec3 toShooter = level.shootingPosition - p.position;
    switch (p.kind) {
      case PropDef::Kind::Bottle: {
        glm::vec3 foot(p.position.x, 0.0f, p.position.z);
        BuildStand(group, foot, place->style);
        BuildBackdrop(group, foot + glm::vec3(0.0f, kStandHeight, 0.0f), toShooter, p.scale, place->style, p.color);
        GameObject& b = BuildBottle(group, p, glm::vec3(0.0f), director);
        b.transform().SetPosition(foot + glm::vec3(0.0f, kStandHeight, 0.0f));
        break;
      }
      case PropDef::Kind::Crate:
        BuildCrate(group, p, director);
        break;
      case PropDef::Kind::Plate:
        BuildPlate(group, p, toShooter, director, place->style);
        break;
      case PropDef::Kind::Shelf:
        BuildShelf(group, p, toShooter, director, place->style);
        break;
      case PropDef::Kind::Cart:
        BuildCart(group, p, toShooter, director, place->style);
        break;
      case PropDef::Kind::TurningBoard:
        BuildTurningBoard(group, p, toShooter, director, place->style);
        break;
      case PropDef::Kind::Windmill:
        BuildWindmill(group, p, toShooter);
        break;
    }
  }
  BuildDressing(group, level, *place);
  // The level's people stand under its props group, so they come and go with
  // their level; a group that breaks the rules is logged and left out.
  for (const NpcGroupDef& npcs : level.npcGroups) {
    BuildNpcGroup(scene, npcs, level.shootingPosition, director, &group.transform());
  }
  return group;
}

GameObject& BuildShootingMarker(Scene& scene, const LevelDef& level, int index) {
  GameObject& marker = scene.CreateObject("P_Position_" + std::to_string(index + 1));
  marker.transform().SetPosition(level.shootingPosition);
  marker.transform().SetEulerAngles({level.pitch, level.yaw, 0.0f});
  return marker;
}

void ApplyLevelLook(GameObject& environment, const EnvironmentDef& def, const LevelDef& level) {
  auto* env = environment.GetComponent<RenderEnvironment>();
  if (!env) return;
  EnvironmentLook& look = env->look;
  Light* sun = nullptr;
  // The environment is usually still switched off when its level is built.
  for (Light* l : environment.GetComponentsInChildren<Light>(true)) sun = l;
  const bool dusk = level.timeOfDay == TimeOfDay::Dusk;
  look.dusk = dusk ? 1.0f : 0.0f;
  look.skyTop = dusk ? def.dusk.skyTop : def.skyTop;
  look.skyHorizon = dusk ? def.dusk.skyHorizon : def.skyHorizon;
  look.fogColor = dusk ? def.dusk.fogColor : def.fogColor;
  look.ambient = dusk ? def.dusk.ambient : def.ambient;
  // Clouds catch the low sun's colour at dusk.
  look.cloudColor = dusk ? glm::mix(def.cloudColor, def.dusk.sunColor, 0.45f) : def.cloudColor;
  if (sun) {
    sun->transform().SetRotation(LookRotation(dusk ? def.dusk.sunDirection : def.sunDirection));
    sun->color = dusk ? def.dusk.sunColor : def.sunColor;
    sun->intensity = dusk ? def.dusk.sunIntensity : def.sunIntensity;
  }
  switch (level.weather.kind) {
    case LevelWeather::Kind::None: look.weather = EnvironmentLook::Weather::None; break;
    case LevelWeather::Kind::Snow: look.weather = EnvironmentLook::Weather::Snow; break;
    case LevelWeather::Kind::Rain: look.weather = EnvironmentLook::Weather::Rain; break;
    case LevelWeather::Kind::Dust: look.weather = EnvironmentLook::Weather::Dust; break;
  }
  look.weatherDensity = level.weather.density;
}

bool BuildLevel(Scene& scene, Manger& director, int index) {
  const LevelCatalog& catalog = LevelCatalog::Current();
  if (index < 0 || static_cast<std::size_t>(index) >= catalog.levels.size()) return false;
  const auto slot = static_cast<std::size_t>(index);
  MK_ASSERT(director.L_Props.size() == catalog.levels.size() && director.P_Position.size() == catalog.levels.size() &&
                director.Enviroment.size() == catalog.environments.size(),
            "the director needs one slot per level and per environment: build the scene with BuildMainScene");
  const LevelDef& level = catalog.levels[slot];
  if (!director.P_Position[slot]) director.P_Position[slot] = BuildShootingMarker(scene, level, index);
  if (!director.L_Props[slot]) director.L_Props[slot] = BuildPropsGroup(scene, level, index, &director);
  const int environment = level.record.Envirment;
  if (environment >= 0 && static_cast<std::size_t>(environment) < catalog.environments.size()) {
    auto& env = director.Enviroment[static_cast<std::size_t>(environment)];
    const EnvironmentDef& def = catalog.environments[static_cast<std::size_t>(environment)];
    if (!env) env = BuildEnvironment(scene, def, environment);
    // The environment is shared by its levels: each build sets its own time and weather.
    ApplyLevelLook(*env, def, level);
  }
  return true;
}

}  // namespace marksman
