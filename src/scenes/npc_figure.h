// The visible NPC: a simple articulated figure (hips, torso, head, two arms,
// two legs and a rifle held at the chest) under a "Model" object that the
// NPC agent turns, with an animator whose controller answers "AnimState"
// (0 idle, 1 walk, 2 run, 3 attack: rifle raised) and the trigger "Attack"
// (the shot's kick), the trigger "Hit" (a stagger back with a step, from a hit
// it stands up to), plus the bool "Dead" (the knees give and it falls backwards
// to the ground, for good); the health component sets the last two.
//
//   NPC                     (the agent's object; feet at its origin)
//     Model                 objectWithAnims: Animator
//       Hips                (0, 0.95, 0)
//         Torso             chest, Head, ArmL, ArmR, Rifle (Muzzle at its tip)
//         LegL, LegR
//     Tracer                the NPC gun's streak, off until a shot
//
// Each part carries its mesh on a child "Mesh" object, so the part's own
// transform stays the joint that the clips turn.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/anim/animator_controller.h"
#include "platform/core/engine.h"

namespace marksman::platform {
class Animator;
}

namespace marksman {

/// Colours of one figure, RGBA 0..1.
struct NpcLook {
  glm::vec4 skin{0.87f, 0.70f, 0.55f, 1.0f};
  glm::vec4 shirt{0.25f, 0.42f, 0.25f, 1.0f};
  glm::vec4 trousers{0.30f, 0.28f, 0.22f, 1.0f};
  glm::vec4 rifle{0.15f, 0.15f, 0.16f, 1.0f};
  glm::vec4 tracer{1.0f, 0.85f, 0.4f, 1.0f};
};

/// One box of the figure's look: the object that shows it, its size and colour.
struct NpcFigurePart {
  platform::GameObject* object = nullptr;
  glm::vec3 size{0.1f};  ///< metres, full edge lengths, centred on the object
  glm::vec4 color{1.0f};
  bool sphere = false;   ///< the head: a ball of diameter size.x
  bool unlit = false;    ///< the tracer glows
};

struct NpcFigure {
  platform::GameObject* model = nullptr;   ///< objectWithAnims
  platform::Animator* animator = nullptr;
  platform::GameObject* hips = nullptr;
  platform::GameObject* torso = nullptr;
  platform::GameObject* head = nullptr;
  platform::GameObject* rifle = nullptr;
  platform::GameObject* muzzle = nullptr;
  platform::GameObject* tracer = nullptr;  ///< inactive until a shot
  std::vector<NpcFigurePart> parts;
  /// Whether the parts got their mesh renderers.
  bool meshes = false;
};

/// Height of the figure's eyes above its feet, metres (the agent's eyeHeight).
inline constexpr float kNpcFigureEyeHeight = 1.65f;

/// The animator controller every NPC figure runs.
std::shared_ptr<const platform::AnimatorController> NpcFigureController();
/// Builds the figure under `npc` (call inside the scene's build).
NpcFigure BuildNpcFigure(platform::GameObject& npc, const NpcLook& look = {});

}  // namespace marksman
