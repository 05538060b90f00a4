/*
 * Works out on the CPU how the ground's colour varies from place to place. BakeGroundPatches moves
 * each vertex into the world, GroundPatchAt reads the noise there at two scales, and
 * SampleRepeating does the filtered reads. No state is kept, so the result holds only for the
 * mesh, placement and noise it was baked from.
 */
#include "platform/render/ground_patches.h"

#include <cmath>

#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace marksman::platform {

glm::vec4 SampleRepeating(const Texture& noise, glm::vec2 uv) {
  const int w = noise.width();
  const int h = noise.height();
  if (w <= 0 || h <= 0) return glm::vec4(0.0f);
  const std::vector<std::uint8_t>& px = noise.pixels();
  // Texel centres lie at (i + 0.5) / size, as the GPU places them.
  const float fx = uv.x * static_cast<float>(w) - 0.5f;
  const float fy = uv.y * static_cast<float>(h) - 0.5f;
  const float x0f = std::floor(fx);
  const float y0f = std::floor(fy);
  const float tx = fx - x0f;
  const float ty = fy - y0f;
  // Floor gives -1 left of the first texel centre and fmod keeps the sign, so a negative remainder
  // is moved up by n. With w = 4 and uv.x = 0, fx is -0.5, x0 is 3, x1 is 0 and tx is 0.5: an even
  // blend across the seam.
  const auto wrap = [](float i, int n) {
    const int k = static_cast<int>(std::fmod(i, static_cast<float>(n)));
    return k < 0 ? k + n : k;
  };
  const int x0 = wrap(x0f, w);
  const int y0 = wrap(y0f, h);
  const int x1 = (x0 + 1) % w;
  const int y1 = (y0 + 1) % h;
  const auto texel = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4u;
    return glm::vec4(px[i], px[i + 1], px[i + 2], px[i + 3]) * (1.0f / 255.0f);
  };
  const glm::vec4 top = glm::mix(texel(x0, y0), texel(x1, y0), tx);
  const glm::vec4 bottom = glm::mix(texel(x0, y1), texel(x1, y1), tx);
  return glm::mix(top, bottom, ty);
}

glm::vec4 GroundPatchAt(const Texture& noise, glm::vec2 xz) {
  // Two sizes of patch (about 190 and 60 metres across), so neither repeats
  // within sight; the finer also bends the texture's grid so its tiles do not line up.
  const glm::vec4 coarse = SampleRepeating(noise, xz * (1.0f / 190.0f));
  const float fine = SampleRepeating(noise, xz * (1.0f / 61.0f) + glm::vec2(0.37f, 0.71f)).z;
  const float patchy = coarse.x * 0.7f + fine * 0.3f;
  // Smoothstep over 0.38 to 0.62: patchy 0.56 gives t = 0.75 and a share of about 0.84; values
  // outside end at 0 or 1.
  const float t = glm::clamp((patchy - 0.38f) / (0.62f - 0.38f), 0.0f, 1.0f);
  return {t * t * (3.0f - 2.0f * t), 0.92f + 0.16f * coarse.y, (coarse.y - 0.5f) * 0.9f, (fine - 0.5f) * 0.9f};
}

void BakeGroundPatches(const Mesh& mesh, const glm::mat4& world, const Texture& noise, std::vector<glm::vec4>& out) {
  out.resize(mesh.vertices.size());
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const glm::vec4 w = world * glm::vec4(mesh.vertices[i].position, 1.0f);
    out[i] = GroundPatchAt(noise, {w.x, w.z});
  }
}

}  // namespace marksman::platform
