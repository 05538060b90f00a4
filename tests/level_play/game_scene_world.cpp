/*
 * Builds a complete headless game for a test and drives it frame by frame. The constructor
 * prepares settings and saved keys, starts the menu, then loads the game scene at the requested
 * level. After that a test steps time with Run, RunUntilStopped or Frames and looks at the live
 * scene through director and screens. The level catalog and the session state outlive a single
 * world, so the first is loaded once and the second is reset at both ends.
 */
#include "game_scene_world.h"

#include <fstream>
#include <sstream>

#include "ads_services/ad_consent.h"
#include "app/engine_services.h"
#include "level_play/level_catalog.h"
#include "platform/online/analytics.h"
#include "platform/online/sandbox_online_services.h"
#include "platform/ads/sandbox_services.h"
#include "platform/online/sandbox_settings.h"
#include "scenes/game_session.h"
#include "scenes/game_scenes.h"

namespace marksman::testing {

using namespace platform;

namespace {
// A void helper, because ASSERT_TRUE returns from the function it is used in and cannot stand in a
// constructor.
void LoadShippedLevels() {
  if (LevelCatalog::HasCurrent()) return;
  std::string error;
  auto catalog = LevelCatalog::Load(std::string(MARKSMAN_SOURCE_DIR) + "/data/levels.json", error);
  ASSERT_TRUE(catalog) << error;
  LevelCatalog::SetCurrent(std::move(*catalog));
}
}  // namespace

GameWorld::GameWorld(GameWorldDef def) {
  LoadShippedLevels();
  ResetGameSession();
  // These worlds are about the level, not the advertising choice.
  SetAdConsentForRun(AdConsent::NonPersonalized);
  EngineConfig config;
  config.saveDir = def.saveDir;
  engine_ = std::make_unique<Engine>(config);
  Engine& e = *engine_;
  InstallServices(e);
  std::string error;
  SandboxSettings settings = LoadSandboxSettings(std::string(MARKSMAN_SOURCE_DIR) + "/data/sandbox.json");
  // The test's changes go on top of the file's values and must come before the services are
  // installed from them.
  if (def.sandbox) def.sandbox(settings);
  services_ = InstallSandboxServices(e, settings);
  e.device().SetOfflineOverride(!def.online);
  e.device().SetClock({2026, 12, 22, 10, 0, 0});
  // Saved keys are written before any scene starts, so the menu and the game scene already find
  // them.
  if (def.adsRemoved) e.store().SetInt("RemoveAds", 1);
  for (const auto& [k, v] : def.floatKeys) e.store().SetFloat(k, v);
  for (const auto& [k, v] : def.intKeys) e.store().SetInt(k, v);
  RegisterGameScenes(e.scenes());
  e.StartWithScene(0);
  e.Frames(2);
  // The director picks its record by this static index when it starts, so it must be set before
  // the scene loads.
  Manger::Level_No = def.level;
  e.scenes().LoadScene("MainScene");
  e.Frame();
  Time::SetScale(1.0f);  // the level intro's play button
}

GameWorld::~GameWorld() {
  // The engine goes first, so scene objects are gone before the session state they use is reset.
  engine_.reset();
  ResetGameSession();
}

Manger& GameWorld::director() {
  Manger* m = engine_->FindObjectOfType<Manger>();
  EXPECT_NE(m, nullptr);
  return *m;
}

GUIManager& GameWorld::screens() {
  GUIManager* g = engine_->FindObjectOfType<GUIManager>();
  EXPECT_NE(g, nullptr);
  return *g;
}

void GameWorld::Run(double seconds, std::source_location where) {
  // Game time that stands still (time scale 0) would never get there: say so
  // instead of stepping frames for nothing.
  const double until = engine_->time().time + seconds;
  int stillFrames = 0;
  // The tiny margin keeps rounding in the summed frame times from costing an extra frame.
  while (engine_->time().time + 1e-9 < until) {
    const double before = engine_->time().time;
    engine_->Frame();
    stillFrames = engine_->time().time > before ? 0 : stillFrames + 1;
    if (stillFrames >= 600) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "GameWorld::Run(" << seconds << "): game time stands still at " << before
                    << " s (time scale " << platform::Time::Scale() << "); use Frames or raise the scale";
      return;
    }
  }
}

void GameWorld::RunUntilStopped(double seconds) {
  const double until = engine_->time().time + seconds;
  while (engine_->time().time + 1e-9 < until) {
    // The scale is tested after the frame, so at least one frame runs for a positive duration even
    // if the clock was already stopped.
    engine_->Frame();
    if (platform::Time::Scale() == 0.0f) return;
  }
}

void GameWorld::Frames(int n) { engine_->Frames(n); }

void GameWorld::BookShot() {
  GameManager::BULLETSLeft -= 1;
  // The reduced count is what gets booked: from 5 tries, SettoTryhit receives 4.
  director().SettoTryhit(GameManager::BULLETSLeft);
}

bool GameWorld::Active(const char* objectName) { return engine_->FindObject(objectName) != nullptr; }

std::vector<std::string> GameWorld::Events() {
  auto* online = engine_->GetService<SandboxOnlineServices>();
  if (!online) return {};
  return online->analytics().EventsThisRun();
}

}  // namespace marksman::testing
