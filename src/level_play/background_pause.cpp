#include "level_play/background_pause.h"

#include "level_play/game_manager.h"
#include "level_play/gui_manager.h"
#include "platform/core/engine.h"
#include "platform/ui/image.h"

namespace marksman {

using namespace platform;

namespace {

bool ActiveNow(const Ref<Image>& screen) { return screen.alive() && screen->gameObject().activeInHierarchy(); }

}  // namespace

void BackgroundPause::OnEnable() {
  AppLifecycle* lifecycle = AppLifecycle::Current();
  if (!lifecycle || registered_) return;
  lifecycle->AddListener(*this);
  registered_ = true;
}

void BackgroundPause::OnStart() {
  // The level came up while the app was away (a load that finished there).
  if (AppLifecycle::InBackgroundNow()) PauseForAbsence();
}

void BackgroundPause::OnDisable() {
  AppLifecycle* lifecycle = AppLifecycle::Current();
  if (lifecycle && registered_) lifecycle->RemoveListener(*this);
  registered_ = false;
}

void BackgroundPause::OnDestroy() { OnDisable(); }

void BackgroundPause::OnAppBackground() { PauseForAbsence(); }

bool BackgroundPause::OnAppForeground() {
  const bool held = holdsPause_;
  holdsPause_ = false;
  return held;
}

void BackgroundPause::PauseForAbsence() {
  if (!GUIManager::Instance.alive()) return;
  GUIManager& gui = *GUIManager::Instance;
  // A finger on the fire control is taken away, not lifted: the scope comes
  // down as the cancel button brings it down, and no shot is fired.
  if (GameManager::instance.alive() && Engine::Current().input().GetAxis("Fire1") != 0.0f) {
    GameManager::instance->OnCancel();
  }
  if (ActiveNow(gui.Success_UI) || ActiveNow(gui.Fail_UI)) return;
  if (!ActiveNow(gui.Pause_UI)) gui.Pause_Function();
  holdsPause_ = true;
}

}  // namespace marksman
