// The guns in the hands: every gun's model has what a gun and its holder
// need, the recoil kicks the view by the gun's figure and settles back on the
// aim within the fire interval without moving where a shot goes, and the
// action cycles on the shared cycle timings.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include <glm/gtc/constants.hpp>

#include "assets/gun_models.h"
#include "first_person/gun_cycle.h"
#include "level_play/rig_fixture.h"
#include "platform/fpkit/weapon_unit.h"

namespace marksman::testing {
namespace {

using namespace platform;

// Puts the rifles first and appends the shotguns. The list is built afresh on each call, so the
// model test can call it again at its end just to get the number of guns.
std::vector<GunDef> EveryGun() {
  std::vector<GunDef> guns = PlayerRigDef::DefaultSnipers();
  for (const GunDef& g : PlayerRigDef::DefaultShotguns()) guns.push_back(g);
  return guns;
}

// Counts exact name matches, so a check against 1 catches a part built twice as well as one that
// is missing.
int CountNamed(const GunModel& m, const char* name) {
  return static_cast<int>(std::count_if(m.parts.begin(), m.parts.end(), [name](const GunPart& p) { return p.name == name; }));
}

TEST(GunModels, EveryGunHasItsOwnModelWithBarrelStockActionAndTwoGlovedHands) {
  std::set<std::string> looks;
  for (const GunDef& gun : EveryGun()) {
    SCOPED_TRACE(gun.name);
    const GunModel m = DescribeGun(gun.name, gun.category, gun.look);
    EXPECT_TRUE(m.Has(GunPartKind::Barrel));
    EXPECT_TRUE(m.Has(GunPartKind::Receiver));
    EXPECT_TRUE(m.Has(GunPartKind::Stock));
    EXPECT_TRUE(m.Has(GunPartKind::Hand));
    EXPECT_EQ(CountNamed(m, "RightPalm"), 1);
    EXPECT_EQ(CountNamed(m, "LeftPalm"), 1);
    if (gun.category == 0) {
      EXPECT_TRUE(m.Has(GunPartKind::Scope) && m.Has(GunPartKind::Lens)) << "a rifle carries a scope with a lens";
      EXPECT_EQ(m.action, GunAction::Bolt);
      EXPECT_TRUE(m.Has(GunPartKind::Bolt));
    } else {
      EXPECT_EQ(m.action, GunAction::Pump);
      EXPECT_TRUE(m.Has(GunPartKind::Pump));
    }
    // The flash leaves from the front of the barrel (or of its brake).
    float front = -1.0f;
    // Finds the greatest z that a barrel part reaches. A box reaches half its z size from its
    // centre, another shape half its length scaled by |axis.z|, so a tube lying across the gun
    // adds nothing. A tube centred at z 0.4, 0.6 long and pointing along z, ends at 0.4 + 0.3 =
    // 0.7.
    for (const GunPart& p : m.parts) {
      if (p.kind != GunPartKind::Barrel) continue;
      const float reach = p.shape == GunShape::Box ? p.size.z * 0.5f : p.length * 0.5f * std::abs(p.axis.z);
      front = std::max(front, p.centre.z + reach);
    }
    EXPECT_NEAR(m.muzzle.z, front, 0.005f);
    // Every part has a size, and the meshes cover the frame and the hands.
    for (const GunPart& p : m.parts) {
      // A box is judged by its thinnest side, so one flat side is enough to fail; other shapes are
      // judged by their radius alone.
      EXPECT_GT(p.shape == GunShape::Box ? std::min({p.size.x, p.size.y, p.size.z}) : p.radius, 0.0f) << p.name;
    }
    const std::vector<GunMesh> meshes = BuildGunMeshes(m);
    bool glove = false;
    for (const GunMesh& mesh : meshes) {
      EXPECT_GT(mesh.mesh->TriangleCount(), 0u);
      glove = glove || mesh.surface == GunSurface::Glove;
    }
    EXPECT_TRUE(glove);
    EXPECT_FALSE(SideOutlines(m).empty());
    // The key joins the part count, the muzzle's z and the red of the wood colour. Two guns count
    // as different when at least one of these differs, and std::to_string keeps six decimals, so a
    // smaller difference is lost.
    looks.insert(std::to_string(m.parts.size()) + "/" + std::to_string(m.muzzle.z) + "/" +
                 std::to_string(m.colors[static_cast<std::size_t>(GunSurface::Wood)].x));
  }
  // The set drops equal keys, so two guns with the same key leave it smaller than the list of
  // guns.
  EXPECT_EQ(looks.size(), EveryGun().size()) << "no two guns look alike";
}

TEST(GunModels, TheActionRestsOutsideItsCycleAndTravelsAllTheWayWithinIt) {
  for (GunAction action : {GunAction::Bolt, GunAction::Pump}) {
    const float start = action == GunAction::Bolt ? gun_cycle::kBoltStart : gun_cycle::kPumpStart;
    const float length = action == GunAction::Bolt ? gun_cycle::kBoltLength : gun_cycle::kPumpLength;
    // Covers times before the shot, at it, just before the cycle, at its very end and long after.
    // The end itself already counts as rest, and the comparison with zero is exact, so a pose that
    // only fades close to zero fails here.
    for (float t : {-1.0f, 0.0f, start - 0.01f, start + length, start + length + 1.0f}) {
      const ActionPose pose = ActionPoseAt(action, t, start, length);
      EXPECT_EQ(pose.lift, 0.0f) << t;
      EXPECT_EQ(pose.travel, 0.0f) << t;
    }
    EXPECT_NEAR(ActionPoseAt(action, start + length * 0.5f, start, length).travel, 1.0f, 1e-4f);
  }
  EXPECT_NEAR(ActionPoseAt(GunAction::Bolt, gun_cycle::kBoltStart + gun_cycle::kBoltLength * 0.35f, gun_cycle::kBoltStart,
                           gun_cycle::kBoltLength).lift, 1.0f, 1e-4f)
      << "the bolt stays lifted while it slides";
  // With a start of 0.22 and a length of 0.4, the time 0.4 is (0.4 - 0.22) / 0.4 = 45% into the
  // cycle, where a pump is well on its way but must show no lift.
  EXPECT_EQ(ActionPoseAt(GunAction::Pump, 0.4f, 0.22f, 0.4f).lift, 0.0f) << "a pump never turns";
}

class GunRecoilTest : public RigFixture {
 protected:
  Transform& View() { return rig.mainCamera->transform(); }
  // Degrees above the horizon of a unit vector: a y of 0.5 gives 30. The clamp keeps a y rounded
  // to just over 1 from turning asin into NaN.
  static float PitchOf(const glm::vec3& forward) { return glm::degrees(std::asin(std::clamp(forward.y, -1.0f, 1.0f))); }
  // The clamp guards acos against a dot product rounded past 1. Next to 1 a float moves in steps
  // of about 6e-8, which acos turns into roughly 0.02 degrees, so the tests' limit of 1e-3 is met
  // only when the dot product rounds to 1 itself.
  static float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
  }
};

TEST_F(GunRecoilTest, AShotKicksTheViewByTheGunsRecoilAndItSettlesOnTheAimWithinTheFireInterval) {
  // Both weapons run in one engine, one level after the other, which is why the body ends by
  // clearing the scene.
  for (auto type : {LevelManager::WeaponType::Sniper, LevelManager::WeaponType::Shotgun}) {
    SCOPED_TRACE(static_cast<int>(type));
    BuildLevel(type, 5, 100);
    Run(0.5f);
    const glm::vec3 aim = View().Forward();
    const float restPitch = PitchOf(aim);
    const float aimPitch = rig.look->vertical;
    WeaponUnit& unit = Current();
    ASSERT_GT(unit.recoil, 0.0f);

    HoldFire(0.3f);
    const float shotAt = unit.lastFireTime();
    ASSERT_GT(shotAt, 0.0f) << "the release fired";
    float peak = 0.0f;
    float settledAt = -1.0f;
    // Steps one frame at a time from the shot to the end of the fire interval, so the peak and the
    // moment of settling are both read from the view as it is drawn.
    while (Time::Now() < shotAt + unit.fireInterval) {
      engine.Frame();
      const float kick = PitchOf(View().Forward()) - restPitch;
      peak = std::max(peak, kick);
      // The test on peak keeps a frame before the kick shows, when the view is still on the aim,
      // from passing as settled. The test on settledAt keeps the first such moment rather than the
      // last.
      if (settledAt < 0.0f && peak > 0.0f && AngleBetween(View().Forward(), aim) < 1e-3f) settledAt = Time::Now();
    }
    // The kick is sampled once a frame and can miss its true top, hence the 5% margin: a recoil of
    // 2 degrees may read from 1.9 to 2.1.
    EXPECT_NEAR(peak, unit.recoil, unit.recoil * 0.05f) << "the view kicks up by the gun's recoil";
    EXPECT_GT(settledAt, shotAt);
    EXPECT_LE(settledAt, shotAt + unit.fireInterval) << "and is back on the aim before the gun is ready";
    EXPECT_LT(AngleBetween(View().Forward(), aim), 1e-3f);
    EXPECT_EQ(rig.look->vertical, aimPitch) << "the aim itself never moved";
    // The next pass builds its own level in the same engine, so this one's objects are destroyed
    // first and a frame is run after that.
    for (GameObject* o : engine.scenes().ActiveScene().RootObjects()) engine.Destroy(*o);
    engine.Frame();
  }
}

TEST_F(GunRecoilTest, AShotWhileTheViewStillKicksGoesWhereTheAimIsNotWhereTheViewLooks) {
  BuildLevel(LevelManager::WeaponType::Sniper, 5, 100);
  Run(0.5f);
  const glm::vec3 aim = View().Forward();
  HoldFire(0.3f);  // at the open sky: nothing to hit
  EXPECT_LT(AngleBetween(Current().lastShotDirections().front(), aim), 1e-3f) << "the first shot leaves before the kick";
  // The score starts from zero after the first shot, so the 15 checked at the end can come from
  // the second shot alone.
  EXPECT_EQ(Record(*director).C_Score, 0);
  // A bottle on the aim, put up while the view is near the top of its kick.
  BottleAhead(20.0f, 15);
  Run(0.05f);
  const float kicked = AngleBetween(View().Forward(), aim);
  // Without a kick this large the test would prove little, as a shot along the view could still
  // strike the bottle. At 20 m, 0.8 m is an angle of about 2.3 degrees.
  ASSERT_GT(kicked, Current().recoil * 0.8f) << "the view is well above the bottle (20 m: 0.8 m over it)";
  // Called directly, without another HoldFire, so the shot leaves in the same frame in which the
  // kick was measured.
  ASSERT_EQ(Current().Fire(), FireResult::Fired);
  EXPECT_LT(AngleBetween(Current().lastShotDirections().front(), aim), 1e-3f);
  EXPECT_EQ(Record(*director).C_Score, 15) << "the shot took the bottle on the aim";
}

TEST_F(GunRecoilTest, TheBoltCyclesOnTheSharedTimingsAndTheFlashAndSmokeShowAfterTheShot) {
  BuildLevel(LevelManager::WeaponType::Sniper, 5, 100);
  Run(0.5f);
  GameObject& slot = *rig.slots[static_cast<std::size_t>(kSniperSlot)];
  GameObject* bolt = slot.Child("Model/Mesh/Bolt");
  GameObject* flash = slot.Child("Model/Mesh/Muzzle/Flash");
  GameObject* smoke = slot.Child("Model/Mesh/Muzzle/Smoke");
  ASSERT_TRUE(bolt && flash && smoke);
  // A local position, so the kick of the view above it does not show up as movement of the bolt.
  const glm::vec3 rest = bolt->transform().LocalPosition();
  EXPECT_FALSE(flash->activeSelf());

  HoldFire(0.3f);
  const float shotAt = Current().lastFireTime();
  EXPECT_TRUE(flash->activeSelf()) << "the flash shows at the shot";
  Run(0.1f);
  EXPECT_FALSE(flash->activeSelf()) << "for about 50 ms";
  EXPECT_TRUE(smoke->activeSelf());
  // Exact equality holds here only while kBoltStart is later than this moment, about 0.1 s after
  // the shot.
  EXPECT_EQ(bolt->transform().LocalPosition(), rest) << "the bolt waits for the cycle to start";
  while (Time::Now() < shotAt + gun_cycle::kBoltStart + gun_cycle::kBoltLength * 0.5f) engine.Frame();
  // Half the cycle is where ActionPoseAt gives its full travel of 1; the bolt slides towards -z,
  // away from the muzzle.
  EXPECT_LT(bolt->transform().LocalPosition().z, rest.z - 0.05f) << "drawn back in the middle of the cycle";
  while (Time::Now() < shotAt + gun_cycle::kBoltStart + gun_cycle::kBoltLength + 0.05f) engine.Frame();
  EXPECT_NEAR(glm::distance(bolt->transform().LocalPosition(), rest), 0.0f, 1e-5f) << "and home again after it";
}

}  // namespace
}  // namespace marksman::testing
