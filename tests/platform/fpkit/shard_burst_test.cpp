// The burst a bottle or a wreckable leaves: pieces that fly out, land on the
// floor under it and stay there, glints that catch the sun, puffs that swell
// and fade; it runs on game time, leaves the shared random stream alone and
// draws larger when it is far away.
#include "fpkit_fixture.h"
#include "platform/core/time.h"
#include "platform/fpkit/shard_burst.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace marksman::platform::testing {
namespace {

class ShardBurstTest : public FpkitFixture {
 protected:
  ShardBurst& Burst(const glm::vec3& at, ShardBurstDef def = {}) {
    GameObject& o = engine.CreateObject("Burst");
    o.transform().SetPosition(at);
    // A definition without puffs gets one default puff, so a test that leaves them out still runs
    // the puff code.
    if (def.puffs.empty()) def.puffs.push_back(PuffDef{});
    return AddShardBurst(o, def);
  }
  void Eye(const glm::vec3& at) {
    GameObject& eye = engine.CreateObject("Eye");
    eye.SetTag("MainCamera");
    eye.transform().SetPosition(at);
    // The camera looks from its position towards the origin, so the position must not be the
    // origin itself: there would be no direction to look in.
    eye.transform().SetForward(-at);
    eye.AddComponent<Camera>();
    GameObject& sun = engine.CreateObject("Sun");
    sun.transform().SetForward({-0.3f, -0.8f, 0.5f});
    sun.AddComponent<Light>();
  }
};

TEST_F(ShardBurstTest, PiecesFlyOutLandOnTheFloorUnderItAndTheBurstEnds) {
  Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  // The top of the stand is at height 1, exactly where the burst starts. Pieces that took the
  // stand for their floor would stay there instead of coming down to the ground.
  Box("Stand", {0, 0.5f, 0}, {0.3f, 1, 0.3f});
  Eye({0, 1.5f, -6});
  ShardBurstDef def;
  def.shardCount = 40;
  def.lifetime = 1.5f;
  ShardBurst& burst = Burst({0, 1.0f, 0}, def);
  engine.Frame();
  EXPECT_EQ(burst.liveShards(), 40);
  EXPECT_EQ(burst.mesh()->GetSubMesh(0).indexCount, 40u * 3u) << "a flat sliver of glass each";

  Run(1.0f);
  const Mesh& m = *burst.mesh();
  EXPECT_GT(m.boundsMax().x - m.boundsMin().x, 0.8f) << "they fly apart";
  // Mesh bounds are in the burst's own space, so the lowest corner is first brought into the
  // world. The ground box is centred at -0.5 and one unit high, which puts its top at 0.
  EXPECT_NEAR(burst.transform().TransformPoint(m.boundsMin()).y, 0.0f, 0.05f)
      << "they come down on the ground, past the stand, not through it";

  // This brings the age to about 2 seconds, past the lifetime of 1.5. The check above ran at about
  // 1 second, while the pieces were still alive.
  Run(1.0f);
  EXPECT_TRUE(burst.finished());
  EXPECT_EQ(burst.liveShards(), 0);
  EXPECT_FALSE(burst.GetComponent<MeshRenderer>()->enabled()) << "nothing is left drawn";
}

TEST_F(ShardBurstTest, GlintsCatchTheSunAndPuffsSwellAndFade) {
  Eye({0, 1.0f, -5});
  ShardBurstDef def;
  def.shardCount = 60;
  def.glintShare = 1.0f;
  PuffDef puff;
  puff.count = 5;
  puff.startSize = 0.1f;
  puff.endSize = 0.6f;
  puff.lifetime = 0.5f;
  def.puffs = {puff};
  ShardBurst& burst = Burst({0, 1.0f, 0}, def);
  engine.Frame();
  int glinting = 0;
  // With the frame before the loop this makes 31 frames, about 0.52 seconds, just past the puffs'
  // lifetime of 0.5. Submesh 1 holds the glints and submesh 2 the puffs; an index count of 0 means
  // that nothing of that kind is drawn.
  for (int frame = 0; frame < 30; ++frame) {
    engine.Frame();
    glinting += burst.mesh()->GetSubMesh(1).indexCount > 0 ? 1 : 0;
  }
  EXPECT_GT(glinting, 20) << "spinning glass flashes the sun at the eye in most frames";
  EXPECT_EQ(burst.livePuffs(), 0) << "the puffs are gone after their half second";
  EXPECT_EQ(burst.mesh()->GetSubMesh(2).indexCount, 0u);
}

TEST_F(ShardBurstTest, HoldsStillWhileTheGameIsPausedAndLeavesTheSharedRandomStreamAlone) {
  Random::Global().Seed(99);
  // A second generator with the same seed foretells the first value of the shared stream. If
  // building or stepping the burst drew even one number from it, the next value would be a later
  // one and the comparison would fail.
  Random probe(99);
  const float expected = probe.Value();
  ShardBurst& burst = Burst({0, 1.0f, 0});
  engine.Frame();
  EXPECT_FLOAT_EQ(Random::Global().Value(), expected) << "the guns' spread draws stay as they were";

  Run(0.2f);
  const float age = burst.age();
  const glm::vec3 lo = burst.mesh()->boundsMin();
  Time::SetScale(0.0f);
  engine.Frames(30);
  EXPECT_FLOAT_EQ(burst.age(), age);
  EXPECT_EQ(burst.mesh()->boundsMin(), lo);
  Time::SetScale(1.0f);
  engine.Frame();
  EXPECT_GT(burst.age(), age);
}

TEST_F(ShardBurstTest, AFarBurstIsDrawnLargerWithinItsLimit) {
  Eye({0, 1.0f, -1});
  struct Case {
    float distance;
    float scale;
  };
  // The scale is the distance divided by growFrom, held between 1 and maxScale: 5 / 10 is raised
  // to 1, 20 / 10 gives 2, and 120 / 10 is cut to 2.5.
  for (const Case c : {Case{5.0f, 1.0f}, Case{20.0f, 2.0f}, Case{120.0f, 2.5f}}) {
    SCOPED_TRACE(c.distance);
    ShardBurstDef def;
    def.growFrom = 10.0f;
    def.maxScale = 2.5f;
    // The eye stands at z = -1, so taking 1 from the distance puts the burst exactly that far from
    // it.
    ShardBurst& burst = Burst({0, 1.0f, c.distance - 1.0f}, def);
    engine.Frame();
    EXPECT_NEAR(burst.appliedScale(), c.scale, 0.05f);
  }
}

}  // namespace
}  // namespace marksman::platform::testing
