// The app's place on the device: in front of the player, or sent away (a
// phone's home button or an incoming call; on the desktop, the window losing
// focus). Sent away, the game holds still as it does behind its pause button:
// game time stops (time scale 0), playing sounds pause, every finger and
// button held is let go, and no frame is drawn (a phone takes the GL surface
// away, and a GL call then can crash the process). Back in front, sounds go on
// and the game stays paused: listeners that show a pause screen keep the time
// scale at 0; with none (the menu, a loading screen) the time scale the game
// had is given back.
//
// The store commits every set at once, so there is nothing left to write on
// the way out; services that hold writes back register as listeners and write
// them in OnAppBackground.
//
// Events arrive from the window (SDL's will-enter-background and
// did-enter-foreground, focus lost and gained) and from the scripted driver
// (`app background`, `app foreground`), between frames on the main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class AudioSource;

/// A part of the game or a service that acts when the app is sent away and
/// comes back. Register while enabled; the lifecycle keeps no ownership.
class LifecycleListener {
 public:
  virtual ~LifecycleListener() = default;
  /// The app is going to the background; nothing is drawn until it is back.
  virtual void OnAppBackground() {}
  /// The app is back in front. Return true when the listener keeps the game
  /// paused (it shows a pause screen the player leaves), so the time scale
  /// stays at 0.
  virtual bool OnAppForeground() { return false; }
};

class AppLifecycle : public Service {
 public:
  explicit AppLifecycle(Engine& engine);
  ~AppLifecycle() override;
  AppLifecycle(const AppLifecycle&) = delete;
  AppLifecycle& operator=(const AppLifecycle&) = delete;

  /// The lifecycle of the running engine, or nullptr when none is installed.
  static AppLifecycle* Current();
  /// Whether the running engine's app is in the background (false without a lifecycle).
  static bool InBackgroundNow();

  /// Sends the app to the background; `why` goes to the log ("will enter
  /// background", "focus lost", "driver"). A second call while away does nothing.
  void EnterBackground(std::string_view why);
  /// Brings the app back; does nothing when it is in front already.
  void EnterForeground(std::string_view why);

  bool inBackground() const { return inBackground_; }
  /// Frames may draw (and swap): false while in the background.
  bool drawingAllowed() const { return !inBackground_; }
  /// Times the app went to the background in this run.
  int backgroundCount() const { return backgroundCount_; }

  void AddListener(LifecycleListener& listener);
  void RemoveListener(LifecycleListener& listener);

 private:
  void PauseSounds();
  void ResumeSounds();
  void LetGoOfInput();

  Engine& engine_;
  std::vector<LifecycleListener*> listeners_;
  std::vector<Ref<AudioSource>> pausedSounds_;
  float scaleBefore_ = 1.0f;
  bool inBackground_ = false;
  int backgroundCount_ = 0;
};

/// Adds the lifecycle service to `engine`, once, and returns it.
AppLifecycle& InstallAppLifecycle(Engine& engine);

}  // namespace marksman::platform
