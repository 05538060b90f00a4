/*
 * Builds a wire box from its eight corners and twelve edges, in the current colour.
 */
#include "platform/core/debug_draw.h"

namespace marksman::platform {

void DebugDraw::DrawWireCube(const glm::vec3& center, const glm::vec3& size) {
  glm::vec3 h = size * 0.5f;
  glm::vec3 c[8];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the side on x, y and z: corner 5 (binary 101) is +x, -y, +z. Each
    // edge joins corners that differ in one bit.
    c[i] = center + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  }
  const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) DrawLine(c[e[0]], c[e[1]]);
}

}  // namespace marksman::platform
