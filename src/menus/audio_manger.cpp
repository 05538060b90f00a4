#include "menus/audio_manger.h"

#include "progress/saved_keys.h"
#include "menus/menu_manger.h"
#include "platform/audio/interface_click.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"

namespace marksman {

using namespace platform;

Ref<AudioManger> AudioManger::Instance;

namespace {

/// A saved volume, or full volume when the player never set one.
float SavedVolume(const char* key) { return Store().HasKey(key) ? Store().GetFloat(key) : 1.0f; }

}  // namespace

AudioSource* AudioManger::MusicPlayer() const { return GetComponent<AudioSource>(); }

AudioSource* AudioManger::EffectsPlayer() const {
  GameObject* first = gameObject().Child(0);
  return first ? first->GetComponent<AudioSource>() : nullptr;
}

void AudioManger::ShowOnMenuSlider(bool music, float value) {
  if (!MenuManger::instance.alive()) return;
  const Ref<Slider>& slider = music ? MenuManger::instance->Music : MenuManger::instance->Sound;
  // Without notifying: the slider's own change handler writes the store, and
  // this copy comes from the store.
  if (slider.alive() && slider->value() != value) slider->SetValueWithoutNotify(value);
}

void AudioManger::OnStart() {
  if (!Instance.alive()) {
    Instance = this;
    Engine::Current().KeepAcrossScenes(transform().Root().gameObject());
    // The store's own sheet clicks with the same sound.
    SetInterfaceClick([] { Click(); });
  }
  const float music = SavedVolume(keys::kMusic);
  if (AudioSource* m = MusicPlayer()) m->SetVolume(music);
  ShowOnMenuSlider(true, music);
  const float sound = SavedVolume(keys::kSound);
  if (AudioSource* e = EffectsPlayer()) e->SetVolume(sound);
  ShowOnMenuSlider(false, sound);
}

void AudioManger::OnFrame() {
  if (bgsound) bgsound->SetEnabled(Scenes().ActiveBuildIndex() != kSceneWithoutMusic);
  if (Store().HasKey(keys::kSound)) {
    const float v = Store().GetFloat(keys::kSound);
    if (AudioSource* e = EffectsPlayer()) e->SetVolume(v);
    ShowOnMenuSlider(false, v);
  }
  if (Store().HasKey(keys::kMusic)) {
    const float v = Store().GetFloat(keys::kMusic);
    if (AudioSource* m = MusicPlayer()) m->SetVolume(v);
    ShowOnMenuSlider(true, v);
  }
}

void AudioManger::click_Sound_Fun() {
  AudioSource* e = EffectsPlayer();
  if (!e || !clickSound) return;
  // Scaled by the saved volume on top of the player's own, which is the same
  // value: a fresh install (no key yet) clicks at full volume, like every
  // other sound of the game.
  e->PlayOneShot(clickSound, SavedVolume(keys::kSound));
}

void AudioManger::SoundSetting() {
  if (AudioSource* e = EffectsPlayer()) e->SetVolume(Store().GetFloat(keys::kSound));
}

void AudioManger::MusicSetting() {
  if (AudioSource* m = MusicPlayer()) m->SetVolume(Store().GetFloat(keys::kMusic));
}

void AudioManger::Click() {
  if (Instance.alive()) Instance->click_Sound_Fun();
}

void AudioManger::ClickOnEveryButton(GameObject& root) {
  for (Button* button : root.GetComponentsInChildren<Button>(true)) {
    if (button->onClick.IsBoundTo("click_Sound_Fun")) continue;
    button->onClick.AddListener("click_Sound_Fun", button->gameObject(), [] { Click(); });
  }
}

}  // namespace marksman
