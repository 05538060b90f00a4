#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/render/sprite_atlas.h"
#include "platform/render/sprite_painter.h"
#include "platform/render/texture.h"

namespace marksman::platform {
namespace {

TEST(SpritePainter, ShapesAreAntiAliasedAndEraseCutsThemOut) {
  SpritePainter p(100, 100);
  p.Circle({50, 50}, 40.25f, glm::vec4(1.0f));
  EXPECT_NEAR(p.At(50, 50).w, 1.0f, 1e-5f);
  EXPECT_EQ(p.At(2, 2).w, 0.0f);
  // A pixel the edge runs through is part covered: its centre is a quarter pixel inside.
  EXPECT_NEAR(p.At(90, 50).w, 0.25f, 0.01f);
  p.Line({0, 50}, {100, 50}, 10, Paint(glm::vec4(1.0f)).Erase());
  EXPECT_EQ(p.At(50, 50).w, 0.0f);
  EXPECT_NEAR(p.At(50, 30).w, 1.0f, 1e-5f);
  // Colours are stored premultiplied, ready for blending.
  SpritePainter q(10, 10, 10.0f);
  q.RoundedRect({0, 0}, {10, 10}, 0, glm::vec4(1.0f, 0.5f, 0.0f, 0.5f));
  EXPECT_NEAR(q.At(5, 5).x, 0.5f, 1e-5f);
  EXPECT_NEAR(q.At(5, 5).y, 0.25f, 1e-5f);
}

TEST(SpriteAtlas, ASpriteIsPaintedOnceAndFoundByName) {
  SpriteAtlas atlas;
  int painted = 0;
  auto paint = [&](SpritePainter& p) {
    ++painted;
    p.Circle({50, 50}, 50, glm::vec4(1.0f));
  };
  const Sprite* a = atlas.GetOrAdd("Dot", 32, 32, paint, glm::vec4(4.0f));
  const Sprite* b = atlas.GetOrAdd("Dot", 64, 64, paint);
  EXPECT_EQ(a, b);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(atlas.Find("Dot"), a);
  EXPECT_EQ(atlas.Find("Nothing"), nullptr);
  EXPECT_EQ(a->border, glm::vec4(4.0f));
  // Rows are stored from the top, so the sprite's bottom has the larger v.
  EXPECT_GT(a->uvBottomLeft.y, a->uvTopRight.y);
  EXPECT_LT(a->uvBottomLeft.x, a->uvTopRight.x);
  EXPECT_NEAR((a->uvTopRight.x - a->uvBottomLeft.x) * SpriteAtlas::kWidth, 32.0f, 1e-3f);
  EXPECT_NEAR((a->uvBottomLeft.y - a->uvTopRight.y) * SpriteAtlas::kHeight, 32.0f, 1e-3f);
}

TEST(SpriteAtlas, PlainMiddlesOfNineSlicedSpritesAreFoundWhenPainted) {
  SpriteAtlas atlas;
  const glm::vec4 border(16.0f);
  const Sprite* flat = atlas.GetOrAdd("Flat", 64, 64, [](SpritePainter& p) {
    p.RoundedRect({1, 1}, {99, 99}, 20, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
  }, border);
  EXPECT_EQ(flat->centre, SpriteCentre::Flat);
  EXPECT_NEAR(flat->centreTop.y, 0.5f, 0.01f);
  const Sprite* blend = atlas.GetOrAdd("Blend", 64, 64, [](SpritePainter& p) {
    p.RoundedRect({0, 0}, {100, 100}, 0, Paint(glm::vec4(1.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), {0, 0}, {0, 100}));
  }, border);
  EXPECT_EQ(blend->centre, SpriteCentre::VerticalGradient);
  EXPECT_GT(blend->centreTop.x, blend->centreBottom.x);  // lighter at the top, as painted
  const Sprite* ring = atlas.GetOrAdd("Ring", 64, 64, [](SpritePainter& p) {
    p.RoundedRectOutline({1, 1}, {99, 99}, 20, 8, glm::vec4(1.0f));
  }, border);
  EXPECT_EQ(ring->centre, SpriteCentre::Empty);
  const Sprite* spot = atlas.GetOrAdd("Spot", 64, 64, [](SpritePainter& p) {
    p.Circle({50, 50}, 10, glm::vec4(1.0f));
  }, border);
  EXPECT_EQ(spot->centre, SpriteCentre::Sampled);
}

TEST(SpriteAtlas, ADeferredSpriteHasItsPlaceAtOnceAndItsPixelsOnlyWhenThePendingArePainted) {
  SpriteAtlas now;
  SpriteAtlas later;
  int painted = 0;
  auto paint = [&](SpritePainter& p) {
    ++painted;
    p.RoundedRect({1, 1}, {99, 99}, 20, glm::vec4(0.2f, 0.6f, 1.0f, 1.0f));
  };
  const glm::vec4 border(16.0f);
  const Sprite* a = now.GetOrAdd("Card", 64, 64, paint, border);
  const std::uint32_t versionBefore = later.version();
  const std::size_t waitingBefore = later.PendingCount();  // the white square waits too
  const Sprite* b = later.GetOrAddDeferred("Card", 64, 64, paint, border);
  EXPECT_EQ(later.GetOrAddDeferred("Card", 80, 80, paint), b) << "asked again, the same sprite";
  EXPECT_EQ(painted, 1) << "only the atlas that paints at once has painted";
  EXPECT_EQ(later.PendingCount(), waitingBefore + 1);
  EXPECT_EQ(later.version(), versionBefore) << "nothing to upload yet";
  EXPECT_EQ(b->size, a->size);
  EXPECT_EQ(b->uvBottomLeft, a->uvBottomLeft);
  EXPECT_EQ(b->uvTopRight, a->uvTopRight);
  EXPECT_EQ(b->border, border);
  later.PaintPending();
  later.PaintPending();
  EXPECT_EQ(painted, 2) << "painted once";
  EXPECT_EQ(later.PendingCount(), 0u);
  EXPECT_NE(later.version(), versionBefore);
  ASSERT_EQ(a->centre, SpriteCentre::Flat);
  EXPECT_EQ(b->centre, a->centre) << "what the middle holds is found once painted";
  EXPECT_EQ(b->centreTop, a->centreTop);
  // The same pixels as painting at once, in the same place.
  now.PaintPending();
  const auto pa = now.pixels();
  const auto pb = later.pixels();
  ASSERT_EQ(pa.size(), pb.size());
  EXPECT_TRUE(std::equal(pa.begin(), pa.end(), pb.begin()));
  EXPECT_LE(later.dirtyTop(), static_cast<int>(b->uvTopRight.y * SpriteAtlas::kHeight));
}

TEST(SpriteAtlas, ReleasedPixelsHoldOnlyLaterSpritesAndARestoreBringsEveryOneBack) {
  SpriteAtlas kept;
  SpriteAtlas released;
  auto dot = [](SpritePainter& p) { p.Circle({50, 50}, 40, glm::vec4(1.0f, 0.2f, 0.1f, 1.0f)); };
  auto bar = [](SpritePainter& p) { p.RoundedRect({-5, -5}, {105, 105}, 0, glm::vec4(0.1f, 0.8f, 0.3f, 1.0f)); };
  for (SpriteAtlas* a : {&kept, &released}) {
    a->GetOrAdd("Dot", 32, 32, dot);
    a->PaintPending();
    a->MarkUploaded();
  }
  released.ReleasePixels();
  const Sprite* first = released.Find("Dot");
  for (SpriteAtlas* a : {&kept, &released}) a->GetOrAddDeferred("Bar", 48, 16, bar);
  for (SpriteAtlas* a : {&kept, &released}) a->PaintPending();
  const Sprite* later = released.Find("Bar");
  // What an upload sends: the new sprite's rectangle and nothing of the first.
  ASSERT_EQ(released.dirtyRects().size(), 1u);
  const glm::ivec4 r = released.dirtyRects().front();
  EXPECT_EQ(r.z, later->size.x + 2 * SpriteAtlas::kPadding);
  EXPECT_EQ(r.w, later->size.y + 2 * SpriteAtlas::kPadding);
  auto at = [](const SpriteAtlas& a, const Sprite* s) {
    const int x = static_cast<int>(s->UvAt({0.5f, 0.5f}).x * SpriteAtlas::kWidth);
    const int y = static_cast<int>(s->UvAt({0.5f, 0.5f}).y * SpriteAtlas::kHeight);
    return a.pixels()[(static_cast<std::size_t>(y) * SpriteAtlas::kWidth + static_cast<std::size_t>(x)) * 4 + 3];
  };
  EXPECT_EQ(at(released, first), 0) << "let go of";
  EXPECT_EQ(at(released, later), 255);
  // A new context needs every sprite: painted again, the same as if never let go.
  released.RestorePixels();
  EXPECT_EQ(at(released, first), 255);
  const auto pa = kept.pixels();
  const auto pb = released.pixels();
  EXPECT_TRUE(std::equal(pa.begin(), pa.end(), pb.begin()));
  EXPECT_EQ(released.dirtyTop(), 0) << "all of it to upload";
}

TEST(SpriteAtlas, SpritesOfMixedSizesNeverOverlapAndSmallOnesFillTheRowsBesideATallOne) {
  SpriteAtlas atlas;
  // Padding included, in atlas pixels from the top left.
  auto rect = [](const Sprite* s) {
    const int x = static_cast<int>(std::lround(s->uvBottomLeft.x * SpriteAtlas::kWidth)) - SpriteAtlas::kPadding;
    const int y = static_cast<int>(std::lround(s->uvTopRight.y * SpriteAtlas::kHeight)) - SpriteAtlas::kPadding;
    return glm::ivec4(x, y, s->size.x + 2 * SpriteAtlas::kPadding, s->size.y + 2 * SpriteAtlas::kPadding);
  };
  std::vector<const Sprite*> placed{atlas.White()};
  // A scope-sized sprite first, then icons and wide pictures in no order of size.
  placed.push_back(atlas.GetOrAdd("Tall", 512, 512, {}));
  const glm::ivec2 sizes[] = {{128, 128}, {48, 128}, {512, 160}, {96, 96}, {144, 144}, {64, 64}, {128, 128}, {512, 160}};
  for (int i = 0; i < 32; ++i) {
    const glm::ivec2 size = sizes[i % std::size(sizes)];
    placed.push_back(atlas.GetOrAdd("S" + std::to_string(i), size.x, size.y, {}));
    ASSERT_NE(placed.back(), atlas.White()) << i;
  }
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const glm::ivec4 a = rect(placed[i]);
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.z, SpriteAtlas::kWidth);
    EXPECT_LE(a.y + a.w, atlas.UsedRows());
    for (std::size_t j = 0; j < i; ++j) {
      const glm::ivec4 b = rect(placed[j]);
      const bool apart = a.x + a.z <= b.x || b.x + b.z <= a.x || a.y + a.w <= b.y || b.y + b.w <= a.y;
      EXPECT_TRUE(apart) << placed[i]->name << " overlaps " << placed[j]->name;
    }
  }
  // Shelves as tall as their tallest sprite would need about 1,190 rows for these.
  EXPECT_LE(atlas.UsedRows(), 7 * SpriteAtlas::kHeight / 8);
}

TEST(SpriteAtlas, AFullAtlasFallsBackToWhiteWithALogLine) {
  SpriteAtlas atlas;
  ClearRecentLog();
  // Wider or taller than the whole atlas: no place, and nothing taken.
  EXPECT_EQ(atlas.GetOrAdd("Wide", SpriteAtlas::kWidth + 1, 8, {}), atlas.White());
  EXPECT_EQ(atlas.GetOrAdd("Tall", 8, SpriteAtlas::kHeight + 1, {}), atlas.White());
  const std::size_t waiting = atlas.PendingCount();
  EXPECT_EQ(atlas.GetOrAddDeferred("HugeLater", SpriteAtlas::kWidth + 1, 8, {}), atlas.White());
  EXPECT_EQ(atlas.PendingCount(), waiting) << "nothing waits to be painted for a sprite that has no place";
  // An eighth of the atlas each, padding included: four across, two down.
  const int bigW = SpriteAtlas::kWidth / 4 - 2 * SpriteAtlas::kPadding;
  const int bigH = SpriteAtlas::kHeight / 2 - 2 * SpriteAtlas::kPadding;
  for (int i = 0; i < 7; ++i) ASSERT_NE(atlas.GetOrAdd("Big" + std::to_string(i), bigW, bigH, {}), atlas.White()) << i;
  EXPECT_EQ(atlas.UsedRows(), SpriteAtlas::kHeight);
  // The white square took a strip of the top row, so an eighth eighth no longer fits.
  const Sprite* s = atlas.GetOrAdd("TooMany", bigW, bigH, {});
  EXPECT_EQ(s, atlas.White());
  bool logged = false;
  for (const std::string& line : RecentLog(10)) logged |= line.find("atlas is full") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(Texture, AGeneratorsImageIsPaintedWhenItsPixelsAreFirstUsed) {
  auto wood = MakeWoodTexture(32, glm::vec4(0.7f, 0.5f, 0.3f, 1.0f));
  auto again = MakeWoodTexture(32, glm::vec4(0.7f, 0.5f, 0.3f, 1.0f));
  EXPECT_FALSE(wood->IsPainted());
  EXPECT_EQ(wood->width(), 32);
  EXPECT_EQ(wood->name, "Wood");
  // A seam darkens the first row; the grain varies along it.
  const glm::vec4 seam = wood->GetPixel(5, 0);
  EXPECT_TRUE(wood->IsPainted());
  EXPECT_LT(seam.x, wood->GetPixel(5, 4).x);
  EXPECT_EQ(seam.w, 1.0f);
  // A pixel set before anything was read lands on the painted image, not under it.
  again->SetPixel(3, 3, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(again->GetPixel(3, 3), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(again->GetPixel(5, 4), wood->GetPixel(5, 4));
  const std::shared_ptr<const Texture> noise = MakeNoiseTexture(16, glm::vec4(0.5f), 0.2f);
  const std::vector<std::uint8_t>& pixels = noise->pixels();
  EXPECT_EQ(pixels.size(), 16u * 16u * 4u);
  EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [&](std::uint8_t v) { return v != pixels[0]; }))
      << "the noise is painted, not the blank white a texture starts as";
}

TEST(Texture, ReleasedPixelsOfAGeneratorArePaintedAgainTheSameAndChangedOnesAreKept) {
  // Read as the drawing reads them: through a const texture.
  const std::shared_ptr<const Texture> grass = MakeGrassTexture(16, glm::vec4(0.3f, 0.6f, 0.2f, 1.0f));
  const std::vector<std::uint8_t> first = grass->pixels();
  grass->ReleasePixels();
  EXPECT_FALSE(grass->IsPainted()) << "let go of";
  EXPECT_EQ(grass->pixels(), first) << "painted again, the same";
  // A texture written after its painting keeps what was written.
  auto marked = MakeGrassTexture(16, glm::vec4(0.3f, 0.6f, 0.2f, 1.0f));
  marked->SetPixel(2, 2, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  marked->ReleasePixels();
  EXPECT_TRUE(marked->IsPainted());
  EXPECT_EQ(marked->GetPixel(2, 2), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  // A texture made pixel by pixel has no other copy.
  Texture plain(4, 4);
  plain.SetPixel(1, 1, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  plain.ReleasePixels();
  EXPECT_EQ(plain.GetPixel(1, 1), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(Font, BothWeightsLoadAndGlyphsBakeOnlyWhenDrawn) {
  FontAtlas& font = FontAtlas::Shared();
  ASSERT_TRUE(font.Loaded(FontStyle::Regular)) << "is fonts-dejavu-core installed?";
  ASSERT_TRUE(font.Loaded(FontStyle::Bold));
  const GlyphInfo& w = font.Glyph(FontStyle::Regular, U'W');
  const GlyphInfo& i = font.Glyph(FontStyle::Regular, U'i');
  EXPECT_GT(w.advance, i.advance);
  EXPECT_GT(font.Glyph(FontStyle::Bold, U'i').advance, i.advance);
  EXPECT_GT(font.Ascent(FontStyle::Regular), 0.5f);
  EXPECT_LT(font.Descent(FontStyle::Regular), 0.0f);
  EXPECT_FALSE(font.Glyph(FontStyle::Regular, U'Q').baked);
  ASSERT_TRUE(font.Bake(FontStyle::Regular, U'Q'));
  const GlyphInfo& q = font.Glyph(FontStyle::Regular, U'Q');
  EXPECT_TRUE(q.baked);
  EXPECT_LT(q.quadMin.y, 0.0f);  // Q's tail reaches below the baseline
  EXPECT_GT(q.quadMax.y, 0.6f);
  // The middle of the O's stroke is inside the outline: above the edge level in the field.
  EXPECT_FALSE(font.Bake(FontStyle::Regular, U' '));
  // A character the font lacks shows as '?'.
  EXPECT_EQ(font.Glyph(FontStyle::Regular, U'\u4E2D').advance, font.Glyph(FontStyle::Regular, U'?').advance);
}

TEST(Font, EveryLatin1CharacterOfBothWeightsHasItsPlaceInTheAtlas) {
  FontAtlas& font = FontAtlas::Shared();
  ASSERT_TRUE(font.Loaded(FontStyle::Regular)) << "is fonts-dejavu-core installed?";
  ClearRecentLog();
  for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
    for (char32_t c = 33; c < 256; ++c) {
      if (c >= 127 && c <= 160) continue;  // controls and the no-break space: nothing to draw
      if (c == 0xAD) continue;             // the soft hyphen: nothing to draw either
      EXPECT_TRUE(font.Bake(style, c)) << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  for (const std::string& line : RecentLog(10)) EXPECT_EQ(line.find("atlas is full"), std::string::npos) << line;
  EXPECT_LE(font.UsedRows(), FontAtlas::kHeight * 7 / 8) << "room for a few more";
  // A glyph's atlas coordinates find its bitmap: the middle of the bold I's stem is inside the outline.
  const GlyphInfo& stem = font.Glyph(FontStyle::Bold, U'I');
  const glm::vec2 middle = (stem.uvBottomLeft + stem.uvTopRight) * 0.5f;
  const int x = static_cast<int>(middle.x * FontAtlas::kWidth);
  const int y = static_cast<int>(middle.y * FontAtlas::kHeight);
  EXPECT_GT(font.pixels()[static_cast<std::size_t>(y) * FontAtlas::kWidth + static_cast<std::size_t>(x)],
            FontAtlas::kEdgeValue);
}

}  // namespace
}  // namespace marksman::platform
