// A gun's own sounds on the silent back end: a different variant from the
// last on every shot, the bolt or the pump at the view model's time after
// it, the sights' sounds, and the dry click of a press with nothing loaded.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assets/game_clips.h"
#include "first_person/gun_cycle.h"
#include "first_person/gun_sounds.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/fpkit/player_status.h"
#include "support/engine_fixture.h"

namespace marksman {
namespace {

using namespace platform;

class GunSoundsTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    // Made first, as the clips' own thread has them by a level's first shot:
    // these check what is heard and how loud, not when a clip is made.
    for (const platform::AudioClipPtr& clip : GameClips::Shared().All()) clip->Prepare();
    InstallAudio(engine);
    backend = dynamic_cast<NullAudioBackend*>(&engine.GetService<AudioSystem>()->backend());
    ASSERT_NE(backend, nullptr);
  }

  GunSounds& Gun(const std::string& name, int category) {
    GameObject& o = engine.CreateObject(name);
    status = &o.AddComponent<PlayerStatus>();
    unit = &o.AddComponent<WeaponUnit>();
    unit->WeaponCat = category;
    unit->bulletsLeft = unit->bulletsPerClip = unit->bulletsToReload = 20;
    unit->audio = o.AddComponent<AudioSource>();
    unit->PlayerStatusComponent = *status;
    GunSounds& sounds = o.AddComponent<GunSounds>(name, category);
    engine.Frame();
    return sounds;
  }

  /// Names of the clips sounding on the back end now.
  std::set<std::string> Sounding() const {
    std::set<std::string> out;
    for (const auto& v : backend->voices()) {
      if (v.id && v.clip) out.insert(v.clip->name());
    }
    return out;
  }

  NullAudioBackend* backend = nullptr;
  WeaponUnit* unit = nullptr;
  PlayerStatus* status = nullptr;
};

TEST_F(GunSoundsTest, EveryShotPicksAnotherVariantAndTheBoltFollowsOnTime) {
  Gun("Bolt Rifle", 0);
  const GameClips::GunSet& set = GameClips::Shared().GunSounds("Bolt Rifle", 0);
  std::set<std::string> heard;
  std::string last;
  for (int shot = 0; shot < 8; ++shot) {
    ASSERT_NE(unit->fireSound, nullptr);
    const std::string name = unit->fireSound->name();
    EXPECT_NE(name, last) << "shot " << shot << " sounds like the one before";
    EXPECT_EQ(name.rfind("bolt_rifle_shot_", 0), 0u) << name;
    heard.insert(name);
    last = name;
    ASSERT_EQ(unit->Fire(), FireResult::Fired);
    engine.Frame();
    EXPECT_TRUE(Sounding().count(name)) << "the shot itself plays at once";
    // The bolt: not yet just before its start, heard just after.
    RunFor(gun_cycle::kBoltStart - 0.05);
    EXPECT_FALSE(Sounding().count(set.cycle->name()));
    RunFor(0.07);
    EXPECT_TRUE(Sounding().count(set.cycle->name())) << "shot " << shot;
    RunFor(1.0);
  }
  EXPECT_GE(heard.size(), 3u) << "the variants all come round";
}

TEST_F(GunSoundsTest, TheShotgunRacksItsPumpAndABoughtGunHasItsOwnShots) {
  Gun("Auto Shotgun", 1);
  const GameClips::GunSet& set = GameClips::Shared().GunSounds("Auto Shotgun", 1);
  EXPECT_EQ(unit->fireSound->name().rfind("auto_shotgun_shot_", 0), 0u) << unit->fireSound->name();
  unit->Fire();
  RunFor(gun_cycle::kPumpStart + 0.03);
  EXPECT_TRUE(Sounding().count(set.cycle->name()));
  EXPECT_EQ(set.cycle->name(), "auto_shotgun_pump");
}

TEST_F(GunSoundsTest, TheSightsAreHeardGoingUpAndDownAndAnEmptyPressClicks) {
  Gun("Bolt Rifle", 0);
  status->zoomed = true;
  engine.Frame();
  EXPECT_TRUE(Sounding().count("scope_in"));
  status->zoomed = false;
  engine.Frame();
  EXPECT_TRUE(Sounding().count("scope_out"));
  RunFor(0.5);

  unit->bulletsLeft = 0;
  engine.input().HoldAxis("Fire1", 1.0f);
  engine.Frame();
  EXPECT_TRUE(Sounding().count("empty_click")) << "a press with nothing loaded";
  RunFor(0.3);
  EXPECT_FALSE(Sounding().count("empty_click")) << "once per press, not every frame it is held";
  engine.input().HoldAxis("Fire1", 0.0f);
  engine.Frame();
  unit->bulletsLeft = 5;
  engine.input().HoldAxis("Fire1", 1.0f);
  engine.Frame();
  EXPECT_FALSE(Sounding().count("empty_click")) << "a loaded gun does not click";
  EXPECT_EQ(unit->emptySound->name(), "empty_click") << "the weapon's own empty try clicks the same";
}

}  // namespace
}  // namespace marksman
