// The game as it runs, headless: the real menu and game scenes with the
// sandbox services, the shipped levels, and a level chosen by the test.
#pragma once

#include <source_location>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads_services/ads_manager.h"
#include "level_play/game_manager.h"
#include "level_play/gui_manager.h"
#include "level_play/manger.h"
#include "platform/ads/sandbox_services.h"
#include "platform/core/engine.h"

namespace marksman::testing {

struct GameWorldDef {
  int level = 0;                 ///< Manger::Level_No when the game scene loads
  bool adsRemoved = false;       ///< "RemoveAds" = 1 before the menu starts
  bool online = true;
  std::vector<std::pair<std::string, float>> floatKeys;
  std::vector<std::pair<std::string, int>> intKeys;
  /// Folder of the saved progress; empty keeps it in memory.
  std::filesystem::path saveDir;
  /// Changes to the sandbox settings of data/sandbox.json before the networks start.
  std::function<void(platform::SandboxSettings&)> sandbox;
};

class GameWorld {
 public:
  explicit GameWorld(GameWorldDef def = {});
  ~GameWorld();

  platform::Engine& engine() { return *engine_; }
  /// The sandbox ad networks (what creative is on screen).
  platform::SandboxAdNetworks& ads() { return *services_.ads; }
  Manger& director();
  GUIManager& screens();
  LevelManager& record() { return director().Record(); }

  /// Steps frames for `seconds` of game time.
  /// Steps `seconds` of game time; a failure of the calling test when game
  /// time stands still (a screen set the scale to 0) before it got there.
  void Run(double seconds, std::source_location where = std::source_location::current());
  /// Steps `seconds` of game time or until a screen stops the clock, whichever
  /// comes first: for a step that may open a result screen on the way.
  void RunUntilStopped(double seconds);
  void Frames(int n);
  /// Fires one shot's bookkeeping as the firing control does.
  void BookShot();
  bool Active(const char* objectName);
  /// Analytics events logged so far, oldest first.
  std::vector<std::string> Events();

 private:
  std::unique_ptr<platform::Engine> engine_;
  platform::SandboxServices services_;
};

}  // namespace marksman::testing
