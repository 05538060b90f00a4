// Which canvas shapes hide the world: an opaque, unclipped solid rectangle
// over the whole target does; translucent, clipped, partial or non-solid
// ones do not.
#include <gtest/gtest.h>

#include "platform/render/overlay.h"

namespace marksman::platform {
namespace {

// Appends a rectangle as the canvas lays one (a b c, a c d), in a batch of `mode`.
void Rect(OverlayDrawList& list, glm::vec2 lo, glm::vec2 hi, std::uint32_t color, OverlayMode mode = OverlayMode::Solid,
          bool clipped = false) {
  if (list.batches.empty() || list.batches.back().mode != mode || list.batches.back().clipped != clipped) {
    OverlayBatch b;
    b.firstIndex = static_cast<std::uint32_t>(list.indices.size());
    b.mode = mode;
    b.clipped = clipped;
    list.batches.push_back(b);
  }
  const auto first = static_cast<std::uint32_t>(list.vertices.size());
  for (glm::vec2 p : {lo, glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
    OverlayVertex v;
    v.position = p;
    v.color = color;
    v.mode = static_cast<std::uint8_t>(mode);
    list.vertices.push_back(v);
  }
  list.indices.insert(list.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  list.batches.back().indexCount += 6;
}

constexpr std::uint32_t kOpaque = 0xFF203040u;
constexpr std::uint32_t kDim = 0x99203040u;  // alpha 0.6

TEST(OverlayCover, OnlyAnOpaqueSolidRectangleOverTheWholeTargetHidesWhatIsUnderIt) {
  const glm::ivec2 size{1280, 720};
  struct Case {
    const char* what;
    glm::vec2 lo, hi;
    std::uint32_t color;
    OverlayMode mode;
    bool clipped;
    bool hides;
  };
  const Case cases[] = {
      {"opaque, the whole screen", {0, 0}, {1280, 720}, kOpaque, OverlayMode::Solid, false, true},
      {"opaque, past the edges", {-10, -10}, {1300, 730}, kOpaque, OverlayMode::Solid, false, true},
      {"a translucent dim", {0, 0}, {1280, 720}, kDim, OverlayMode::Solid, false, false},
      {"a pixel short", {1, 0}, {1280, 720}, kOpaque, OverlayMode::Solid, false, false},
      {"clipped", {0, 0}, {1280, 720}, kOpaque, OverlayMode::Solid, true, false},
      {"a sprite (may have holes)", {0, 0}, {1280, 720}, kOpaque, OverlayMode::Sprite, false, false},
  };
  for (const Case& c : cases) {
    OverlayDrawList list;
    Rect(list, {100, 100}, {300, 200}, kOpaque);  // a button drawn before it
    Rect(list, c.lo, c.hi, c.color, c.mode, c.clipped);
    Rect(list, {400, 300}, {900, 500}, kOpaque);  // a panel on it
    EXPECT_EQ(OpaqueCoverStart(list, size), c.hides ? 6 : -1) << c.what;
  }
}

TEST(OverlayCover, TheLastCoverWinsAndAnEmptyListHasNone) {
  OverlayDrawList list;
  EXPECT_EQ(OpaqueCoverStart(list, {640, 360}), -1);
  Rect(list, {0, 0}, {640, 360}, kOpaque);
  Rect(list, {10, 10}, {50, 50}, 0xFF0000FFu, OverlayMode::Sprite);
  Rect(list, {0, 0}, {640, 360}, kOpaque);
  Rect(list, {0, 0}, {640, 360}, kDim);
  EXPECT_EQ(OpaqueCoverStart(list, {640, 360}), 12);
  // A larger target (a screenshot at twice the size) is not covered by it.
  EXPECT_EQ(OpaqueCoverStart(list, {1280, 720}), -1);
}

}  // namespace
}  // namespace marksman::platform
