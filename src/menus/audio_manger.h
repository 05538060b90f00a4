// The game's music and sound-effect volumes and the interface sounds. The
// first copy to start is the singleton for the whole run and survives scene
// changes, so the click sound plays in every scene. A later copy (the menu's
// own object when the menu is opened again) leaves the singleton alone and
// keeps working on its own players.
//
// Players: the music player is the audio source on the component's object,
// the sound-effects player the audio source on that object's first child.
// The saved "Music" and "Sound" (0..1, absent = 1) are the truth: the menu's
// sliders write them, and this component copies them back to its players
// and, while the menu controller is alive, to those sliders every frame.
#pragma once

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace marksman {

class AudioManger : public platform::Component {
 public:
  /// Build index of the scene in which the background music is off (the game scene).
  static constexpr int kSceneWithoutMusic = 1;

  static platform::Ref<AudioManger> Instance;

  platform::AudioClipPtr clickSound;             ///< the button click
  platform::Ref<platform::AudioSource> bgsound;  ///< background music, off in the game scene

  void OnStart() override;
  void OnFrame() override;

  /// Plays the click once on the sound-effects player, scaled by the saved "Sound".
  void click_Sound_Fun();
  /// The sound-effects player takes the saved "Sound".
  void SoundSetting();
  /// The music player takes the saved "Music".
  void MusicSetting();
  void background_Sound_Fun() {}

  /// Plays the click on the live singleton, if there is one (screens of any scene).
  static void Click();
  /// Every button under `root` (itself included) plays the click when
  /// pressed, bound as "click_Sound_Fun" like the menus' buttons; one already
  /// bound to it is left as it is.
  static void ClickOnEveryButton(platform::GameObject& root);

  /// The audio source on this object; nullptr when the scene gave it none.
  platform::AudioSource* MusicPlayer() const;
  /// The audio source on the first child; nullptr when the scene gave it none.
  platform::AudioSource* EffectsPlayer() const;

 private:
  /// Copies a volume to the menu's Music or Sound slider while the menu controller is alive.
  static void ShowOnMenuSlider(bool music, float value);
};

}  // namespace marksman
