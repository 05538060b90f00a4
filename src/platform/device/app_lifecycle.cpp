/*
 * Carries the game through being sent away and brought back, as two mirrored steps guarded by one
 * flag. Going away records the time scale, tells the listeners, then stops time, sounds and input.
 * Coming back resumes the sounds, asks the listeners, and restores the recorded scale unless one
 * of them keeps the pause. The way back works from the scale and the list of sounds that the way
 * out stored.
 */
#include "platform/device/app_lifecycle.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/ui/ui_system.h"

namespace marksman::platform {

AppLifecycle::AppLifecycle(Engine& engine) : engine_(engine) {}

AppLifecycle::~AppLifecycle() = default;

AppLifecycle* AppLifecycle::Current() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->GetService<AppLifecycle>() : nullptr;
}

bool AppLifecycle::InBackgroundNow() {
  const AppLifecycle* lifecycle = Current();
  return lifecycle && lifecycle->inBackground();
}

void AppLifecycle::EnterBackground(std::string_view why) {
  if (inBackground_) return;
  inBackground_ = true;
  ++backgroundCount_;
  // Read before the listeners run, since one of them may set the scale itself; a scale of 0.5 here
  // is the 0.5 that EnterForeground gives back.
  scaleBefore_ = Time::Scale();
  Log("lifecycle: to the background (" + std::string(why) + "): game time stops, nothing is drawn");
  // Listeners first: the game cancels a raised scope before the fingers are
  // let go, so letting go is not read as a release that fires.
  const std::vector<LifecycleListener*> listeners = listeners_;  // a listener may remove itself
  for (LifecycleListener* l : listeners) l->OnAppBackground();
  Time::SetScale(0.0f);
  PauseSounds();
  LetGoOfInput();
}

void AppLifecycle::EnterForeground(std::string_view why) {
  if (!inBackground_) return;
  inBackground_ = false;
  ResumeSounds();
  bool heldPaused = false;
  const std::vector<LifecycleListener*> listeners = listeners_;
  // The call stands to the left of ||, so every listener hears of the return even after an earlier
  // one has answered true; the other way round, the first true would skip the rest.
  for (LifecycleListener* l : listeners) heldPaused = l->OnAppForeground() || heldPaused;
  if (!heldPaused) Time::SetScale(scaleBefore_);
  Log("lifecycle: back in front (" + std::string(why) + ")" +
      (heldPaused ? ": the game waits on its pause screen" : ""));
}

void AppLifecycle::AddListener(LifecycleListener& listener) {
  // A listener added twice is still called once per event, in the order of first registration.
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void AppLifecycle::RemoveListener(LifecycleListener& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

void AppLifecycle::PauseSounds() {
  pausedSounds_.clear();
  // The music (and the bed under a result screen) is held with the sources.
  if (AudioSystem* audio = engine_.GetService<AudioSystem>()) audio->music().SetPaused(true);
  for (AudioSource* source : engine_.FindObjectsOfType<AudioSource>()) {
    // A source that is silent or already paused stays off the list, so ResumeSounds does not start
    // it.
    if (!source->IsPlaying() || source->IsPaused()) continue;
    source->Pause();
    pausedSounds_.emplace_back(source);
  }
}

void AppLifecycle::ResumeSounds() {
  // Only what the lifecycle paused: a source the game paused itself stays paused.
  for (Ref<AudioSource>& source : pausedSounds_) {
    // A source may have been destroyed, or resumed by other code, while the app was away.
    if (source.alive() && source->IsPaused()) source->Resume();
  }
  pausedSounds_.clear();
  if (AudioSystem* audio = engine_.GetService<AudioSystem>()) audio->music().SetPaused(false);
}

void AppLifecycle::LetGoOfInput() {
  engine_.input().ReleaseAll();
  UiSystem* ui = engine_.GetService<UiSystem>();
  if (!ui) return;
  for (int id = 0; id < kMaxPointers; ++id) {
    if (ui->PointerHeld(id)) ui->QueuePointer({PointerPhase::Cancel, id, {}});
  }
}

AppLifecycle& InstallAppLifecycle(Engine& engine) {
  if (AppLifecycle* existing = engine.GetService<AppLifecycle>()) return *existing;
  return engine.AddService(std::make_unique<AppLifecycle>(engine));
}

}  // namespace marksman::platform
