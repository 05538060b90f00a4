// The sun's shadow blobs on a small scene, without a window: boxes of known
// size under a sun from overhead or from the side.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/draw_stages.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/shadow_blobs.h"

namespace marksman::platform {
namespace {

class ShadowBlobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<Engine>(EngineConfig{});
    engine_->scenes().Register("Test", [](Scene&) {});
    engine_->StartWithScene(0);
  }

  MeshRenderer& Box(glm::vec3 size, glm::vec3 at, std::shared_ptr<Material> material = nullptr) {
    GameObject& o = engine_->CreateObject("Box");
    o.transform().SetPosition(at);
    return AddMeshRenderer(o, MakeBox(size), material ? material : MakeMaterial({0.5f, 0.5f, 0.5f, 1.0f}));
  }

  std::vector<ShadowBlob> Blobs(glm::vec3 lightDir) {
    GatherRenderers(*engine_, ~0u, ++frame_, renderers_);
    std::vector<ShadowBlob> blobs;
    GatherShadowBlobs(renderers_, lightDir, def_, ground_, blobs);
    return blobs;
  }

  std::unique_ptr<Engine> engine_;
  std::uint64_t frame_ = 0;
  std::vector<MeshRenderer*> renderers_;
  ShadowBlobDef def_;
  GroundHeightFn ground_;
};

TEST_F(ShadowBlobsTest, ASunOverheadLaysARoundBlobAtTheFootOfTheCaster) {
  Box({1.0f, 2.0f, 1.0f}, {3.0f, 1.5f, -2.0f});  // stands on a surface at y = 0.5
  const auto blobs = Blobs({0.0f, -1.0f, 0.0f});
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_NEAR(blobs[0].centre.x, 3.0f, 1e-4f);
  EXPECT_NEAR(blobs[0].centre.y, 0.5f, 1e-4f);
  EXPECT_NEAR(blobs[0].centre.z, -2.0f, 1e-4f);
  EXPECT_NEAR(blobs[0].length, blobs[0].width, 1e-4f);
  EXPECT_GT(blobs[0].width, 0.5f);  // reaches past the foot
  EXPECT_NEAR(blobs[0].strength, def_.strength, 1e-4f);
}

TEST_F(ShadowBlobsTest, ASunFromTheSideStretchesTheBlobAwayFromItAsFarAsTheCasterIsTall) {
  Box({0.4f, 0.4f, 0.4f}, {0.0f, 0.2f, 0.0f});      // low crate
  Box({0.2f, 10.0f, 0.2f}, {5.0f, 5.0f, 0.0f});     // tall pole
  const auto blobs = Blobs(glm::normalize(glm::vec3(1.0f, -1.0f, 0.0f)));  // 45 degrees, travelling +X
  ASSERT_EQ(blobs.size(), 2u);
  const ShadowBlob& crate = blobs[0];
  EXPECT_NEAR(crate.along.x, 1.0f, 1e-4f);
  EXPECT_NEAR(crate.along.y, 0.0f, 1e-4f);
  EXPECT_GT(crate.length, crate.width);
  EXPECT_GT(crate.centre.x, 0.0f);  // moved away from the sun
  EXPECT_NEAR(crate.centre.y, 0.0f, 1e-4f);
  EXPECT_LT(crate.strength, def_.strength);  // spread thinner
  const ShadowBlob& pole = blobs[1];
  EXPECT_NEAR(pole.length, pole.width * def_.maxStretch, 1e-4f);  // capped, not 10 m long
}

TEST_F(ShadowBlobsTest, WithTheGroundKnownAShadowFallsAlongTheSunOntoItSofterTheFartherItFalls) {
  ground_ = [](float x, float) { return x > 1.0f ? 0.5f : 0.0f; };
  Box({0.4f, 0.4f, 0.4f}, {-3.0f, 0.2f, 0.0f});  // on the ground: as at its foot
  Box({0.4f, 0.4f, 0.4f}, {0.0f, 2.7f, 0.0f});   // a plank top, foot 2.5 m up
  const auto blobs = Blobs({0.6f, -1.0f, 0.0f});
  ASSERT_EQ(blobs.size(), 2u);
  const ShadowBlob& low = blobs[0];
  const ShadowBlob& high = blobs[1];
  EXPECT_NEAR(low.centre.y, 0.0f, 1e-4f);
  // 2.5 m down at 0.6 m across per metre: 1.5 m along +X, where the ground is 0.5 m up.
  EXPECT_NEAR(high.centre.x - (low.centre.x + 3.0f), 1.5f, 1e-3f);
  EXPECT_NEAR(high.centre.y, 0.5f, 1e-4f);
  EXPECT_GT(high.width, low.width);
  EXPECT_LT(high.strength, low.strength * 0.7f);
}

TEST_F(ShadowBlobsTest, APropStandingOnAnotherLaysItsBlobOnThatTopInsideItsEdges) {
  ground_ = [](float, float) { return 0.0f; };
  Box({0.9f, 0.06f, 0.6f}, {0.0f, 0.97f, 0.0f});     // a stand's top, 1 m up
  Box({0.1f, 0.3f, 0.1f}, {0.1f, 1.15f, 0.0f});      // a bottle on it
  Box({0.1f, 0.3f, 0.1f}, {0.42f, 1.15f, 0.25f});    // one at the top's corner
  Box({0.1f, 0.3f, 0.1f}, {3.0f, 1.15f, 0.0f});      // one hanging in the air beside it
  const auto blobs = Blobs(glm::normalize(glm::vec3(1.0f, -1.0f, 0.0f)));
  ASSERT_EQ(blobs.size(), 4u);
  const ShadowBlob& top = blobs[0];
  EXPECT_NEAR(top.centre.y, 0.0f, 1e-4f);  // the stand's on the ground, along the sun
  EXPECT_GT(top.centre.x, 0.9f);
  for (int i : {1, 2}) {
    const ShadowBlob& b = blobs[static_cast<std::size_t>(i)];
    EXPECT_NEAR(b.centre.y, 1.0f, 1e-4f) << i;
    const float reach = std::max(b.length, b.width);
    EXPECT_LE(b.centre.x + reach, 0.45f + 1e-4f) << i;
    EXPECT_LE(b.centre.z + reach, 0.3f + 1e-4f) << i;
    EXPECT_GT(b.strength, 0.5f * def_.strength) << i;
  }
  EXPECT_GT(blobs[1].centre.x, 0.1f);   // still away from the sun
  EXPECT_NEAR(blobs[3].centre.y, 0.0f, 1e-4f);  // nothing under it: down to the ground
}

TEST_F(ShadowBlobsTest, GroundGlowsAndDecalsCastNothingAndGlassCastsALighterBlob) {
  Box({40.0f, 1.0f, 40.0f}, {0.0f, -0.5f, 0.0f});  // the ground
  Box({0.5f, 0.01f, 0.5f}, {0.0f, 0.0f, 0.0f});    // a mark lying on it
  auto glow = MakeMaterial({1.0f, 0.9f, 0.2f, 1.0f});
  glow->unlit = true;
  Box({0.3f, 0.3f, 0.3f}, {1.0f, 1.0f, 0.0f}, glow);
  Box({0.2f, 0.5f, 0.2f}, {2.0f, 0.25f, 0.0f}, MakeGlassMaterial({0.2f, 0.6f, 0.3f, 0.5f}));
  const auto blobs = Blobs({0.0f, -1.0f, 0.0f});
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_NEAR(blobs[0].centre.x, 2.0f, 1e-4f);
  EXPECT_NEAR(blobs[0].strength, def_.strength * 0.5f, 1e-4f);
}

TEST_F(ShadowBlobsTest, NoBlobsWithTheSunAtOrBelowTheHorizonOrWithoutALightDirection) {
  Box({1.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.0f});
  for (glm::vec3 dir : {glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f)}) {
    EXPECT_TRUE(Blobs(dir).empty()) << dir.x << " " << dir.y << " " << dir.z;
  }
}

TEST(ShadowMesh, EachBlobIsAFanDarkInTheMiddleAndClearAtTheRimLiftedOffItsSurface) {
  std::vector<ShadowBlob> blobs(2);
  blobs[0] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f}, 2.0f, 1.0f, 0.5f};
  blobs[1] = {{10.0f, 1.0f, 0.0f}, {0.0f, 1.0f}, 1.0f, 1.0f, 0.3f};
  std::vector<ShadowVertex> vertices;
  BuildShadowMesh(blobs, 0.02f, vertices);
  std::vector<std::uint32_t> indices;
  ShadowBlobIndices(blobs.size(), indices);
  const std::size_t perBlob = kShadowBlobSegments + 1;
  ASSERT_EQ(vertices.size(), 2 * perBlob);
  ASSERT_EQ(indices.size(), 2u * 3u * kShadowBlobSegments);
  for (std::uint32_t i : indices) EXPECT_LT(i, vertices.size());
  EXPECT_FLOAT_EQ(vertices[0].darkness, 0.5f);
  EXPECT_FLOAT_EQ(vertices[perBlob].darkness, 0.3f);
  EXPECT_NEAR(vertices[perBlob].position.y, 1.02f, 1e-5f);
  // The first rim vertex lies at the tip along the stretch: 2 m along +X.
  EXPECT_NEAR(vertices[1].position.x, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(vertices[1].darkness, 0.0f);
  // The second blob's first triangle is its own centre and rim.
  EXPECT_EQ(indices[3 * kShadowBlobSegments], perBlob);
}

}  // namespace
}  // namespace marksman::platform
