// Physics layers the first-person kit gives meaning to, and the masks its
// casts use. The rest of the 32 layers belong to the game's scenes.
#pragma once

#include "platform/physics/physics_types.h"

namespace marksman::platform {

/// Casts skip colliders on this layer (the engine's customary "ignore raycast" layer).
inline constexpr int kIgnoreRaycastLayer = 2;
/// The player's own capsule and anything carried with it: never hit by the
/// player's shots, the ground probe or the third-person camera probe.
inline constexpr int kPlayerLayer = 8;
/// The guns in the player's hands: drawn only by the weapon camera, over the world.
inline constexpr int kWeaponLayer = 9;

/// What the player's shots can hit: everything but the player and ignored colliders.
inline constexpr LayerMask kShotMask = kAllLayers & ~LayerBit(kPlayerLayer) & ~LayerBit(kIgnoreRaycastLayer);

}  // namespace marksman::platform
