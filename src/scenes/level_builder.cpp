#include "scenes/level_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "level_play/manger.h"
#include "platform/core/assert.h"
#include "platform/physics/physics_world.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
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
  std::shared_ptr<Material> plateFace = [] {
    auto m = MakeMaterial({0.92f, 0.9f, 0.86f, 1.0f}, "plate");
    m->highlight = 0.3f;
    return m;
  }();
  std::shared_ptr<Material> bottleCap = MakeMaterial(glm::vec4(1.0f), "bottle cap");

  std::shared_ptr<Material> Glass(const glm::vec3& color) {
    for (auto& [c, m] : glass) {
      if (c == color) return m;
    }
    auto m = MakeGlassMaterial(Rgba(color, 0.55f));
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

// A small table that a bottle stands on; shots that miss low stop in it.
void BuildStand(GameObject& group, const glm::vec3& foot) {
  Kit& kit = SharedKit();
  GameObject& stand = group.scene()->CreateObject("Stand", &group.transform());
  stand.transform().SetPosition(foot);
  Part(stand, "Top", kit.standTop, kit.wood, {0.0f, kStandHeight - 0.03f, 0.0f});
  for (float x : {-0.4f, 0.4f}) {
    for (float z : {-0.25f, 0.25f}) Part(stand, "Leg", kit.standLeg, kit.darkWood, {x, (kStandHeight - 0.06f) * 0.5f, z});
  }
  AddBox(stand, {0.9f, kStandHeight, 0.6f}, {0.0f, kStandHeight * 0.5f, 0.0f});
}

// A pale board with a dark frame standing behind a bottle on its stand, so the
// glass reads against it whatever lies beyond (sand, snow, a dusk sky). It has
// no collider: a shot that misses the bottle flies on as before.
void BuildBackdrop(GameObject& group, const glm::vec3& top, const glm::vec3& toShooter, float scale) {
  Kit& kit = SharedKit();
  static const std::shared_ptr<Mesh> frame = MakeBox({0.62f, 0.62f, 0.02f});
  static const std::shared_ptr<Mesh> face = MakeBox({0.54f, 0.54f, 0.02f});
  GameObject& board = group.scene()->CreateObject("Backdrop", &group.transform());
  const glm::vec3 facing = glm::normalize(glm::vec3(toShooter.x, 0.0f, toShooter.z) + glm::vec3(0.0f, 0.0f, 1e-4f));
  board.transform().SetPosition(top - facing * (0.22f * scale));
  board.transform().SetRotation(LookRotation(facing));
  board.transform().SetLocalScale(glm::vec3(scale));
  Part(board, "Frame", frame, kit.darkWood, {0.0f, 0.31f, 0.0f});
  Part(board, "Face", face, kit.plaster, {0.0f, 0.31f, 0.012f});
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
GameObject& BuildPlate(GameObject& group, const PropDef& def, const glm::vec3& toShooter, Manger* director) {
  Kit& kit = SharedKit();
  GameObject& post = group.scene()->CreateObject("PlatePost", &group.transform());
  post.transform().SetPosition(def.position);
  post.transform().SetRotation(LookRotation(glm::vec3(toShooter.x, 0.0f, toShooter.z)));
  Part(post, "Post", kit.plateStand, kit.darkWood, {0.0f, kPostHeight * 0.5f, 0.0f});
  AddBox(post, {0.1f, kPostHeight, 0.1f}, {0.0f, kPostHeight * 0.5f, 0.0f});
  GameObject& plate = group.scene()->CreateObject("Plate", &post.transform());
  plate.transform().SetLocalPosition({0.0f, kPostHeight, 0.0f});
  plate.transform().SetLocalScale(glm::vec3(def.scale));
  // The disc stands on the plate's origin, its face towards the shooter.
  GameObject& disc = Part(plate, "Disc", kit.plate, kit.plateFace, {0.0f, kPlateSize.y * 0.5f, 0.0f});
  disc.transform().SetLocalRotation(QuatFromEuler({90.0f, 0.0f, 0.0f}));
  AddPlateTarget(plate, def.points, director);
  return post;
}

// A beam on two posts with a shelf of bottles that gives way when one is hit.
GameObject& BuildShelf(GameObject& group, const PropDef& def, const glm::vec3& toShooter, Manger* director) {
  Kit& kit = SharedKit();
  GameObject& frame = group.scene()->CreateObject("ShelfFrame", &group.transform());
  frame.transform().SetPosition(def.position);
  frame.transform().SetRotation(LookRotation(glm::vec3(toShooter.x, 0.0f, toShooter.z)));
  for (float x : {-1.15f, 1.15f}) {
    GameObject& p = Part(frame, "Post", kit.post, kit.darkWood, {x, 1.3f, 0.0f});
    AddBox(p, {0.12f, 2.6f, 0.12f}, {0.0f, 0.0f, 0.0f});
  }
  GameObject& shelf = frame.scene()->CreateObject("Shelf", &frame.transform());
  shelf.transform().SetLocalPosition({0.0f, 2.2f, 0.0f});
  Part(shelf, "Board", kit.board, kit.wood, {0.0f, 0.0f, 0.0f});
  AddBox(shelf, {2.0f, 0.08f, 0.45f}, {0.0f, 0.0f, 0.0f});
  for (const PropDef& t : def.targets) {
    glm::vec3 at = t.offset - glm::vec3(0.0f, 2.2f, 0.0f) + glm::vec3(0.0f, 0.04f, 0.0f);
    if (t.kind == PropDef::Kind::Bottle) BuildBottle(shelf, t, at, director);
  }
  AddCarrier(shelf);
  return frame;
}

// A cart carrying bottles that shuttles between the track's two ends (P1 and
// P2 markers on the ground). The cart's Z runs along the track so the bottles
// stand side by side across the line of fire; they are its children and ride along.
GameObject& BuildCart(GameObject& group, const PropDef& def, Manger* director) {
  Kit& kit = SharedKit();
  Scene& scene = *group.scene();
  GameObject& p1 = scene.CreateObject("P1", &group.transform());
  p1.transform().SetPosition(def.position);
  AddMeshRenderer(p1, kit.marker, kit.darkWood);
  GameObject& p2 = scene.CreateObject("P2", &group.transform());
  p2.transform().SetPosition(def.endPosition);
  AddMeshRenderer(p2, kit.marker, kit.darkWood);

  GameObject& cart = scene.CreateObject("Cart", &group.transform());
  cart.transform().SetPosition(def.position);
  glm::vec3 along = def.endPosition - def.position;
  cart.transform().SetRotation(LookRotation(glm::vec3(along.x, 0.0f, along.z)));
  Part(cart, "Bed", kit.cartBed, kit.wood, {0.0f, kCartBedY, 0.0f});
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
    if (t.kind == PropDef::Kind::Bottle) BuildBottle(cart, t, t.offset, director);
  }
  return cart;
}

// A round board on a post, turning slowly about the vertical with bottles on it.
GameObject& BuildTurningBoard(GameObject& group, const PropDef& def, const glm::vec3& toShooter, Manger* director) {
  Kit& kit = SharedKit();
  Scene& scene = *group.scene();
  GameObject& base = scene.CreateObject("BoardPost", &group.transform());
  base.transform().SetPosition(def.position);
  Part(base, "Post", kit.boardPost, kit.darkWood, {0.0f, 0.5f, 0.0f});
  AddBox(base, {0.12f, 1.0f, 0.12f}, {0.0f, 0.5f, 0.0f});
  GameObject& board = scene.CreateObject("TurningBoard", &base.transform());
  board.transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
  // It starts square to the shooter, every bottle in the open.
  board.transform().SetRotation(LookRotation(glm::vec3(toShooter.x, 0.0f, toShooter.z)));
  Part(board, "Top", kit.boardTop, kit.wood, {0.0f, 0.0f, 0.0f});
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

void BuildDecor(GameObject& root, const EnvironmentDef& def, int index) {
  std::mt19937 rng(static_cast<std::uint32_t>(def.hillSeed * 977 + index));
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  auto pick = [&] {
    // Beside and behind the shooting ground, never across the line of fire.
    for (;;) {
      float x = -260.0f + 520.0f * u(rng);
      float z = -120.0f + 420.0f * u(rng);
      if (std::abs(x) < 70.0f && z > -20.0f && z < 200.0f) continue;
      return glm::vec3(x, GroundHeight(def, x, z), z);
    }
  };
  std::shared_ptr<Material> trunk = MakeMaterial({0.4f, 0.28f, 0.18f, 1.0f});
  if (def.decor == "tree" || def.decor == "pine") {
    auto leaves = MakeMaterial(def.decor == "pine" ? glm::vec4(0.16f, 0.32f, 0.2f, 1.0f) : glm::vec4(0.24f, 0.45f, 0.2f, 1.0f));
    std::vector<std::shared_ptr<Mesh>> shapes;
    for (std::uint32_t s = 1; s <= 4; ++s) {
      shapes.push_back(MakeTree(6.0f + 2.0f * static_cast<float>(s), def.decor == "pine" ? TreeKind::Pine : TreeKind::Round, s));
    }
    for (int i = 0; i < 70; ++i) {
      GameObject& t = root.scene()->CreateObject("Tree", &root.transform());
      t.transform().SetPosition(pick());
      t.transform().SetEulerAngles({0.0f, 360.0f * u(rng), 0.0f});
      AddMeshRenderer(t, shapes[static_cast<std::size_t>(i) % shapes.size()], trunk).materials.push_back(leaves);
    }
  } else if (def.decor == "cactus") {
    auto green = MakeMaterial({0.3f, 0.5f, 0.25f, 1.0f});
    auto stem = MakeCapsule(0.35f, 4.0f, 12);
    auto arm = MakeCapsule(0.22f, 1.6f, 10);
    auto rock = MakeSphere(1.0f, 6, 8);
    auto stone = MakeMaterial({0.55f, 0.45f, 0.35f, 1.0f});
    for (int i = 0; i < 45; ++i) {
      GameObject& c = root.scene()->CreateObject("Cactus", &root.transform());
      c.transform().SetPosition(pick());
      Part(c, "Stem", stem, green, {0.0f, 2.0f, 0.0f});
      Part(c, "Arm", arm, green, {0.5f, 2.4f, 0.0f});
      GameObject& r = root.scene()->CreateObject("Rock", &root.transform());
      r.transform().SetPosition(pick());
      r.transform().SetLocalScale({1.0f + 2.0f * u(rng), 0.6f + u(rng), 1.0f + 2.0f * u(rng)});
      AddMeshRenderer(r, rock, stone);
    }
  } else {
    // The harbour: crate stacks on the quay and the sea behind it.
    Kit& kit = SharedKit();
    for (int i = 0; i < 40; ++i) {
      GameObject& s = root.scene()->CreateObject("CrateStack", &root.transform());
      s.transform().SetPosition(pick());
      s.transform().SetEulerAngles({0.0f, 90.0f * u(rng), 0.0f});
      int high = 1 + static_cast<int>(3 * u(rng));
      for (int h = 0; h < high; ++h) {
        GameObject& c = Part(s, "Crate", kit.crate, kit.wood, {0.0f, static_cast<float>(h), 0.0f});
        c.transform().SetLocalScale(glm::vec3(1.0f));
      }
    }
    auto water = MakeMaterial({0.12f, 0.22f, 0.32f, 1.0f}, "sea");
    water->highlight = 0.6f;
    water->shininess = 64.0f;
    GameObject& sea = root.scene()->CreateObject("Sea", &root.transform());
    sea.transform().SetPosition({0.0f, -1.2f, 520.0f});
    AddMeshRenderer(sea, MakePlane({1400.0f, 600.0f}, 1, 1.0f), water);
    auto lampPost = MakeCylinder(0.08f, 5.0f, 8);
    auto lamp = MakeSphere(0.25f, 6, 10);
    auto glow = MakeMaterial({1.0f, 0.8f, 0.5f, 1.0f}, "lamp");
    glow->unlit = true;
    for (int i = 0; i < 12; ++i) {
      GameObject& l = root.scene()->CreateObject("Lamp", &root.transform());
      l.transform().SetPosition({-60.0f + 11.0f * static_cast<float>(i), 0.0f, 215.0f});
      Part(l, "Post", lampPost, kit.metal, {0.0f, 2.5f, 0.0f});
      Part(l, "Light", lamp, glow, {0.0f, 5.1f, 0.0f});
    }
  }
}

}  // namespace

float GroundHeight(const EnvironmentDef& def, float x, float z) {
  float d = std::sqrt(x * x + (z - 60.0f) * (z - 60.0f));
  float rise = std::clamp((d - kFlatGroundRadius) / 120.0f, 0.0f, 1.0f);
  if (rise <= 0.0f) return 0.0f;
  rise = rise * rise * (3.0f - 2.0f * rise);
  float n = Noise(x * def.hillScale, z * def.hillScale, def.hillSeed) * 0.7f +
            Noise(x * def.hillScale * 2.7f, z * def.hillScale * 2.7f, def.hillSeed + 1) * 0.3f;
  return def.hillHeight * rise * (0.35f + n);
}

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
  terrain.height = [def](float x, float z) { return GroundHeight(def, x, z); };
  glm::vec3 ground = def.ground;
  terrain.tint = [ground](float height, float upness) {
    float rock = std::clamp((0.9f - upness) * 4.0f, 0.0f, 1.0f);
    glm::vec3 c = glm::mix(ground * (0.92f + 0.02f * height), glm::vec3(0.45f, 0.42f, 0.4f), rock);
    return glm::vec4(c, 1.0f);
  };
  GameObject& land = scene.CreateObject("Ground", &root.transform());
  land.transform().SetPosition({0.0f, 0.0f, 60.0f});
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
  for (const PropDef& p : level.props) {
    glm::vec3 toShooter = level.shootingPosition - p.position;
    switch (p.kind) {
      case PropDef::Kind::Bottle: {
        glm::vec3 foot(p.position.x, 0.0f, p.position.z);
        BuildStand(group, foot);
        BuildBackdrop(group, foot + glm::vec3(0.0f, kStandHeight, 0.0f), toShooter, p.scale);
        GameObject& b = BuildBottle(group, p, glm::vec3(0.0f), director);
        b.transform().SetPosition(foot + glm::vec3(0.0f, kStandHeight, 0.0f));
        break;
      }
      case PropDef::Kind::Crate:
        BuildCrate(group, p, director);
        break;
      case PropDef::Kind::Plate:
        BuildPlate(group, p, toShooter, director);
        break;
      case PropDef::Kind::Shelf:
        BuildShelf(group, p, toShooter, director);
        break;
      case PropDef::Kind::Cart:
        BuildCart(group, p, director);
        break;
      case PropDef::Kind::TurningBoard:
        BuildTurningBoard(group, p, toShooter, director);
        break;
      case PropDef::Kind::Windmill:
        BuildWindmill(group, p, toShooter);
        break;
    }
  }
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
    if (!env) env = BuildEnvironment(scene, catalog.environments[static_cast<std::size_t>(environment)], environment);
  }
  return true;
}

}  // namespace marksman
