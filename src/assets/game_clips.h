// Every sound of the game, made by the game itself when it starts: shots,
// the button click, breaking glass, explosions, the hits heard at the gun,
// the weapon switch, the result jingles, the game music, footsteps and the
// NPCs' voice calls. Nothing is loaded from disk or downloaded; the same
// samples come out on every machine.
//
// Mono, 44100 samples per second (glass keeps its shimmer above 11 kHz),
// 16-bit: about 3 MB in all, made by a thread of their own from the first
// call on, so the game's start does not wait for them; a clip played before
// its turn is made then.
#pragma once

#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace marksman {

class GameClips {
 public:
  static constexpr int kSampleRate = 44100;

  /// The clips, shared by the whole run; the first call starts making their
  /// samples on a thread of its own and returns at once (the app calls it at
  /// start). Safe from any thread.
  static const GameClips& Shared();
  ~GameClips();
  GameClips(const GameClips&) = delete;
  GameClips& operator=(const GameClips&) = delete;

  platform::AudioClipPtr rifleShot;     ///< sniper rifle: sharp crack, body, rolling echo; 1.4 s
  platform::AudioClipPtr shotgunBlast;  ///< shotgun: heavier, darker boom; 1.6 s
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
  platform::AudioClipPtr musicLoop;     ///< game music, four bars that loop without a seam; 9.6 s
  std::vector<platform::AudioClipPtr> footsteps;    ///< four steps on gravel, 0.3 s each
  std::vector<platform::AudioClipPtr> voiceStay;    ///< two answers to "stay"
  std::vector<platform::AudioClipPtr> voiceFollow;  ///< two answers to "follow"
  std::vector<platform::AudioClipPtr> voiceJoke;    ///< two longer lines of chatter
  std::vector<platform::AudioClipPtr> voiceTaunts;  ///< three taunts
  std::vector<platform::AudioClipPtr> voiceAlerts;  ///< three alert calls

  /// A clip by its name ("rifle_shot", "footstep_2", "voice_alert_1", ...); nullptr if none.
  platform::AudioClipPtr Find(std::string_view name) const;
  /// Every clip, in the order above.
  std::vector<platform::AudioClipPtr> All() const;

 private:
  GameClips();

  std::thread maker_;  // makes every clip's samples in turn; joined at exit
};

}  // namespace marksman
