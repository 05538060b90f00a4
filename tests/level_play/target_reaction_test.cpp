// What a shot does to the targets: bottles break once into shards that go,
// two targets of one shot share one popup, plates swing back and score every
// time, wreckable crates take the double blast, carriers sag, flying bullets
// stop on layer 23 and break what is on layer 22; every hit is heard beside
// the player.
#include <algorithm>

#include "level_play/bullet_mover.h"
#include "level_play/bullet_move.h"
#include "level_play/destroy.h"
#include "level_play/hit_audio.h"
#include "assets/game_clips.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "progress/saved_keys.h"
#include "level_play/ray_cast_design.h"
#include "level_play/shoot.h"
#include "platform/fpkit/shard_burst.h"
#include "platform/fpkit/wreckable_prop.h"
#include "platform/render/mesh_renderer.h"
#include "platform/physics/rigid_body.h"
#include "scenes/target_builders.h"
#include "shot_fixture.h"

namespace marksman::testing {
namespace {

using namespace platform;

// GoogleTest builds a new fixture object for each test, so every test here starts with its own
// engine, a cleared log, a reset session and the random generator seeded with 11. Pellet patterns
// therefore do not depend on which tests ran before.
class TargetReactionTest : public ShotFixture {};

TEST_F(TargetReactionTest, ABottleBreaksIntoShardsThatGoAndCannotScoreTwice) {
  Manger& director = Director();
  GameObject& bottle = engine.CreateObject("Green bottle");
  // The gun shoots from the origin along +Z, so a foot at y -0.1 lets the ray pass 0.1 above the
  // bottle's foot instead of under it.
  bottle.transform().SetPosition({0.0f, -0.1f, 8.0f});
  BulletDetecte& detect = AddBottleTarget(bottle, 15, &director);
  EXPECT_TRUE(bottle.CompareTag("bottle"));
  WeaponUnit& gun = Gun(0);
  // One frame must pass before the shot so that the new collider is in the physics world and the
  // ray can meet it.
  engine.Frame();

  // The shot destroys the bottle, so its fate is asked through a Ref; the plain reference must not
  // be used once the frame has ended.
  Ref<GameObject> whole(bottle);
  gun.Fire();
  EXPECT_EQ(Record(director).C_Score, 15);
  EXPECT_EQ(Manger::OneshotScore, 15);
  EXPECT_TRUE(LogHas("Green bottle")) << "the weapon logs what it hit";
  // The object itself lives on until the frame ends. Its collider is switched off at once, and
  // that keeps the second shot of this same frame from booking the 15 points again.
  EXPECT_FALSE(detect.GetComponent<Collider>()->enabled());
  gun.Fire();  // the same frame: the ray now meets the shards at most
  EXPECT_EQ(Record(director).C_Score, 15);

  std::vector<GameObject*> broken = engine.FindAllObjects("Green bottle broken");
  ASSERT_EQ(broken.size(), 1u);
  Ref<GameObject> shards(broken[0]);
  EXPECT_NEAR(glm::length(shards->transform().Position() - glm::vec3(0.0f, -0.1f, 8.0f)), 0.0f, 1e-4f);
  engine.Frame();
  EXPECT_FALSE(whole.alive()) << "the whole bottle goes at the end of the frame";
  const ShardBurst* burst = shards->GetComponent<ShardBurst>();
  ASSERT_NE(burst, nullptr);
  EXPECT_GE(burst->liveShards(), 30) << "many small shards, not a handful of blocks";
  EXPECT_LE(burst->liveShards(), 60);
  EXPECT_GT(burst->livePuffs(), 0) << "a splash and a puff of dust";
  Run(0.3f);
  const Mesh& drawn = *burst->mesh();
  // The diagonal of the mesh bounds measures how far the shards have spread, as all of them are
  // drawn in one mesh.
  EXPECT_GT(glm::length(drawn.boundsMax() - drawn.boundsMin()), 0.6f) << "the shards fly apart";
  ASSERT_EQ(drawn.SubMeshCount(), 3);
  // Three indices make a triangle, so more than 90 indices means more than 30 triangles of glass.
  EXPECT_GT(drawn.GetSubMesh(0).indexCount, 30u * 3u);
  EXPECT_TRUE(shards->GetComponent<MeshRenderer>()->MaterialFor(0)->transparent) << "the glass is see-through";
  // With the 0.3 s already run, this ends past the debris timer whatever its length.
  Run(kDebrisSeconds);
  EXPECT_FALSE(shards.alive()) << "and are gone after their timer";
}

TEST_F(TargetReactionTest, OneShotgunShotHittingTwoTargetsBooksBothInOnePopup) {
  Manger& director = Director(LevelManager::WeaponType::Shotgun);
  // Boxes 0.6 wide centred on x -0.35 and 0.35 leave a gap from -0.05 to 0.05. A pellet flying
  // dead straight passes between them, so the hits on both must come from the spread of one shot.
  const glm::vec3 size{0.6f, 1.0f, 0.1f};
  Target("Left bottle", {-0.35f, -0.5f, 5.0f}, size, [&](GameObject& o) { AddBottleTarget(o, 10, &director); });
  Target("Right bottle", {0.35f, -0.5f, 5.0f}, size, [&](GameObject& o) { AddBottleTarget(o, 25, &director); });
  WeaponUnit& gun = Gun(1, 12, 8.0f);
  engine.Frame();

  gun.Fire();
  // A broken bottle leaves nothing in the world: the pellets after the first
  // on each bottle fly on through where it stood.
  EXPECT_GE(gun.lastShotHits(), 2) << "pellets reached both bottles";
  // 10 + 25 = 35. A bottle that booked a second pellet would push the sum above that.
  EXPECT_EQ(Record(director).C_Score, 35) << "each bottle once, in the frame of the shot";
  EXPECT_EQ(Manger::OneshotScore, 35) << "the popup shows the sum of both";
  Run(0.8f);
  EXPECT_EQ(Manger::OneshotScore, 0) << "and closes";
}

TEST_F(TargetReactionTest, APlateSwingsBackAndScoresOnEveryHit) {
  Manger& director = Director();
  GameObject& plate = engine.CreateObject("Plate");
  plate.transform().SetPosition({0.0f, -0.35f, 12.0f});
  BulletDetecte& detect = AddPlateTarget(plate, 30, &director);
  WeaponUnit& gun = Gun(0);
  engine.Frame();
  // Taken before the first hit, as both later angles are measured against this pose rather than
  // against the identity rotation.
  const glm::quat upright = plate.transform().Rotation();

  // The score adds up over the passes, 30 and then 60. Each pass runs 1.3 s in all, so the second
  // shot meets a plate that stands upright again.
  for (int hit = 1; hit <= 2; ++hit) {
    gun.Fire();
    EXPECT_EQ(Record(director).C_Score, 30 * hit);
    EXPECT_TRUE(detect.anim_hit->CurrentStateInfo().IsName("backchain"));
    Run(0.3f);
    EXPECT_GT(AngleBetween(plate.transform().Rotation(), upright), 45.0f) << "knocked back";
    Run(1.0f);
    EXPECT_LT(AngleBetween(plate.transform().Rotation(), upright), 1.0f) << "and up again";
  }
}

TEST_F(TargetReactionTest, AWreckableTakesTwoBlastsPerHitAroundItsBooking) {
  Manger& director = Director();
  GameObject& crate = engine.CreateObject("Crate");
  crate.transform().SetPosition({0.0f, -0.4f, 15.0f});
  AddCrateTarget(crate, 20, &director);
  EXPECT_EQ(crate.name(), "Destroy");
  WreckableProp& prop = *crate.GetComponent<WreckableProp>();
  // Chosen so that the first hit leaves the crate standing and the second breaks it: one hit takes
  // 200 in its two blasts, 300 - 200 leaves 100, and the next 200 is more than what remains.
  prop.hitPoints = 300.0f;
  WeaponUnit& gun = Gun(0);
  engine.Frame();

  gun.Fire();
  EXPECT_FLOAT_EQ(prop.hitPoints, 100.0f);
  EXPECT_FALSE(prop.broken());
  EXPECT_EQ(Record(director).C_Score, 20);
  engine.Frame();
  gun.Fire();
  EXPECT_TRUE(prop.broken());
  EXPECT_EQ(Record(director).C_Score, 40) << "the hit that breaks it still scores";
  // The crate object is called "Destroy" since it was made a target, yet its debris is looked up
  // under the name it was created with.
  EXPECT_EQ(engine.FindAllObjects("Crate planks").size(), 1u);
}

// The voices the silent back end was handed: the hit heard beside the player
// (2D) and the copy placed at the target (3D).
struct Heard {
  // Counts of matching voices. A test that reads flatGain should also check that flat is 1,
  // because the gain kept is that of the last flat voice found.
  int flat = 0;
  int placed = 0;
  float flatGain = 0.0f;
};
// Scans the back end's voices for those playing this very clip. Clips are compared by pointer, so
// the caller has to pass the shared clip the game plays, not an equal one.
Heard HeardOf(Engine& engine, const AudioClipPtr& clip) {
  auto* backend = dynamic_cast<NullAudioBackend*>(&engine.GetService<AudioSystem>()->backend());
  // An ASSERT cannot be used in a function that returns a value, so a wrong back end is recorded
  // as a failure here and the empty result below avoids the null pointer.
  EXPECT_NE(backend, nullptr);
  Heard h;
  if (!backend) return h;
  for (const auto& v : backend->voices()) {
    // Entries with id 0 are passed over and do not count as heard.
    if (v.id == 0 || v.clip != clip) continue;
    if (v.params.spatial) {
      ++h.placed;
    } else {
      ++h.flat;
      h.flatGain = v.params.gain;
    }
  }
  return h;
}

TEST_F(TargetReactionTest, EveryKindOfTargetIsHeardBesideThePlayerWithTheScoreCue) {
  const GameClips& clips = GameClips::Shared();
  // Made first, as the clips' own thread has them by a level's first shot:
  // these check what is heard and how loud, not when a clip is made.
  for (const platform::AudioClipPtr& clip : GameClips::Shared().All()) clip->Prepare();
  struct Case {
    const char* kind;
    // A plain function pointer, so the entries may be builder functions or lambdas without
    // captures; a lambda that captures would not convert.
    BulletDetecte& (*make)(GameObject&, int, Manger*);
    AudioClipPtr hit;
    int placedCopies;  ///< what the target's reaction places in the world
  };
  const Case cases[] = {
      {"bottle", [](GameObject& o, int p, Manger* m) -> BulletDetecte& { return AddBottleTarget(o, p, m); },
       clips.glassBreak, 1},
      {"plate", AddPlateTarget, clips.steelRing, 0},
      // A crate that takes every pellet of the shot before it breaks.
      {"crate", [](GameObject& o, int p, Manger* m) -> BulletDetecte& {
         BulletDetecte& d = AddCrateTarget(o, p, m);
         o.GetComponent<WreckableProp>()->hitPoints = 1e6f;
         return d;
       },
       clips.woodCrack, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each pass has its own director and target, which the clean-up at the end of the loop removes
    // again.
    Manger& director = Director();
    Target("Target", {0.0f, -0.5f, 40.0f}, {0.6f, 1.0f, 0.3f}, [&](GameObject& o) { c.make(o, 10, &director); });
    // Twelve pellets on one target: one hit sound, not twelve stacked.
    WeaponUnit& gun = Gun(1, 12, 0.3f);
    engine.Frame();
    gun.Fire();
    ASSERT_GE(gun.lastShotHits(), 1);
    // The bottle is left out because it breaks at the first pellet and lets the others through.
    // The plate and the crate stay, and only with several hits on them does a single sound prove
    // anything.
    if (c.placedCopies == 0) {
      EXPECT_GT(gun.lastShotHits(), 1) << "pellets to share one sound";
    }
    engine.Frame();
    const Heard hit = HeardOf(engine, c.hit);
    EXPECT_EQ(hit.flat, 1);
    EXPECT_EQ(hit.placed, c.placedCopies) << "the placed copy is kept";
    EXPECT_NEAR(hit.flatGain, HitAudio::kHitLevel, 1e-4f) << "6 dB under a shot at full volume";
    const Heard cue = HeardOf(engine, clips.scoreCue);
    EXPECT_EQ(cue.flat, 1) << "the hit booked points";
    EXPECT_NEAR(cue.flatGain, HitAudio::kCueLevel, 1e-4f);
    // Clears the scene so that the next kind of target is not hidden behind this one. The wait
    // after it matters too: the score cue is common to all three kinds, and one still playing
    // would be counted in the next pass.
    for (GameObject* o : engine.scenes().ActiveScene().RootObjects()) engine.Destroy(*o);
    Run(2.0f);  // the one-shots end
  }
}

TEST_F(TargetReactionTest, HitSoundsFollowTheSoundLevelAndOnlyBookedPointsCue) {
  const GameClips& clips = GameClips::Shared();
  // Made first, as the clips' own thread has them by a level's first shot:
  // these check what is heard and how loud, not when a clip is made.
  for (const platform::AudioClipPtr& clip : GameClips::Shared().All()) clip->Prepare();
  // Stored before the shot, so the hit is expected at half of kHitLevel.
  engine.store().SetFloat(keys::kSound, 0.5f);
  Manger& director = Director();
  // Worth 0 points on purpose: the ring must sound while the score cue stays silent.
  Target("Plate", {0.0f, -0.5f, 12.0f}, {0.6f, 1.0f, 0.1f}, [&](GameObject& o) { AddPlateTarget(o, 0, &director); });
  WeaponUnit& gun = Gun(0);
  engine.Frame();
  gun.Fire();
  engine.Frame();
  const Heard ring = HeardOf(engine, clips.steelRing);
  EXPECT_EQ(ring.flat, 1);
  EXPECT_NEAR(ring.flatGain, 0.5f * HitAudio::kHitLevel, 1e-4f);
  EXPECT_EQ(HeardOf(engine, clips.scoreCue).flat, 0) << "a hit worth no points books none";
}

TEST_F(TargetReactionTest, ACarrierSagsWhenATargetOnItIsHit) {
  Manger& director = Director();
  GameObject& shelf = engine.CreateObject("Shelf");
  shelf.transform().SetPosition({0.0f, -2.4f, 10.0f});
  marksman::Destroy& carrier = AddCarrier(shelf);
  GameObject& bottle = engine.CreateObject("Bottle", &shelf.transform());
  // The shelf's -2.4 plus the local 2.25 puts the bottle's foot at y -0.15, so the ray at y 0
  // meets the bottle and not the shelf below it.
  bottle.transform().SetLocalPosition({0.0f, 2.25f, 0.0f});
  AddBottleTarget(bottle, 15, &director);
  WeaponUnit& gun = Gun(0);
  engine.Frame();
  Animator& animator = *carrier.GetComponent<Animator>();
  EXPECT_FALSE(animator.GetBool("Destroy"));

  gun.Fire();
  // The flag is set within the shot itself; the collapse state and the tilt are checked only after
  // the animation has had time to run.
  EXPECT_TRUE(animator.GetBool("Destroy"));
  Run(0.6f);
  EXPECT_TRUE(animator.CurrentStateInfo().IsName("Collapse"));
  EXPECT_GT(AngleBetween(shelf.transform().Rotation(), glm::quat(1, 0, 0, 0)), 10.0f);
}

TEST_F(TargetReactionTest, AMoverBulletBreaksLayer22FliesOnScoresAndStopsOnLayer23) {
  Manger& director = Director();
  // Thick enough that a bullet of 10 m/s overlaps each for several physics steps.
  GameObject& glass = Target("Pane", {0, -0.5f, 2}, {1, 1, 0.3f}, [](GameObject& o) { o.SetLayer(22); });
  Target("Bottle", {0, -0.5f, 4}, {1, 1, 0.3f}, [&](GameObject& o) { AddBottleTarget(o, 10, &director); });
  Target("Wall", {0, -0.5f, 6}, {1, 1, 0.3f}, [](GameObject& o) { o.SetLayer(23); });
  GameObject& bullet = engine.CreateObject("Bullet");
  bullet.AddComponent<SphereCollider>().SetTrigger(true);
  bullet.GetComponent<SphereCollider>()->SetRadius(0.15f);
  bullet.AddComponent<BulletMover>();
  Ref<GameObject> paneRef(glass);
  Ref<GameObject> bulletRef(bullet);

  // At 10 m/s the bullet is near z 3 after this run, beyond the pane at 2. The next two runs take
  // it to about 5, beyond the bottle at 4, and then to where the wall at 6 must have stopped it.
  Run(0.3f);
  EXPECT_FALSE(paneRef.alive()) << "layer 22 is broken through";
  EXPECT_TRUE(bulletRef.alive());
  Run(0.2f);
  EXPECT_EQ(Record(director).C_Score, 10);
  EXPECT_TRUE(bulletRef.alive()) << "a target does not stop the bullet";
  Run(0.2f);
  EXPECT_FALSE(bulletRef.alive()) << "layer 23 stops it";
  EXPECT_TRUE(LogHas("Wall"));
}

TEST_F(TargetReactionTest, AWeaponFiringBulletObjectsScoresWhenTheyReachTheTarget) {
  Manger& director = Director();
  Target("Bottle", {0, -0.5f, 6}, {0.6f, 1, 0.3f}, [&](GameObject& o) { AddBottleTarget(o, 15, &director); });
  WeaponUnit& gun = Gun(0);
  // With a template set, Fire sends out an object built by this function instead of tracing a ray,
  // so points come only when the round's trigger touches the target.
  gun.projectileTemplate = std::make_shared<const Prefab>(Prefab{"Round", [](GameObject& root) {
    auto& c = root.AddComponent<SphereCollider>();
    c.SetRadius(0.15f);
    c.SetTrigger(true);
    root.AddComponent<BulletMover>().speed = 12.0f;
  }});
  engine.Frame();
  gun.Fire();
  EXPECT_EQ(Record(director).C_Score, 0) << "nothing is traced";
  // The round's front touches the bottle after about 5.7 m: 6 less half the box depth and less its
  // own radius. At 12 m/s that takes 0.475 s.
  Run(0.6f);
  EXPECT_EQ(Record(director).C_Score, 15) << "the round reached the bottle";
  Run(2.0f);
  EXPECT_TRUE(engine.FindAllObjects("Round").empty()) << "and went after its two seconds";
}

TEST_F(TargetReactionTest, AMoverBulletThatMeetsNothingGoesAfterTwoSeconds) {
  GameObject& bullet = engine.CreateObject("Bullet");
  bullet.AddComponent<SphereCollider>().SetTrigger(true);
  bullet.AddComponent<BulletMover>().speed = 20.0f;
  Ref<GameObject> ref(bullet);
  Run(1.0f);
  EXPECT_NEAR(bullet.transform().Position().z, 20.0f, 0.5f);
  // Brings the total to 2.05 s, just past the bullet's two seconds.
  Run(1.05f);
  EXPECT_FALSE(ref.alive());
}

TEST_F(TargetReactionTest, ATriggerBulletRestoresTheTimeScaleOnItsFirstContact) {
  Target("Wall", {0, -0.5f, 1}, {1, 1, 0.1f}, [](GameObject& o) { o.SetLayer(23); });
  GameObject& bullet = engine.CreateObject("Slow bullet");
  bullet.AddComponent<SphereCollider>().SetTrigger(true);
  bullet.AddComponent<Shoot>();
  Time::SetScale(0.25f);
  // The bullet is still at the origin, clear of the wall, so this frame shows that the slow motion
  // lasts until there is a contact.
  engine.Frame();
  EXPECT_FLOAT_EQ(Time::Scale(), 0.25f);
  // Placed inside the wall by hand, so the contact does not depend on how the bullet flies.
  bullet.transform().SetPosition({0, 0, 1});
  Run(0.2f);
  EXPECT_FLOAT_EQ(Time::Scale(), 1.0f);
  // This bullet is switched off, not destroyed, so the plain reference can still be read here.
  EXPECT_FALSE(bullet.activeSelf()) << "layer 23 stops it";
}

TEST_F(TargetReactionTest, TheTestShooterFiresAPhysicsBulletAtTheAimedPointOnF) {
  Target("Board", {0, -0.5f, 10}, {2, 1, 0.2f}, [](GameObject&) {});
  GameObject& shooter = engine.CreateObject("Shooter");
  GameObject& aim = engine.CreateObject("AimPoint");
  aim.transform().SetPosition({0.0f, 0.0f, 1.0f});
  RayCastDesign& design = shooter.AddComponent<RayCastDesign>();
  design.Aim_Point = aim;
  design.Bullet_Object = std::make_shared<const Prefab>(Prefab{"Test bullet", [](GameObject& root) {
    root.AddComponent<SphereCollider>().SetRadius(0.05f);
    // Without gravity the bullet keeps to the straight line towards the aimed point.
    root.AddComponent<RigidBody>().SetUseGravity(false);
    root.AddComponent<BulletMove>().Distance = 200.0f;
  }});
  engine.Frame();
  EXPECT_TRUE(engine.FindAllObjects("Test bullet").empty());

  // The key is held for a single frame, and exactly one bullet is expected from it.
  engine.input().PressKey("F");
  engine.Frame();
  engine.input().ReleaseKey("F");
  EXPECT_TRUE(LogHas("Go"));
  std::vector<GameObject*> bullets = engine.FindAllObjects("Test bullet");
  ASSERT_EQ(bullets.size(), 1u);
  Ref<GameObject> ref(bullets[0]);
  BulletMove& move = *bullets[0]->GetComponent<BulletMove>();
  // The board is 0.2 thick and centred on z 10, so its near face, where the aim ray lands, is at
  // 9.9.
  EXPECT_NEAR(move.hitpoint.z, 9.9f, 1e-3f);
  Run(0.2f);
  EXPECT_GT(ref->transform().Position().z, 1.5f) << "pushed towards the aimed point";
  Run(2.0f);
  EXPECT_FALSE(ref.alive());
}

}  // namespace
}  // namespace marksman::testing
