// The ground's large patches (a second colour mixed in, a gentle change of
// brightness, and the bend of the fine texture's grid) read from the
// world's noise once for each vertex of a terrain where it stands, instead
// of by its vertex program every frame: a terrain does not move, and a
// software renderer runs vertex programs on the game's own thread.
//
// The values are those the ground's program would read: the same noise,
// sampled as the GPU's linear filter samples its finest level.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

class Mesh;
class Texture;

/// `noise` at texture coordinates `uv` (any values: it repeats), each
/// channel 0..1, blended between its four nearest texels as a linear filter does.
glm::vec4 SampleRepeating(const Texture& noise, glm::vec2 uv);

/// The patch terms of the ground at world (x, z): x, the share of the
/// second ground colour (0..1, before the look's variation scales it); y,
/// what the colour is multiplied by (0.92..1.08); z and w, the texture
/// coordinates' bend (-0.45..0.45 each).
glm::vec4 GroundPatchAt(const Texture& noise, glm::vec2 xz);

/// The patch terms of each vertex of `mesh` placed by `world`, into `out`
/// (resized to the mesh's vertex count).
void BakeGroundPatches(const Mesh& mesh, const glm::mat4& world, const Texture& noise, std::vector<glm::vec4>& out);

}  // namespace marksman::platform
