// The target components of a level's props, for the game scene's set-up: the
// set-up makes each prop's object (its place, its look) and hands it here to
// become a target. Call these after the object is placed: the animated
// targets take their resting pose from where the object stands.
//
//   bottle   tag "bottle"; BulletDetecte; Explosion whose broken-bottle template
//            bursts (ShardBurst) into glinting glass slivers, a splash and a
//            puff of dust, and removes itself (DestroyTime)
//   crate    named "Destroy"; BulletDetecte, Explsions and a WreckableProp that
//            bursts into planks (DestroyTime) on its first hit, with a flash,
//            a fireball, smoke and splinters
//   plate    BulletDetecte whose anim_hit is the plate's own animator: the
//            state "backchain" knocks it back on its hanger and it swings back
//            and forth, each swing smaller, until it hangs still
//   carrier  a shelf or stand above targets: Destroy and an animator whose bool
//            "Destroy" makes it sag when a target on it is hit
//
// Each target gets a collider sized for the prop when it has none, with its
// foot at the object's origin. `director` is where the points are booked.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/engine.h"

namespace marksman {

class BulletDetecte;
class Destroy;
class Manger;

/// Collider sizes of the props, metres (full edge lengths; the foot at the origin).
inline constexpr glm::vec3 kBottleSize{0.12f, 0.32f, 0.12f};
inline constexpr glm::vec3 kCrateSize{0.8f, 0.8f, 0.8f};
inline constexpr glm::vec3 kPlateSize{0.7f, 0.7f, 0.08f};

/// Makes `bottle` a bottle worth `points` per hit; `glass` is the colour of its shards.
BulletDetecte& AddBottleTarget(platform::GameObject& bottle, int points, Manger* director,
                               const glm::vec3& glass = {0.2f, 0.5f, 0.3f});
/// Makes `crate` a wreckable crate worth `points`; renames it "Destroy".
BulletDetecte& AddCrateTarget(platform::GameObject& crate, int points, Manger* director);
/// Makes `plate` an animated plate worth `points` on every hit.
BulletDetecte& AddPlateTarget(platform::GameObject& plate, int points, Manger* director);
/// Makes `carrier` collapse when a target on it is hit. Targets must be its children.
Destroy& AddCarrier(platform::GameObject& carrier);

/// Seconds broken-bottle shards and crate planks stay.
inline constexpr float kDebrisSeconds = 3.0f;

}  // namespace marksman
