// The 2D layer drawn over the cameras: the canvas fills an OverlayDrawList
// (triangles in window pixels, origin bottom left, sampling the sprite atlas
// or the font atlas) and the renderer draws it in one pass. Building the
// list needs no GL, so the canvas can be tested headless.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace marksman::platform {

enum class OverlayMode : std::uint8_t {
  Sprite = 0,  ///< RGBA from the sprite atlas (premultiplied), times the vertex colour
  Text = 1,    ///< distance field from the font atlas, in the vertex colour
  Solid = 2,   ///< the vertex colour alone (no texture: much cheaper to fill)
};

struct OverlayVertex {
  glm::vec2 position{0.0f};  ///< window pixels, origin bottom left
  glm::vec2 uv{0.0f};        ///< in the atlas of the mode
  std::uint32_t color = 0xFFFFFFFFu;  ///< RGBA8, straight alpha
  std::uint8_t mode = 0;     ///< OverlayMode
  /// Text: the distance-field level of the glyph's edge, 0..255 (lower is bolder: outlines).
  std::uint8_t edge = 128;
  /// Text: extra softness of the edge, 0..255 (drop shadows).
  std::uint8_t softness = 0;
  std::uint8_t pad = 0;
};

struct OverlayBatch {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  /// Every triangle of a batch is of one mode (each has its own shader).
  OverlayMode mode = OverlayMode::Sprite;
  bool clipped = false;
  /// Every shape of the batch is an opaque solid rectangle: blending would
  /// give the same pixels, so the renderer draws it without.
  bool opaque = false;
  /// Scissor rectangle in window pixels (x, y, width, height) when clipped.
  glm::ivec4 clip{0};
};

struct OverlayDrawList {
  std::vector<OverlayVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<OverlayBatch> batches;

  /// Empties the list, keeping its memory for the next frame.
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
};

/// Where in `list.indices` the last opaque shape that covers the whole
/// target (`size` pixels) begins: an unclipped solid quad of full opacity.
/// Nothing drawn before it shows, so the renderer skips the cameras and the
/// overlay's earlier shapes. -1 when there is none.
std::int64_t OpaqueCoverStart(const OverlayDrawList& list, glm::ivec2 size);

/// Makes the list cheaper to fill without changing a pixel of it, for a
/// target of `size` pixels:
/// - rectangles reaching past the target or their clip are cut to it (a
///   shaded rectangle only across its shading, so no colour is re-rounded),
///   and what lies wholly outside is dropped;
/// - shapes wholly under a later opaque solid rectangle are dropped;
/// - large opaque solid rectangles go in batches of their own, marked opaque.
/// Shapes keep their order. Returns the number of shapes dropped.
int TrimOverlay(OverlayDrawList& list, glm::ivec2 size);

/// What the renderer asks for the overlay of a frame.
class OverlaySource {
 public:
  virtual ~OverlaySource() = default;
  /// Fills `out` for a target of `pixelSize` (the window, or a larger screenshot).
  virtual void BuildOverlay(OverlayDrawList& out, glm::ivec2 pixelSize) = 0;
};

}  // namespace marksman::platform
