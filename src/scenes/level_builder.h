// Builds what the game scene shows of its levels: the environments (ground,
// hills, sky, light and decor) and, for each level, its shooting-position
// marker and its props group, from the level catalog.
#pragma once

#include <functional>
#include <vector>

#include "level_play/level_catalog.h"
#include "platform/core/engine.h"

namespace marksman {

class Manger;

/// Walkable ground and the shooting ground of every environment are flat
/// within this many metres of the origin; hills rise beyond.
inline constexpr float kFlatGroundRadius = 170.0f;

/// An environment root (inactive) with its look, light, ground and decor.
platform::GameObject& BuildEnvironment(platform::Scene& scene, const EnvironmentDef& def, int index);

/// A level's props group (inactive) with its targets, their stands and carriers,
/// and its NPC groups on their yards (the scene's "NPC Manager" is made with the
/// first of them). Hits on its targets and NPCs are booked with `director`.
platform::GameObject& BuildPropsGroup(platform::Scene& scene, const LevelDef& level, int index, Manger* director);

/// A marker whose pose is the level's shooting position and view direction.
platform::GameObject& BuildShootingMarker(platform::Scene& scene, const LevelDef& level, int index);

/// The ground height of an environment at (x, z), 0 on the shooting ground.
float GroundHeight(const EnvironmentDef& def, float x, float z);

}  // namespace marksman
