// Turns world-space triangles into Detour navigation-mesh data with Recast:
// voxelise, keep the spans an agent can stand on, erode by the agent's radius,
// cut into regions and polygons. One tile for the whole level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/physics_types.h"

namespace marksman::platform {

struct NavMeshBuildSettings {
  /// Horizontal voxel size in metres [Limit: > 0]. Usually 0.3 for a level.
  float cellSize = 0.3f;
  /// Vertical voxel size in metres [Limit: > 0]. Usually 0.2.
  float cellHeight = 0.2f;
  /// Clearance an agent needs overhead, metres.
  float agentHeight = 2.0f;
  /// How far walkable ground keeps from walls, metres. Agents wider than this still move.
  float agentRadius = 0.5f;
  /// Highest step an agent walks up, metres.
  float agentMaxClimb = 0.4f;
  /// Steepest walkable slope, degrees 0..90.
  float agentMaxSlope = 45.0f;
  /// Islands smaller than this many cells (per side) are dropped.
  int regionMinSize = 8;
  /// Regions smaller than this many cells (per side) merge into neighbours.
  int regionMergeSize = 20;
  /// Longest polygon edge along a border, metres.
  float edgeMaxLength = 12.0f;
  /// How far a simplified border may stray from the voxels, in cells.
  float edgeMaxError = 1.3f;
  /// Sample spacing of the height detail, in cells (below 0.9: none).
  float detailSampleDistance = 6.0f;
  /// Largest height error of the detail, in cell heights.
  float detailSampleMaxError = 1.0f;
  /// Layers whose static colliders the mesh is built from.
  LayerMask sourceLayers = kAllLayers;
  /// Whether each scene load builds the mesh (otherwise only Build() does).
  bool buildOnSceneLoad = true;
};

/// Detour tile data, ready for dtNavMesh::init (which takes ownership).
struct NavMeshData {
  unsigned char* data = nullptr;
  int size = 0;
  int polygons = 0;
};

/// Builds the data from triangles (three indices each; cross(b - a, c - a) points up on
/// walkable ground). Returns false with `error` set when nothing walkable comes out or a
/// stage fails; `data` is then empty.
bool BuildNavMeshData(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                      const NavMeshBuildSettings& settings, NavMeshData& out, std::string& error);

}  // namespace marksman::platform
