// What the player sees of aiming and hitting, in the running game scene: the
// hit marker flashes in the frame of the hit and goes, the popup lands with a
// bounce, the crosshair steps aside for the scope's reticle, and a shotgun's
// ring follows the view's zoom.
#include <gtest/gtest.h>

#include "game_scene_world.h"
#include "level_play/aim_marks.h"
#include "level_play/bullet_detecte.h"
#include "level_play/hit_marker.h"
#include "level_play/pop_bounce.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace marksman {
namespace {

using namespace platform;

TEST(HitFeedback, TheMarkerShowsInTheFrameOfTheHitAndGoesWithoutTouchingThePoints) {
  testing::GameWorld w({.level = 0, .adsRemoved = true});
  w.Frames(2);
  w.Run(1.0);
  ASSERT_TRUE(HitMarker::Instance);
  GameObject& mark = HitMarker::Instance->mark->gameObject();
  EXPECT_FALSE(mark.activeSelf());
  BulletDetecte* target = w.director().L_Props[0]->GetComponentInChildren<BulletDetecte>();
  ASSERT_NE(target, nullptr);
  const int before = w.record().C_Score;
  target->BulletHit("plate");  // a hit that breaks nothing
  EXPECT_TRUE(mark.activeSelf()) << "seen in the frame of the hit";
  EXPECT_EQ(w.record().C_Score, before + target->GetScore) << "booked as before";
  w.Run(HitMarker::kShowSeconds + 0.05);
  EXPECT_FALSE(mark.activeSelf());
}

TEST(HitFeedback, ThePopupGrowsPastFullSizeAndSettlesOnIt) {
  EXPECT_NEAR(PopBounce::ScaleAt(0.0f), PopBounce::kStartScale, 1e-4f);
  float peak = 0.0f;
  for (float t = 0.0f; t < PopBounce::kSeconds; t += 0.01f) peak = std::max(peak, PopBounce::ScaleAt(t));
  EXPECT_GT(peak, 1.03f) << "a bounce";
  EXPECT_LT(peak, 1.2f) << "a little one";
  EXPECT_EQ(PopBounce::ScaleAt(PopBounce::kSeconds), 1.0f);
  EXPECT_EQ(PopBounce::ScaleAt(5.0f), 1.0f);
}

TEST(HitFeedback, TheCrosshairStepsAsideUnderTheScopeAndTheShotgunRingFollowsTheZoom) {
  {
    testing::GameWorld w({.level = 0, .adsRemoved = true});  // a rifle level
    w.Frames(2);
    w.Run(1.0);
    Image& cross = *w.director().crossHair->GetComponent<Image>();
    EXPECT_TRUE(cross.enabled());
    w.engine().input().HoldAxis("Fire1", 1.0f);
    w.Run(0.5);
    EXPECT_TRUE(GameManager::instance->scopeImg->gameObject().activeSelf());
    EXPECT_FALSE(cross.enabled()) << "only the scope's reticle is on screen";
    w.engine().input().HoldAxis("Fire1", 0.0f);
    w.Run(0.2);
    EXPECT_TRUE(cross.enabled());
  }
  testing::GameWorld w({.level = 1, .adsRemoved = true});  // a shotgun level
  w.Frames(2);
  w.Run(1.0);
  EXPECT_FALSE(w.director().crossHair->activeSelf()) << "the director hides it on shotgun levels";
  auto rings = w.engine().FindAllObjects("SpreadRing");
  ASSERT_EQ(rings.size(), 1u);
  GameObject& ring = *rings.front();
  EXPECT_TRUE(ring.activeSelf());
  const float rest = ring.GetComponent<RectTransform>()->sizeDelta().x;
  w.engine().input().HoldAxis("Fire1", 1.0f);
  w.Run(0.8);
  const float raised = ring.GetComponent<RectTransform>()->sizeDelta().x;
  EXPECT_GT(raised, rest * 1.5f) << "the pattern looks bigger through the zoom";
  EXPECT_NEAR(raised, AimMarks::RingDiameter(GameManager::instance->CurrentWeapon->spreadAngle,
                                             GameManager::instance->CurrentWeapon->zoomFov, 1080.0f),
              raised * 0.25f);
  w.engine().input().HoldAxis("Fire1", 0.0f);
  w.Frames(1);
}

}  // namespace
}  // namespace marksman
