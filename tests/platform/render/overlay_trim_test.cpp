// Trimming the canvas's draw list: what reaches past the target is cut to
// it, not dropped; what cannot show (outside the target or its clip, under a
// later opaque rectangle) is dropped; large opaque rectangles are drawn
// without blending; everything else keeps its place and its pixels.
#include <gtest/gtest.h>

#include "platform/render/overlay.h"

namespace marksman::platform {
namespace {

constexpr glm::ivec2 kSize{1280, 720};
constexpr std::uint32_t kOpaque = 0xFF203040u;
constexpr std::uint32_t kDim = 0x99203040u;  // alpha 0.6

struct Shape {
  glm::vec2 lo, hi;
  std::uint32_t bottom = kOpaque;
  std::uint32_t top = kOpaque;
  OverlayMode mode = OverlayMode::Solid;
  glm::ivec4 clip{0};  // none when empty
};

// Lays the shapes as the canvas does (a b c, a c d; uv 0..1 over the rectangle), a batch per change of mode or clip.
OverlayDrawList Build(std::initializer_list<Shape> shapes) {
  OverlayDrawList list;
  for (const Shape& s : shapes) {
    const bool clipped = s.clip != glm::ivec4(0);
    if (list.batches.empty() || list.batches.back().mode != s.mode || list.batches.back().clipped != clipped ||
        list.batches.back().clip != s.clip) {
      OverlayBatch b;
      b.firstIndex = static_cast<std::uint32_t>(list.indices.size());
      b.mode = s.mode;
      b.clipped = clipped;
      b.clip = s.clip;
      list.batches.push_back(b);
    }
    const auto first = static_cast<std::uint32_t>(list.vertices.size());
    const glm::vec2 corners[] = {s.lo, {s.hi.x, s.lo.y}, s.hi, {s.lo.x, s.hi.y}};
    const glm::vec2 uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      OverlayVertex v;
      v.position = corners[k];
      v.uv = uvs[k];
      v.color = k < 2 ? s.bottom : s.top;
      v.mode = static_cast<std::uint8_t>(s.mode);
      list.vertices.push_back(v);
    }
    list.indices.insert(list.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    list.batches.back().indexCount += 6;
  }
  return list;
}

// The first vertex of each rectangle still drawn, in drawing order.
std::vector<std::uint32_t> Drawn(const OverlayDrawList& list) {
  std::vector<std::uint32_t> out;
  for (const OverlayBatch& b : list.batches) {
    for (std::uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) out.push_back(list.indices[i]);
  }
  return out;
}

TEST(OverlayTrim, ARectanglePastTheEdgesIsCutToTheTargetWithItsTextureFollowing) {
  // A sprite fifteen screens wide, its middle screen on the target.
  OverlayDrawList list = Build({{{-7.0f * 1280, 100}, {8.0f * 1280, 200}, kOpaque, kOpaque, OverlayMode::Sprite}});
  EXPECT_EQ(TrimOverlay(list, kSize), 0);
  ASSERT_EQ(Drawn(list), (std::vector<std::uint32_t>{0}));
  const OverlayVertex* q = list.vertices.data();
  EXPECT_EQ(q[0].position, glm::vec2(0, 100));
  EXPECT_EQ(q[2].position, glm::vec2(1280, 200));
  EXPECT_FLOAT_EQ(q[0].uv.x, 7.0f / 15.0f);
  EXPECT_FLOAT_EQ(q[2].uv.x, 8.0f / 15.0f);
  EXPECT_EQ(q[0].uv.y, 0.0f);
  EXPECT_EQ(q[2].uv.y, 1.0f);
  // Cut to its clip as well; a shading from bottom to top is cut across only.
  list = Build({{{-100, -100}, {2000, 1000}, kDim, kOpaque, OverlayMode::Solid, {10, 20, 300, 200}}});
  TrimOverlay(list, kSize);
  ASSERT_EQ(Drawn(list).size(), 1u);
  EXPECT_EQ(list.vertices[0].position, glm::vec2(10, -100));
  EXPECT_EQ(list.vertices[2].position, glm::vec2(310, 1000));
  EXPECT_EQ(list.vertices[0].color, kDim);
  EXPECT_EQ(list.vertices[2].color, kOpaque);
}

TEST(OverlayTrim, DropsOnlyWhatCannotShow) {
  struct Case {
    const char* what;
    Shape over;     // drawn after a 100x100 dim rectangle at (200, 200)
    bool kept;      // the dim rectangle is still drawn
  };
  const Case cases[] = {
      {"under an opaque full-screen rectangle", {{0, 0}, {1280, 720}}, false},
      {"under an opaque panel just its size", {{200, 200}, {300, 300}}, false},
      {"partly under an opaque panel", {{250, 200}, {400, 300}}, true},
      {"under a translucent shade", {{0, 0}, {1280, 720}, kDim, kDim}, true},
      {"under a sprite (it may have holes)", {{0, 0}, {1280, 720}, kOpaque, kOpaque, OverlayMode::Sprite}, true},
      {"under an opaque panel clipped away from it", {{0, 0}, {1280, 720}, kOpaque, kOpaque, OverlayMode::Solid, {600, 0, 680, 720}}, true},
      {"under an opaque panel clipped around it", {{0, 0}, {1280, 720}, kOpaque, kOpaque, OverlayMode::Solid, {150, 150, 200, 200}}, false},
  };
  for (const Case& c : cases) {
    OverlayDrawList list = Build({{{200, 200}, {300, 300}, kDim, kDim}, c.over});
    TrimOverlay(list, kSize);
    const std::vector<std::uint32_t> drawn = Drawn(list);
    EXPECT_EQ(!drawn.empty() && drawn.front() == 0, c.kept) << c.what;
    EXPECT_EQ(drawn.back(), 4u) << c.what << ": the shape on top is drawn";
  }
  // Off the target, or outside its clip: dropped. An opaque panel below a shape hides nothing of it.
  OverlayDrawList list = Build({{{0, 0}, {1280, 720}},
                                {{-500, 0}, {-10, 100}, kDim, kDim},
                                {{1300, 0}, {1400, 720}, kDim, kDim},
                                {{10, 10}, {50, 50}, kDim, kDim, OverlayMode::Solid, {600, 0, 100, 100}},
                                {{10, 10}, {50, 50}, kDim, kDim}});
  EXPECT_EQ(TrimOverlay(list, kSize), 3);
  EXPECT_EQ(Drawn(list), (std::vector<std::uint32_t>{0, 16}));
}

TEST(OverlayTrim, LargeOpaqueRectanglesDrawUnblendedInTheirPlace) {
  OverlayDrawList list = Build({{{0, 0}, {100, 100}, kDim, kDim},
                                {{0, 0}, {640, 720}},              // large and opaque
                                {{700, 0}, {710, 10}},             // opaque, but small
                                {{800, 0}, {900, 100}, kDim, kDim}});
  TrimOverlay(list, kSize);
  EXPECT_EQ(Drawn(list), (std::vector<std::uint32_t>{4, 8, 12}));  // the first is under the large one
  ASSERT_EQ(list.batches.size(), 2u);
  EXPECT_TRUE(list.batches[0].opaque);
  EXPECT_EQ(list.batches[0].indexCount, 6u);
  EXPECT_FALSE(list.batches[1].opaque);
  EXPECT_EQ(list.batches[1].indexCount, 12u);
  // The cover of the whole target is still found after trimming.
  list = Build({{{100, 100}, {300, 200}, kDim, kDim}, {{-10, -10}, {1300, 730}}, {{400, 300}, {900, 500}, kDim, kDim}});
  TrimOverlay(list, kSize);
  EXPECT_EQ(OpaqueCoverStart(list, kSize), 0);
}

}  // namespace
}  // namespace marksman::platform
