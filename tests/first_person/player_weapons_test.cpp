// The weapon inventory: start-up, the timed switch and its grace periods,
// refusals, next and previous with wrapping, drops, and the weapon audio.
#include "level_play/rig_fixture.h"
#include "progress/saved_keys.h"
#include "assets/game_clips.h"
#include "platform/fpkit/input_map.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"

#include <optional>

namespace marksman::testing {
namespace {

using namespace platform;

class PlayerWeaponsTest : public RigFixture {
 protected:
  PlayerWeapons& weapons() { return *rig.weapons; }
  WeaponUnit& Unit(int slot) { return *weapons().UnitOfSlot(slot); }
  Animator& SlotAnimator(int slot) { return *weapons().AnimatorOfSlot(slot); }
  bool Shown(int slot) { return rig.slots[static_cast<std::size_t>(slot)]->activeSelf(); }
  /// A key held for one frame.
  void Tap(const char* key) {
    // The key has to be down while the frame runs, since that is when input is read. The release
    // is left for the next frame, so callers run more time before they check the result.
    engine.input().PressKey(key);
    engine.Frame();
    engine.input().ReleaseKey(key);
  }
  /// Past the start-up grace and any switch window.
  void Settle() { Run(2.5f); }
};

TEST_F(PlayerWeaponsTest, StartUpShowsTheFirstWeaponAtOnceAndCountsTheOthers) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  engine.Frame();
  EXPECT_EQ(weapons().currentWeapon, 3);
  for (int slot = 0; slot < weapons().slotCount(); ++slot) {
    EXPECT_EQ(Shown(slot), slot == 3) << slot;
    EXPECT_EQ(Unit(slot).weaponNumber, slot);
  }
  EXPECT_EQ(rig.body->GetComponent<SightsControl>()->gunObj.get(), rig.slots[3]);
  EXPECT_EQ(rig.status->currentWeaponUnit.get(), &Unit(3));
  EXPECT_EQ(rig.camera->gun.get(), rig.slots[3]);
  EXPECT_TRUE(SlotAnimator(3).CurrentStateInfo().IsName("Idle")) << "a switch in the first 2 s ends at once in idle";
  EXPECT_EQ(weapons().switchAudio()->OneShotCount(), 0) << "and in the first second makes no sound";
  EXPECT_FALSE(Unit(0).haveWeapon) << "choosing a gun empties the hands";
  EXPECT_FALSE(Unit(1).droppable);
  EXPECT_FALSE(Unit(1).addsToTotalWeaps);
  EXPECT_EQ(weapons().totalWeapons, 4) << "slots 2 to 5; the backup slot 1 does not count";
  EXPECT_LT(rig.slots[3]->transform().LocalPosition().y, -0.2f) << "it starts low and rises";
}

TEST_F(PlayerWeaponsTest, ALaterSwitchLowersForAFifthOfASecondThenRaisesTheNewGun) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  engine.store().SetFloat(keys::kMusic, 0.5f);
  Settle();
  weapons().SelectCustomWeapon(4);
  // No frame has run since the call, so this shows that the firing control is set inside
  // SelectCustomWeapon itself, while the visible gun changes in later frames.
  EXPECT_EQ(control->CurrentWeapon.get(), &Unit(4)) << "the firing control follows at once";
  engine.Frame();
  EXPECT_TRUE(Shown(3));
  EXPECT_FALSE(Shown(4));
  EXPECT_FLOAT_EQ(rig.body->GetComponent<SightsControl>()->switchMove, -0.4f);
  EXPECT_TRUE(SlotAnimator(3).CurrentStateInfo().IsName("Lowered"));
  EXPECT_TRUE(rig.mainCamera->GetComponent<Animator>()->CurrentStateInfo().IsName("CamSwitch"));
  EXPECT_EQ(weapons().switchAudio()->OneShotCount(), 1);
  EXPECT_TRUE(weapons().switching);
  // 0.22 s is just past the 0.2 s of lowering, so the guns have changed places, but it is well
  // short of the 0.87 s at which the window closes.
  Run(0.22f);
  EXPECT_FALSE(Shown(3));
  EXPECT_TRUE(Shown(4));
  EXPECT_EQ(weapons().currentWeapon, 4);
  EXPECT_FLOAT_EQ(rig.body->GetComponent<SightsControl>()->switchMove, 0.0f);
  EXPECT_TRUE(SlotAnimator(4).CurrentStateInfo().IsName("Raise"));
  // 0.22 s + 0.7 s = 0.92 s from the switch, which is past the end of the window.
  Run(0.7f);
  EXPECT_FALSE(weapons().switching) << "the window closes 0.87 s after the switch began";
  EXPECT_NEAR(rig.slots[4]->transform().LocalPosition().y, 0.0f, 0.01f) << "the gun rose into place";
}

TEST_F(PlayerWeaponsTest, SwitchInputWaitsTwoSecondsAndIsIgnoredDuringASwitch) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  // The first press comes 1 s after the start and is refused. Another 0.3 s and 1 s bring the
  // clock to about 2.3 s, past the two-second wait, so the same key then works.
  Run(1.0f);
  Tap("5");
  Run(0.3f);
  EXPECT_EQ(weapons().currentWeapon, 3) << "too soon after the scene loaded";
  Run(1.0f);
  Tap("5");
  Run(0.3f);
  EXPECT_EQ(weapons().currentWeapon, 5);
  // This press comes about 0.3 s into the switch to slot 5. The runs of 0.3 s and 0.4 s after it
  // bring that switch to about 1 s, past its 0.87 s window, and the same key is then accepted.
  Tap("4");
  Run(0.3f);
  EXPECT_EQ(weapons().currentWeapon, 5) << "still inside the switch window";
  Run(0.4f);
  Tap("4");
  Run(0.3f);
  EXPECT_EQ(weapons().currentWeapon, 4);
}

TEST_F(PlayerWeaponsTest, NumberKeysTakeTheLowestKeyAndIgnoreKeysPastTheLastSlot) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  Settle();
  Tap("9");
  Run(0.3f);
  EXPECT_EQ(weapons().currentWeapon, 3) << "there is no slot 9";
  // Both keys must be down in the same frame, which two calls of Tap cannot give because each runs
  // a frame of its own.
  engine.input().PressKey("2");
  engine.input().PressKey("4");
  engine.Frame();
  engine.input().ReleaseKey("2");
  engine.input().ReleaseKey("4");
  Run(0.3f);
  EXPECT_EQ(weapons().currentWeapon, 2);
}

TEST_F(PlayerWeaponsTest, HolsterGoesToEmptyHandsAndOnEmptyHandsHidesTheWeaponKeys) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  Settle();
  Tap("H");
  // A full second lets the 0.87 s switch window close; otherwise the keys below would be refused
  // for that reason and the last check would prove nothing.
  Run(1.0f);
  EXPECT_EQ(weapons().currentWeapon, 0);
  EXPECT_TRUE(Shown(0));
  engine.input().PressKey("H");
  engine.input().PressKey("4");
  engine.Frame();
  engine.input().ReleaseKey("H");
  engine.input().ReleaseKey("4");
  Run(0.3f);
  EXPECT_EQ(weapons().currentWeapon, 0) << "holster on empty hands does nothing, and the key 4 is not read";
}

TEST_F(PlayerWeaponsTest, NextAndPreviousWrapPastTheEnds) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  Settle();
  Tap("5");
  Run(1.0f);
  ASSERT_EQ(weapons().currentWeapon, 5);
  // There is no slot above 5, so the search goes on from the bottom, passes slot 0, whose
  // haveWeapon is false, and stops at 1. Q takes the same way back, from 1 past 0 to 5.
  Tap("E");
  Run(1.0f);
  EXPECT_EQ(weapons().currentWeapon, 1) << "next on the last slot wraps to the lowest owned one";
  Tap("Q");
  Run(1.0f);
  EXPECT_EQ(weapons().currentWeapon, 5) << "previous wraps to the highest (empty hands are not owned)";
  engine.input().AddAxisDelta("Mouse Scroll Wheel", -1.0f);
  engine.Frame();
  Run(1.0f);
  EXPECT_EQ(weapons().currentWeapon, 4) << "the wheel turns back too";
}

TEST_F(PlayerWeaponsTest, RefusedSwitchesChangeNothingShownButTheFiringControlFollowsTheChoice) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  Settle();
  Unit(4).haveWeapon = false;
  weapons().SelectCustomWeapon(4);
  Run(0.5f);
  EXPECT_EQ(weapons().currentWeapon, 3);
  EXPECT_TRUE(Shown(3));
  EXPECT_EQ(control->CurrentWeapon.get(), &Unit(4)) << "pointed at the unit even though it is not shown";

  rig.body->GetComponent<PlayerMover>()->hideWeapon = true;
  Tap("5");
  Run(0.5f);
  EXPECT_EQ(weapons().currentWeapon, 3) << "weapons put away cannot be chosen";
  rig.body->GetComponent<PlayerMover>()->hideWeapon = false;
  // Hiding has been lifted and slot 5 is still owned, so inCycle is the one thing left to refuse
  // the key.
  Unit(5).inCycle = false;
  Tap("5");
  Run(0.5f);
  EXPECT_EQ(weapons().currentWeapon, 3) << "a slot out of the cycle is not reached by its key";
}

TEST_F(PlayerWeaponsTest, ADropThrowsACopyAndTheNextSelectionSkipsTheBackup) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  // The prefab must be set before the drop, which makes its copy from it. The rigid body lets the
  // copy be thrown and its speed be read below.
  Unit(4).weaponDropObj = std::make_shared<const Prefab>(Prefab{"Dropped rifle", [](GameObject& root) {
    root.AddComponent<BoxCollider>().SetSize({0.1f, 0.1f, 0.8f});
    root.AddComponent<RigidBody>();
  }});
  Settle();
  Tap("4");
  Run(1.0f);
  ASSERT_EQ(weapons().currentWeapon, 4);
  Tap("G");
  // Tap ran a single frame, and in it the ownership, the count (4 down to 3) and the copy are all
  // settled. The change of weapon is checked after the 0.3 s that follow.
  EXPECT_FALSE(Unit(4).haveWeapon);
  EXPECT_EQ(weapons().totalWeapons, 3);
  std::vector<GameObject*> copies = engine.FindAllObjects("Dropped rifle");
  ASSERT_EQ(copies.size(), 1u);
  Run(0.3f);
  EXPECT_GT(glm::length(copies[0]->GetComponent<RigidBody>()->velocity()), 0.5f) << "thrown";
  EXPECT_EQ(weapons().currentWeapon, 5) << "the next owned slot up, not the backup";
  EXPECT_FALSE(weapons().dropWeaponPending());

  // The drop started a switch of its own, and its window has to close before the key 1 is
  // accepted.
  Run(1.0f);
  Tap("1");
  Run(1.0f);
  ASSERT_EQ(weapons().currentWeapon, 1);
  Tap("G");
  Run(0.5f);
  EXPECT_TRUE(Unit(1).haveWeapon) << "the backup is never dropped by the key";
  EXPECT_EQ(weapons().currentWeapon, 1);
}

TEST_F(PlayerWeaponsTest, DeathWhileFiringStillDropsTheWeaponAndEmptiesTheHands) {
  BuildLevel(LevelManager::WeaponType::Sniper);
  Settle();
  Unit(3).shooting = true;
  // An interval of 100 s far outlasts the half second played after death, so the shot cannot
  // simply run out and hide a drop that waits for it.
  Unit(3).fireInterval = 100.0f;
  rig.status->hitPoints = 0.0f;
  engine.Frame();
  EXPECT_TRUE(weapons().deadDroppedNow());
  EXPECT_FALSE(Unit(3).haveWeapon);
  Run(0.5f);
  EXPECT_EQ(weapons().currentWeapon, 0);
  EXPECT_TRUE(Shown(0));
}

TEST_F(PlayerWeaponsTest, TheSwitchSoundFollowsTheSoundLevelNotTheMusicLevel) {
  struct Case {
    const char* what;
    std::optional<float> sound;
    std::optional<float> music;
    float expectedGain;  ///< the effects source's volume x the one-shot's scale
  };
  // Made first, as the clips' own thread has them by a level's first shot:
  // these check what is heard and how loud, not when a clip is made.
  for (const platform::AudioClipPtr& clip : GameClips::Shared().All()) clip->Prepare();
  // In this order: the store only gains keys from case to case.
  const Case cases[] = {
      {"a fresh install has neither key: full volume", std::nullopt, std::nullopt, 1.0f},
      {"music muted does not silence the switch", std::nullopt, 0.0f, 1.0f},
      {"the sound slider sets it", 0.5f, 1.0f, 0.25f},
      {"sound muted silences it", 0.0f, 1.0f, 0.0f},
  };
  // The saved level counts twice, in the source's volume and in the one-shot's scale: a sound
  // level of 0.5 gives 0.5 x 0.5 = 0.25. A case without a value leaves its key as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sound) engine.store().SetFloat(keys::kSound, *c.sound);
    if (c.music) engine.store().SetFloat(keys::kMusic, *c.music);
    BuildLevel(LevelManager::WeaponType::Sniper);
    Settle();
    weapons().SelectCustomWeapon(4);
    engine.Frame();
    // The start-up switch is silent and the level is new in each case, so the one sound counted is
    // that of the selection above.
    ASSERT_EQ(weapons().switchAudio()->OneShotCount(), 1);
    auto* backend = dynamic_cast<NullAudioBackend*>(&engine.GetService<AudioSystem>()->backend());
    ASSERT_NE(backend, nullptr);
    const NullAudioBackend::Voice* heard = nullptr;
    for (const auto& v : backend->voices()) {
      if (v.id != 0 && v.clip == weapons().changesnd) heard = &v;
    }
    ASSERT_NE(heard, nullptr);
    EXPECT_NEAR(heard->params.gain, c.expectedGain, 1e-4f);
    // The old level has to be gone before the next case builds one, or two rigs would share the
    // scene.
    for (GameObject* o : engine.scenes().ActiveScene().RootObjects()) engine.Destroy(*o);
    engine.Frame();
  }
}

TEST_F(PlayerWeaponsTest, WeaponAudioFollowsTheSavedSoundLevelAndPausesChannelOne) {
  struct Case {
    bool haveKey;
    float stored;
    float expected;
  };
  // The case without a key must come first, because the store keeps what the second one writes.
  // Its stored value is unused: with no key the volume falls back to 1.
  for (const Case& c : {Case{false, 0.0f, 1.0f}, Case{true, 0.4f, 0.4f}}) {
    SCOPED_TRACE(c.expected);
    if (c.haveKey) engine.store().SetFloat(keys::kSound, c.stored);
    BuildLevel(LevelManager::WeaponType::Sniper);
    engine.Frame();
    const auto& channels = weapons().audioSources();
    ASSERT_EQ(channels.size(), 3u);
    for (const auto& ch : channels) EXPECT_FLOAT_EQ(ch->volume(), c.expected);
    EXPECT_FLOAT_EQ(weapons().switchAudio()->volume(), c.expected);
    channels[0]->SetVolume(0.9f);
    engine.Frame();
    EXPECT_FLOAT_EQ(channels[0]->volume(), c.expected) << "re-applied every frame";

    AudioSource& loop = *channels[1];
    loop.SetClip(GameClips::Shared().musicBed);
    loop.SetLoop(true);
    loop.Play();
    engine.Frame();
    Time::SetScale(0.0f);
    engine.Frame();
    EXPECT_TRUE(loop.IsPaused());
    EXPECT_TRUE(weapons().audioPausedNow());
    // The time scale is shared by the whole program, so it must be back at 1 before the next case
    // or test runs.
    Time::SetScale(1.0f);
    engine.Frame();
    EXPECT_FALSE(loop.IsPaused());
    EXPECT_TRUE(loop.IsPlaying());
    for (GameObject* o : engine.scenes().ActiveScene().RootObjects()) engine.Destroy(*o);
    engine.Frame();
  }
}

}  // namespace
}  // namespace marksman::testing
