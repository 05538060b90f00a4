// Every sound of the game, made by the game itself when it starts: shots,
// the button click, breaking glass, explosions, the hits heard at the gun,
// the weapon switch, the result jingles, the game music, footsteps and the
// NPCs' voice calls. Nothing is loaded from disk or downloaded; the same
// samples come out on every machine.
//
// Mono, 44100 samples per second (glass keeps its shimmer above 11 kHz),
// 16-bit: about 5 MB in all, made by a thread of their own from the first
// call on, in the order a player needs them, so the game's start does not
// wait for them (a gun bought in the shop has its sounds made only once a
// level hands it over). A clip played before its turn is never made by the game
// thread: it is made next, elsewhere, and heard once made (audio_source.h);
// the music player waits for its pieces the same way (music_player.h).
//
// The three pieces of music (13.8 MB if kept) keep no samples: each is
// written bar by bar as it plays, a second and a half ahead of its voice, on
// the stream writer's thread (clip_stream.h), with a few seconds of floats as
// scratch. Making one beforehand only finds its level: it is written through
// twice with nothing kept (its middle and loudest sample; the limiter's gain
// at the loop's seam and the limited piece's loudest sample), and its first
// bars a third time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace marksman {

class GameClips {
 public:
  static constexpr int kSampleRate = 44100;
  /// Shots made for each gun, one picked per shot so no two in a row sound the same.
  static constexpr int kShotVariants = 4;

  /// How one gun's shot is made: a crack, a bright snap, the muzzle's body,
  /// a low thump and the range's tail. Levels are relative (the shot is
  /// normalised); frequencies in Hz, times in seconds.
  struct ShotVoice {
    float length = 1.4f;
    float crackHz = 2500.0f, crackTau = 0.005f, crackLevel = 1.3f;
    float snapHz = 1800.0f, snapTau = 0.035f, snapLevel = 1.5f;
    float bodyFromHz = 3000.0f, bodyToHz = 320.0f, bodyTau = 0.1f, bodyLevel = 0.7f;
    float thumpHz = 70.0f, thumpTau = 0.07f, thumpLevel = 0.3f;
    float tailTau = 0.45f, tailLevel = 0.3f;
    float drive = 1.6f;
    /// Everything at once a little higher (> 1, a lighter gun) or lower.
    float pitch = 1.0f;
    std::uint32_t seed = 1;
  };

  /// Every sound of one gun the game sells.
  struct GunSet {
    std::string gun;   ///< the gun's name in the shop ("Bolt Rifle", "Pump Shotgun")
    int category = 0;  ///< 0 rifle (a bolt after each shot), 1 shotgun (a pump)
    std::vector<platform::AudioClipPtr> shots;  ///< kShotVariants shots
    platform::AudioClipPtr cycle;               ///< the bolt or the pump after a shot
  };

  /// The clips, shared by the whole run; the first call starts making their
  /// samples on a thread of its own and returns at once (the app calls it at
  /// start). Safe from any thread.
  static const GameClips& Shared();
  ~GameClips();
  GameClips(const GameClips&) = delete;
  GameClips& operator=(const GameClips&) = delete;

  platform::AudioClipPtr rifleShot;     ///< sniper rifle (the first shot of the Bolt Rifle): crack, body, rolling echo; 1.4 s
  platform::AudioClipPtr shotgunBlast;  ///< shotgun (the first of the Pump Shotgun): heavier, darker boom; 1.6 s
  std::vector<GunSet> guns;             ///< each gun of the shop, rifles first
  platform::AudioClipPtr scopeIn;       ///< the sights raised to the eye; 0.22 s
  platform::AudioClipPtr scopeOut;      ///< and lowered; 0.22 s
  platform::AudioClipPtr emptyClick;    ///< the trigger with nothing to fire; 0.12 s
  platform::AudioClipPtr buttonClick;   ///< menu button; 0.06 s
  platform::AudioClipPtr glassBreak;    ///< a bottle shattering; 1.3 s
  platform::AudioClipPtr explosion;     ///< a wreckable prop going up; 3 s
  platform::AudioClipPtr steelRing;     ///< a steel plate struck: a clank and a ringing decay; 0.9 s
  platform::AudioClipPtr woodCrack;     ///< a board or crate split: a dry snap and splinters; 0.45 s
  platform::AudioClipPtr bodyThud;      ///< a bullet striking a body: a dull thump with a slap on top; 0.35 s
  platform::AudioClipPtr scoreCue;      ///< points booked: two quick high notes; 0.3 s
  platform::AudioClipPtr weaponSwitch;  ///< cloth rustle and two metal clicks; 0.5 s
  platform::AudioClipPtr success;       ///< level won: a rising bright arpeggio; 1.7 s
  platform::AudioClipPtr failure;       ///< level lost: a falling, drooping line; 2 s
  platform::AudioClipPtr menuMusic;     ///< the menu's piece: intro, tune, middle, tune again; loops, 75 s
  platform::AudioClipPtr levelMusic;    ///< the levels' piece, in the same four sections; loops, 71 s
  platform::AudioClipPtr musicBed;      ///< a soft pad under the result screens; loops, 10 s
  std::vector<platform::AudioClipPtr> footsteps;    ///< four steps on gravel, 0.3 s each
  std::vector<platform::AudioClipPtr> voiceStay;    ///< two answers to "stay"
  std::vector<platform::AudioClipPtr> voiceFollow;  ///< two answers to "follow"
  std::vector<platform::AudioClipPtr> voiceJoke;    ///< two longer lines of chatter
  std::vector<platform::AudioClipPtr> voiceTaunts;  ///< three taunts
  std::vector<platform::AudioClipPtr> voiceAlerts;  ///< three alert calls

  /// The sounds of the gun of that name; a gun the table does not know gets
  /// the first of its category (0 rifle, else shotgun).
  const GunSet& GunSounds(std::string_view gun, int category) const;

  /// A piece of music ("music_menu", "music_level" or "music_bed") made
  /// whole, every sample kept: what its stream gives, for checks and tools;
  /// nullptr for any other name. Takes a second or so.
  static platform::AudioClipPtr WholeMusic(std::string_view name);

  /// A clip by its name ("rifle_shot", "footstep_2", "voice_alert_1", ...); nullptr if none.
  platform::AudioClipPtr Find(std::string_view name) const;
  /// Every clip, in the order above.
  std::vector<platform::AudioClipPtr> All() const;

 private:
  GameClips();

  std::atomic<bool> closing_{false};  // set at exit: the maker stops after the clip it is making
  std::thread maker_;                 // makes every clip's samples in turn; joined at exit
};

}  // namespace marksman
