/*
 * Builds a jointed box figure under an NPC object, together with the animation clips and the state
 * machine that move it. BuildNpcFigure lays out the joint objects, lists in figure.parts what is
 * to be drawn, puts an Animator on "Model" and finally gives the listed parts their renderers. The
 * clips address joints by name paths such as "Hips/Torso/ArmL", starting below "Model", so a joint
 * renamed or moved in the builder must change in the clips too. The controller, meshes and
 * materials are made on first use and shared by later figures, while the joint objects belong to
 * one figure.
 */
#include "scenes/npc_figure.h"

#include <memory>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/anim/animator.h"
#include "platform/fpkit/fpkit_layers.h"

#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"

namespace marksman {

using namespace platform;

namespace {

using Keys = std::vector<KeyDef>;

// Both the builder and the clips start from this height. The clips key the local position of
// "Hips" outright, not as an offset, so the two must agree or the figure would jump when a clip
// takes over. The legs fix the number: 0.95 less the 0.05 drop to the leg joint less the 0.9 m leg
// puts the soles at 0.
constexpr glm::vec3 kHipsRest{0.0f, 0.95f, 0.0f};
/// The rifle hangs at low ready unless the NPC attacks.
constexpr float kRifleLowered = 35.0f;

// A breathing sway: the torso tips 2 degrees forward and back over two seconds. The last key of
// each moving track repeats the first, so the loop closes without a jump.
std::shared_ptr<const AnimationClip> Idle() {
  AnimationClipDef def;
  def.name = "Idle";
  def.loop = true;
  def.length = 2.0f;
  def.AddRotation("Hips/Torso", {{0.0f, {0, 0, 0}}, {1.0f, {2, 0, 0}}, {2.0f, {0, 0, 0}}});
  def.AddRotation("Hips/Torso/Rifle", {{0.0f, {kRifleLowered, 0, 0}}});
  def.AddRotation("Hips/Torso/ArmR", {{0.0f, {-25, 0, 0}}});
  def.AddRotation("Hips/Torso/ArmL", {{0.0f, {-30, 0, 15}}, {1.0f, {-32, 0, 15}}, {2.0f, {-30, 0, 15}}});
  return AnimationClip::Create(def);
}

// Legs swing `legSwing` degrees either way and the arms `armSwing` over a
// stride of `period` seconds; `lean` tips the torso forward.
std::shared_ptr<const AnimationClip> Stride(const char* name, float period, float legSwing, float armSwing,
                                            float bob, float lean) {
  AnimationClipDef def;
  def.name = name;
  def.loop = true;
  def.length = period;
  // The legs reach their far ends at 0 and at h, and q marks the middle of a swing. For the run,
  // with a period of 0.6 s, h is 0.3 and q is 0.15.
  const float h = period * 0.5f;
  const float q = period * 0.25f;
  def.AddRotation("Hips/LegL", {{0.0f, {-legSwing, 0, 0}}, {h, {legSwing, 0, 0}}, {period, {-legSwing, 0, 0}}});
  def.AddRotation("Hips/LegR", {{0.0f, {legSwing, 0, 0}}, {h, {-legSwing, 0, 0}}, {period, {legSwing, 0, 0}}});
  // Negative X swings a limb forward, so at time 0 the left leg is forward and the left arm back.
  // With an armSwing of 30 the left arm goes from 0 to -60 degrees around its carrying pose of
  // -30.
  def.AddRotation("Hips/Torso/ArmL",
                  {{0.0f, {-30 + armSwing, 0, 15}}, {h, {-30 - armSwing, 0, 15}}, {period, {-30 + armSwing, 0, 15}}});
  // The right arm swings against the right leg at only 0.3 of the amplitude: for the run it stays
  // between -34 and -16 degrees.
  def.AddRotation("Hips/Torso/ArmR",
                  {{0.0f, {-25 - armSwing * 0.3f, 0, 0}}, {h, {-25 + armSwing * 0.3f, 0, 0}},
                   {period, {-25 - armSwing * 0.3f, 0, 0}}});
  def.AddRotation("Hips/Torso", {{0.0f, {lean, 0, 0}}});
  def.AddRotation("Hips/Torso/Rifle", {{0.0f, {kRifleLowered, 0, 0}}});
  // The hips dip twice in a stride, once per step. The run's bob of 0.05 takes them from 0.95 to
  // 0.90 m at 0.15 s and again at 0.45 s.
  def.AddPosition("Hips", {{0.0f, kHipsRest},
                           {q, kHipsRest - glm::vec3(0, bob, 0)},
                           {h, kHipsRest},
                           {h + q, kHipsRest - glm::vec3(0, bob, 0)},
                           {period, kHipsRest}});
  return AnimationClip::Create(def);
}

// The rifle raised to the shoulder: both arms forward, the barrel level.
void AddAimPose(AnimationClipDef& def, float kick) {
  // The kick starts at 0.35 s, peaks at 0.4 and is gone at 0.5, so a clip using this pose should
  // last 0.5 s. A kick of 12 takes the right arm to -92 degrees, tips the barrel up by 12 and the
  // torso back by 3.
  def.AddRotation("Hips/Torso/ArmR", {{0.0f, {-80, 0, 0}}, {0.35f, {-80, 0, 0}}, {0.4f, {-80 - kick, 0, 0}},
                                      {0.5f, {-80, 0, 0}}});
  def.AddRotation("Hips/Torso/ArmL", {{0.0f, {-75, 25, 0}}});
  def.AddRotation("Hips/Torso/Rifle", {{0.0f, {0, 0, 0}}, {0.35f, {0, 0, 0}}, {0.4f, {-kick, 0, 0}}, {0.5f, {0, 0, 0}}});
  def.AddRotation("Hips/Torso", {{0.0f, {0, 0, 0}}, {0.35f, {0, 0, 0}}, {0.4f, {-kick * 0.25f, 0, 0}}, {0.5f, {0, 0, 0}}});
}

// With a kick of 0 the keys of each track are equal, which makes a still pose. Fire begins and
// ends in this same pose, so going from one to the other moves nothing but the kick.
std::shared_ptr<const AnimationClip> Aim() {
  AnimationClipDef def;
  def.name = "Aim";
  def.loop = true;
  def.length = 0.5f;
  AddAimPose(def, 0.0f);
  return AnimationClip::Create(def);
}

// The shot: the wind-up of the agent (0.35 s by default), then the kick.
std::shared_ptr<const AnimationClip> Fire() {
  AnimationClipDef def;
  def.name = "Fire";
  def.length = 0.5f;
  AddAimPose(def, 12.0f);
  return AnimationClip::Create(def);
}

// A hit that does not bring the figure down: it jerks back from the shot,
// takes a step back with one foot to catch itself and comes up again.
std::shared_ptr<const AnimationClip> Stagger() {
  AnimationClipDef def;
  def.name = "Stagger";
  def.length = 0.55f;
  // The tracks start and end in the carrying pose that Idle uses at its start, with the rifle
  // lowered and the hips at rest, so the blend out of the stagger has little left to cover.
  def.AddRotation("Hips/Torso", {{0.0f, {0, 0, 0}}, {0.07f, {-24, 6, 0}}, {0.25f, {-14, 4, 0}}, {0.55f, {0, 0, 0}}});
  def.AddRotation("Hips/Torso/Head", {{0.0f, {0, 0, 0}}, {0.06f, {-20, 0, 0}}, {0.3f, {-6, 0, 0}}, {0.55f, {0, 0, 0}}});
  def.AddPosition("Hips", {{0.0f, kHipsRest},
                           {0.1f, kHipsRest + glm::vec3(0.0f, -0.04f, -0.14f)},
                           {0.3f, kHipsRest + glm::vec3(0.0f, -0.03f, -0.2f)},
                           {0.55f, kHipsRest}});
  // Positive X swings the leg back, so the right foot makes the step while the hips slide up to
  // 0.2 m towards -Z.
  def.AddRotation("Hips/LegR", {{0.0f, {0, 0, 0}}, {0.12f, {28, 0, 0}}, {0.3f, {16, 0, 0}}, {0.55f, {0, 0, 0}}});
  def.AddRotation("Hips/LegL", {{0.0f, {0, 0, 0}}, {0.12f, {-8, 0, 0}}, {0.55f, {0, 0, 0}}});
  def.AddRotation("Hips/Torso/ArmL", {{0.0f, {-30, 0, 15}}, {0.08f, {-55, 0, 40}}, {0.55f, {-30, 0, 15}}});
  def.AddRotation("Hips/Torso/ArmR", {{0.0f, {-25, 0, 0}}, {0.08f, {-45, 0, -25}}, {0.55f, {-25, 0, 0}}});
  def.AddRotation("Hips/Torso/Rifle", {{0.0f, {kRifleLowered, 0, 0}}, {0.1f, {kRifleLowered + 25, 0, 0}},
                                       {0.55f, {kRifleLowered, 0, 0}}});
  return AnimationClip::Create(def);
}

// Brought down: the knees give, the body twists and topples backwards to the
// ground, bounces once and lies still.
std::shared_ptr<const AnimationClip> Die() {
  AnimationClipDef def;
  def.name = "Die";
  def.length = 1.2f;
  // Turning the hips tips the whole figure, since the torso and legs hang below them. The bounce
  // is the return from -90 to -80 degrees at 0.82 s, and the position track lifts the hips from
  // 0.2 to 0.26 m at the same moment; keep the two in step.
  def.AddRotation("Hips", {{0.0f, {0, 0, 0}}, {0.12f, {-10, 8, 0}}, {0.3f, {-25, 14, 4}}, {0.7f, {-90, 18, 6}},
                           {0.82f, {-80, 18, 6}}, {0.95f, {-88, 18, 6}}, {1.2f, {-88, 18, 6}}});
  def.AddPosition("Hips", {{0.0f, kHipsRest},
                           {0.12f, kHipsRest + glm::vec3(0.0f, -0.05f, -0.12f)},
                           {0.3f, {0.0f, 0.72f, -0.3f}},
                           {0.7f, {0.0f, 0.2f, -0.55f}},
                           {0.82f, {0.0f, 0.26f, -0.58f}},
                           {0.95f, {0.0f, 0.2f, -0.6f}},
                           {1.2f, {0.0f, 0.2f, -0.6f}}});
  def.AddRotation("Hips/LegL", {{0.0f, {0, 0, 0}}, {0.3f, {-35, 0, 0}}, {0.7f, {-10, 0, 4}}, {1.2f, {-12, 0, 6}}});
  def.AddRotation("Hips/LegR", {{0.0f, {0, 0, 0}}, {0.3f, {-15, 0, 0}}, {0.7f, {-30, 0, -6}}, {1.2f, {-28, 0, -8}}});
  def.AddRotation("Hips/Torso", {{0.0f, {0, 0, 0}}, {0.1f, {-22, 0, 0}}, {0.7f, {-6, 0, 0}}, {1.2f, {-4, 0, 0}}});
  def.AddRotation("Hips/Torso/Head", {{0.0f, {0, 0, 0}}, {0.1f, {-25, 0, 0}}, {0.75f, {10, 20, 0}}, {1.2f, {8, 30, 0}}});
  def.AddRotation("Hips/Torso/ArmL", {{0.0f, {-30, 0, 15}}, {0.3f, {-110, 0, 40}}, {0.75f, {-160, 0, 50}},
                                      {1.2f, {-165, 0, 55}}});
  def.AddRotation("Hips/Torso/ArmR", {{0.0f, {-25, 0, 0}}, {0.3f, {-90, 0, -35}}, {0.75f, {-140, 0, -45}},
                                      {1.2f, {-145, 0, -50}}});
  def.AddRotation("Hips/Torso/Rifle", {{0.0f, {kRifleLowered, 0, 0}}, {0.3f, {70, 0, 20}}, {0.7f, {100, 0, 40}}});
  return AnimationClip::Create(def);
}

std::shared_ptr<const AnimatorController> MakeController() {
  AnimatorControllerDef def;
  def.name = "NPC";
  def.AddInt("AnimState", 0).AddTrigger("Attack").AddTrigger("Hit").AddBool("Dead");
  def.AddState("Idle", Idle());
  def.AddState("Walk", Stride("Walk", 1.0f, 25.0f, 15.0f, 0.02f, 0.0f));
  def.AddState("Run", Stride("Run", 0.6f, 45.0f, 30.0f, 0.05f, 10.0f));
  def.AddState("Aim", Aim());
  def.AddState("Fire", Fire());
  def.AddState("Stagger", Stagger());
  def.AddState("Dead", Die());
  def.defaultState = "Idle";
  // Death first: it wins over everything, and nothing leaves it (the shot's kick waits for a living figure).
  def.AddAnyStateTransition("Dead").WhenTrue("Dead").Blend(0.1f);
  auto& shot = def.AddAnyStateTransition("Fire").WhenTrigger("Attack").WhenFalse("Dead").Blend(0.05f);
  // A new shot during the Fire clip restarts it, so quick shots each show their kick. The stagger
  // does the same for repeated hits.
  shot.canTransitionToSelf = true;
  auto& flinch = def.AddAnyStateTransition("Stagger").WhenTrigger("Hit").WhenFalse("Dead").Blend(0.03f);
  flinch.canTransitionToSelf = true;
  // The index in this array is the value of "AnimState", so the order is part of the contract with
  // whoever sets it: 2 must stay "Run". The loops link each state to the three others.
  const char* byState[] = {"Idle", "Walk", "Run", "Aim"};
  for (int from = 0; from < 4; ++from) {
    for (int to = 0; to < 4; ++to) {
      if (from == to) continue;
      def.AddTransition(byState[from], byState[to]).WhenEquals("AnimState", to).Blend(0.15f);
    }
  }
  // After the kick, or the stagger of a hit, the figure takes up whatever the agent does now.
  for (int to = 0; to < 4; ++to) {
    // An exit time of 1.0 lets the clip play to its end first. If "AnimState" is 3 by then, the
    // figure goes back to Aim; with a value outside 0 to 3 no condition matches and it stays where
    // it is.
    def.AddTransition("Fire", byState[to]).WhenEquals("AnimState", to).AfterExitTime(1.0f).Blend(0.1f);
    def.AddTransition("Stagger", byState[to]).WhenEquals("AnimState", to).AfterExitTime(1.0f).Blend(0.12f);
  }
  return AnimatorController::Create(def);
}

GameObject& Part(GameObject& parent, const char* name, const glm::vec3& at) {
  GameObject& o = Engine::Current().CreateObject(name, &parent.transform());
  // The layer is copied at this moment, so the NPC needs its final layer before the figure is
  // built.
  o.SetLayer(parent.layer());
  o.transform().SetLocalPosition(at);
  return o;
}

// The box (or ball) that shows a part: a child "Mesh" at `centre`, so the part's
// own transform stays the joint that the clips turn.
void Look(NpcFigure& figure, GameObject& part, const glm::vec3& centre, const glm::vec3& size, const glm::vec4& color,
          bool sphere = false) {
  GameObject& mesh = Part(part, "Mesh", centre);
  // This only records the part; AddMeshes makes the renderer later. The size goes into the mesh
  // itself and not into the object's scale.
  figure.parts.push_back({&mesh, size, color, sphere, false});
}

// The figures' meshes and materials, made once per process and shared by every
// NPC of that shape and colour: a game scene holds the people of all its levels.
struct FigureKit {
  struct MeshEntry {
    glm::vec3 size;
    bool sphere;
    std::shared_ptr<Mesh> mesh;
  };
  struct MaterialEntry {
    glm::vec4 color;
    bool unlit;
    std::shared_ptr<Material> material;
  };
  std::vector<MeshEntry> meshes;
  std::vector<MaterialEntry> materials;

  std::shared_ptr<Mesh> MeshFor(const glm::vec3& size, bool sphere) {
    for (const MeshEntry& e : meshes) {
      // Exact comparison is enough because the sizes are the same literals for each figure. Nine
      // parts need seven meshes, as the two arms share one and so do the two legs.
      if (e.size == size && e.sphere == sphere) return e.mesh;
    }
    // A ball uses only size.x, here as a diameter: the head's 0.24 gives a radius of 0.12.
    meshes.push_back({size, sphere, sphere ? MakeSphere(size.x * 0.5f, 8, 12) : MakeBox(size)});
    return meshes.back().mesh;
  }
  std::shared_ptr<Material> MaterialFor(const glm::vec4& color, bool unlit) {
    for (const MaterialEntry& e : materials) {
      if (e.color == color && e.unlit == unlit) return e.material;
    }
    std::shared_ptr<Material> m = MakeMaterial(color);
    // The material is shared from here on, so changing it through one figure would show on each
    // figure of that colour.
    m->unlit = unlit;
    materials.push_back({color, unlit, m});
    return m;
  }
};

FigureKit& SharedFigureKit() {
  static FigureKit kit;
  return kit;
}

void AddMeshes(NpcFigure& figure) {
  FigureKit& kit = SharedFigureKit();
  // Walks the list once, so it has to run after the last part is recorded, and once per figure,
  // since another call would add renderers to the same objects again.
  for (const NpcFigurePart& p : figure.parts) {
    AddMeshRenderer(*p.object, kit.MeshFor(p.size, p.sphere), kit.MaterialFor(p.color, p.unlit));
  }
  figure.meshes = true;
}

}  // namespace

std::shared_ptr<const AnimatorController> NpcFigureController() {
  static const std::shared_ptr<const AnimatorController> controller = MakeController();
  return controller;
}

NpcFigure BuildNpcFigure(GameObject& npc, const NpcLook& look) {
  NpcFigure figure;
  GameObject& model = Part(npc, "Model", {0.0f, 0.0f, 0.0f});
  figure.model = &model;

  GameObject& hips = Part(model, "Hips", kHipsRest);
  figure.hips = &hips;
  Look(figure, hips, {0.0f, 0.0f, 0.0f}, {0.34f, 0.18f, 0.2f}, look.trousers);

  GameObject& torso = Part(hips, "Torso", {0.0f, 0.05f, 0.0f});
  figure.torso = &torso;
  Look(figure, torso, {0.0f, 0.3f, 0.0f}, {0.4f, 0.55f, 0.24f}, look.shirt);
  GameObject& head = Part(torso, "Head", {0.0f, 0.6f, 0.0f});
  figure.head = &head;
  Look(figure, head, {0.0f, 0.07f, 0.0f}, glm::vec3(0.24f), look.skin, true);

  for (int side = -1; side <= 1; side += 2) {
    GameObject& arm = Part(torso, side < 0 ? "ArmL" : "ArmR", {0.26f * static_cast<float>(side), 0.5f, 0.0f});
    Look(figure, arm, {0.0f, -0.28f, 0.0f}, {0.1f, 0.58f, 0.11f}, look.shirt);
    GameObject& leg = Part(hips, side < 0 ? "LegL" : "LegR", {0.1f * static_cast<float>(side), -0.05f, 0.0f});
    Look(figure, leg, {0.0f, -0.45f, 0.0f}, {0.14f, 0.9f, 0.15f}, look.trousers);
  }

  GameObject& rifle = Part(torso, "Rifle", {0.12f, 0.38f, 0.22f});
  figure.rifle = &rifle;
  Look(figure, rifle, {0.0f, 0.0f, 0.15f}, {0.06f, 0.1f, 0.7f}, look.rifle);
  // The rifle's box is 0.7 m long around z = 0.15, so it reaches from -0.2 to 0.5, and the muzzle
  // sits on its front face.
  figure.muzzle = &Part(rifle, "Muzzle", {0.0f, 0.02f, 0.5f});

  // The streak runs along its local +Z and is 1 m long at scale 1 (the gun stretches it).
  GameObject& tracer = Part(npc, "Tracer", {0.0f, 0.0f, 0.0f});
  // Replaces the layer that Part copied from the NPC. The streak hangs under the NPC and not under
  // "Model", so neither the model's turning nor the clips move it, and it needs no "Mesh" child.
  tracer.SetLayer(kIgnoreRaycastLayer);
  figure.tracer = &tracer;
  figure.parts.push_back({&tracer, {0.025f, 0.025f, 1.0f}, look.tracer, false, true});
  tracer.SetActive(false);

  // The Animator sits on "Model" because the clip paths begin at its child "Hips", and by now the
  // joints they name exist.
  figure.animator = &model.AddComponent<Animator>(NpcFigureController());
  AddMeshes(figure);
  return figure;
}

}  // namespace marksman
