// Builds what the game scene shows of its levels from the level catalog: an
// environment (ground, hills, sky, light and decor), a level's shooting-position
// marker and its props group. A load of the game scene builds only the level
// being played; the director's lists keep one slot per level, empty for the rest.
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
/// An environment's own scenery keeps out of |x| < kDecorClearX, z < kDecorClearZ
/// (metres) in front of the shooting ground: every level's targets, people and
/// lines of fire lie within it.
inline constexpr float kDecorClearX = 95.0f;
inline constexpr float kDecorClearZ = 192.0f;
/// The child of a props group holding the level's set dressing.
inline constexpr const char* kDressingObject = "Dressing";

/// An environment root (inactive) with its look, light, ground and decor.
platform::GameObject& BuildEnvironment(platform::Scene& scene, const EnvironmentDef& def, int index);

/// A level's props group (inactive) with its targets, their stands and carriers,
/// and its NPC groups on their yards (the scene's "NPC Manager" is made with the
/// first of them). Hits on its targets and NPCs are booked with `director`.
platform::GameObject& BuildPropsGroup(platform::Scene& scene, const LevelDef& level, int index, Manger* director);

/// A marker whose pose is the level's shooting position and view direction.
platform::GameObject& BuildShootingMarker(platform::Scene& scene, const LevelDef& level, int index);

/// Builds level `index` of the catalog into the game scene of `director`: its
/// marker into `P_Position`, its props group (inactive) into `L_Props` and its
/// environment (inactive) into `Enviroment`, each where that slot is still empty.
/// The director's lists must have their slots (BuildMainScene makes them). Returns
/// false, building nothing, for an index outside the catalog.
bool BuildLevel(platform::Scene& scene, Manger& director, int index);

/// Sets `environment`'s look (built by BuildEnvironment from `def`) to `level`'s
/// time of day and weather: the dusk sky, fog, ambient and sun, or the day's.
void ApplyLevelLook(platform::GameObject& environment, const EnvironmentDef& def, const LevelDef& level);

/// The ground height of an environment at (x, z), 0 on the shooting ground.
float GroundHeight(const EnvironmentDef& def, float x, float z);

/// Metres over which the ground falls into a basin from its edge: one cell of
/// the terrain's grid, whose lines the basins' edges lie on.
inline constexpr float kBasinSlope = 7.5f;
/// What WaterDistance gives for a place without water, metres.
inline constexpr float kNoWater = 1e9f;

/// Metres on the ground from (x, z) to the nearest open water of an
/// environment (the sea beyond its quay or one of its basins), 0 on the water.
float WaterDistance(const EnvironmentDef& def, float x, float z);

}  // namespace marksman
