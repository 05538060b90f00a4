/*
 * Turns a triangle soup into the data of a single Detour navigation mesh tile. The triangles are
 * rasterised into a height field, filtered to where an agent fits, split into regions, traced as
 * contours and cut into polygons with a height detail, each stage reading the one before, so their
 * order is fixed. A stage that fails sets the error text and returns false. Detour packs the
 * result into a buffer of its own, so the Recast stages can be freed on return.
 */
#include "platform/nav/nav_mesh_builder.h"

#include <cmath>
#include <memory>

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

namespace marksman::platform {

namespace {

// Recast's allocations freed by its own functions.
struct RecastParts {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  // Runs on early returns too, so a build that stops half way gives back what it had allocated.
  // The free functions accept the null pointers of stages not reached.
  ~RecastParts() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

// Above this many cells a side the level is too big for one tile at this cell size.
constexpr int kMaxGridSide = 4096;
// Detour's query filter passes a polygon only if it shares a flag with the filter's include flags,
// so queries meant to use this mesh must include this bit.
constexpr unsigned short kWalkFlag = 1;

}  // namespace

bool BuildNavMeshData(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                      const NavMeshBuildSettings& s, NavMeshData& out, std::string& error) {
  out = {};
  if (vertices.empty() || indices.size() < 3) {
    error = "no walkable geometry";
    return false;
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f)) {
    error = "cell size and height must be above 0";
    return false;
  }
  // Reads the vectors as one run of floats, which needs each vec3 to be exactly three packed
  // floats.
  const float* verts = &vertices[0].x;
  const int nv = static_cast<int>(vertices.size());
  const int* tris = indices.data();
  // Leftover indices are dropped: 7 indices make 2 triangles.
  const int nt = static_cast<int>(indices.size() / 3);

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Agent sizes become whole cells, rounded to the cautious side: height and radius up, climb
  // down. With cells 0.2 high and 0.3 wide, a height of 1.9 gives 10, a climb of 0.5 gives 2 and a
  // radius of 0.5 gives 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The setting is the side of a square in cells, while Recast wants an area: 8 gives 64 cells.
  cfg.minRegionArea = s.regionMinSize * s.regionMinSize;
  cfg.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
  // Six is the most vertices Detour allows in a polygon.
  cfg.maxVertsPerPoly = 6;
  // The setting is in cells and Recast wants world units. Zero turns off the extra height samples.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
  // Recast puts a flat floor one cell above where it is (and its height detail one more).
  // With the grid's floor just under a whole number of cells, floors at whole cell
  // heights (y = 0 among them) land exactly once those offsets are taken off below.
  cfg.bmin[1] = std::floor(cfg.bmin[1] / cfg.ch) * cfg.ch - 0.01f * cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // At 0.25 m cells, 4096 a side covers 1024 m. The test comes before the height field is
  // allocated, as its memory grows with width times height.
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > kMaxGridSide || cfg.height > kMaxGridSide) {
    error = "level of " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
            " cells is outside 1.." + std::to_string(kMaxGridSide) + ": raise the cell size";
    return false;
  }

  // Switches off Recast's own log and timers; failures are reported through error alone.
  rcContext ctx(false);
  RecastParts p;
  p.solid = rcAllocHeightfield();
  if (!p.solid || !rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "out of memory for the height field";
    return false;
  }
  // Starts as not walkable because the marking call only writes the triangles that pass the slope
  // test. That test wants normals pointing up, so the winding of the indices matters.
  std::vector<unsigned char> areas(static_cast<std::size_t>(nt), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris, nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nv, tris, areas.data(), nt, *p.solid, cfg.walkableClimb)) {
    error = "could not rasterise the triangles";
    return false;
  }
  // Low obstacles such as kerbs are made walkable first; the next two filters then remove ledges
  // and places with too little headroom, including any just let in.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);

  p.compact = rcAllocCompactHeightfield();
  if (!p.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.compact)) {
    error = "could not build the compact height field";
    return false;
  }
  // Eroding by the radius keeps the agent's centre off the walls, and must come before the regions
  // are formed. The region builder needs the distance field.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.compact) || !rcBuildDistanceField(&ctx, *p.compact) ||
      !rcBuildRegions(&ctx, *p.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "could not build the regions";
    return false;
  }
  p.contours = rcAllocContourSet();
  if (!p.contours || !rcBuildContours(&ctx, *p.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.contours)) {
    error = "could not build the contours";
    return false;
  }
  p.polys = rcAllocPolyMesh();
  if (!p.polys || !rcBuildPolyMesh(&ctx, *p.contours, cfg.maxVertsPerPoly, *p.polys)) {
    error = "could not build the polygons";
    return false;
  }
  p.detail = rcAllocPolyMeshDetail();
  if (!p.detail || !rcBuildPolyMeshDetail(&ctx, *p.polys, *p.compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *p.detail)) {
    error = "could not build the height detail";
    return false;
  }
  // The stages above can all succeed with nothing walkable left, for example when every slope is
  // too steep.
  if (p.polys->npolys == 0) {
    error = "no walkable ground";
    return false;
  }
  for (int i = 0; i < p.polys->npolys; ++i) {
    if (p.polys->areas[i] == RC_WALKABLE_AREA) p.polys->flags[i] = kWalkFlag;
  }

  dtNavMeshCreateParams params{};
  params.verts = p.polys->verts;
  params.vertCount = p.polys->nverts;
  params.polys = p.polys->polys;
  params.polyAreas = p.polys->areas;
  params.polyFlags = p.polys->flags;
  params.polyCount = p.polys->npolys;
  params.nvp = p.polys->nvp;
  params.detailMeshes = p.detail->meshes;
  params.detailVerts = p.detail->verts;
  params.detailVertsCount = p.detail->nverts;
  params.detailTris = p.detail->tris;
  params.detailTriCount = p.detail->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, p.polys->bmin);
  rcVcopy(params.bmax, p.polys->bmax);
  // Takes off the offsets described at the grid's floor: one cell height for the polygons, through
  // their origin, and two for the detail vertices, which hold world heights of their own. Both
  // must be done before the tile is created, since that copies the values.
  params.bmin[1] -= cfg.ch;
  for (int i = 0; i < p.detail->nverts; ++i) p.detail->verts[i * 3 + 1] -= 2.0f * cfg.ch;
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
    error = "too many polygons or vertices for one tile: raise the cell size";
    // Resets the output so a failed build leaves no half-filled result for the caller.
    out = {};
    return false;
  }
  out.polygons = p.polys->npolys;
  return true;
}

}  // namespace marksman::platform
