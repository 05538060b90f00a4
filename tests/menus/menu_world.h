// A headless game on the menu scene as the player gets it: the sandbox ad
// networks and online services, the engine services, the canvas without a
// window, "MainMenu" as built for the game and a stand-in "MainScene" (or
// one a test provides). Tests press buttons, move sliders and step frames.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ads_services/ad_consent.h"
#include "ads_services/ads_manager.h"
#include "ads_services/fire_base_handler.h"
#include "ads_services/firebase_manager.h"
#include "ads_services/reward_dispatch.h"
#include "app/engine_services.h"
#include "menus/audio_manger.h"
#include "level_play/manger.h"
#include "menus/level_manger.h"
#include "menus/level_selection_move.h"
#include "menus/menu_loading.h"
#include "menus/menu_manger.h"
#include "menus/score_mang_ment.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/online/sandbox_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/presentation.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "scenes/game_session.h"
#include "scenes/main_menu_scene.h"

namespace marksman::testing {

/// Puts every static of the menu and the advertising layer back to its start value.
inline void ResetMenuStatics() { ResetGameSession(); }

struct MenuWorldDef {
  platform::SandboxSettings settings = platform::testing::FastSandbox();
  /// Store keys written before the menu is created (ints and floats).
  std::vector<std::pair<std::string, int>> ints;
  std::vector<std::pair<std::string, float>> floats;
  /// Folder of the saved progress; empty keeps it in memory.
  std::filesystem::path saveDir;
  bool offline = false;
  /// The game scene; an empty one when not given.
  std::function<void(platform::Scene&)> gameScene;
  /// Run before the first frame (statics a test wants in place).
  std::function<void()> beforeStart;
  /// Leaves the advertising choice unanswered, so the consent dialog asks;
  /// otherwise the run answers non-personalised (unsaved).
  bool askConsent = false;
};

class MenuWorld {
 public:
  explicit MenuWorld(MenuWorldDef def = {}) : def_(std::move(def)) {
    ResetMenuStatics();
    if (!def_.askConsent) SetAdConsentForRun(AdConsent::NonPersonalized);
    platform::EngineConfig config;
    config.saveDir = def_.saveDir;
    sb_ = std::make_unique<platform::testing::SandboxEngine>(def_.settings, config);
    platform::Engine& e = engine();
    InstallServices(e);
    platform::InstallRenderAndUi(e, nullptr);
    e.device().SetOfflineOverride(def_.offline);
    for (const auto& [k, v] : def_.ints) e.store().SetInt(k, v);
    for (const auto& [k, v] : def_.floats) e.store().SetFloat(k, v);
    e.scenes().Register("MainMenu", BuildMainMenu);
    e.scenes().Register("MainScene", [this](platform::Scene& scene) {
      if (def_.gameScene) def_.gameScene(scene);
    });
    if (def_.beforeStart) def_.beforeStart();
    platform::ClearRecentLog();
    e.StartWithScene(0);
  }
  ~MenuWorld() {
    sb_.reset();
    ResetMenuStatics();
  }
  MenuWorld(const MenuWorld&) = delete;
  MenuWorld& operator=(const MenuWorld&) = delete;

  platform::Engine& engine() { return *sb_->engine; }
  platform::KeyValueStore& store() { return engine().store(); }
  platform::SandboxAdNetworks& sandbox() { return sb_->ads(); }
  MenuManger& menu() { return *MenuManger::instance; }
  template <class T>
  T& OnCanvas() {
    T* c = menu().GetComponent<T>();
    EXPECT_NE(c, nullptr);
    return *c;
  }

  void Frames(int n) { engine().Frames(n); }
  void Run(double seconds) { engine().Frames(static_cast<int>(seconds * 60.0 + 0.5)); }
  /// Steps frames until the start-up cover has gone and the main screen shows.
  void RunUntilMainScreen() {
    for (int i = 0; i < 600 && !Active("MainPanel"); ++i) engine().Frame();
    ASSERT_TRUE(Active("MainPanel")) << "the main screen never showed";
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine().Frame();
    }
    return done();
  }

  /// The object of that name in the loaded scenes, active or not (the first if several).
  platform::GameObject* Find(const std::string& name) {
    auto all = engine().FindAllObjects(name);
    return all.empty() ? nullptr : all.front();
  }
  platform::GameObject& Get(const std::string& name) {
    platform::GameObject* o = Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  bool Active(const std::string& name) {
    platform::GameObject* o = Find(name);
    return o && o->activeInHierarchy();
  }
  /// Clicks the button of that object as a release over it would; false when it
  /// is not there, inactive or not interactable.
  bool Click(const std::string& name) {
    platform::GameObject* o = engine().FindObject(name);
    if (!o) return false;
    auto* b = o->GetComponent<platform::Button>();
    if (!b || !b->IsInteractable()) return false;
    b->Click();
    return true;
  }
  /// The panels of ALL_Panel that are active, by index.
  std::vector<int> ActivePanels() {
    std::vector<int> out;
    for (std::size_t i = 0; i < menu().ALL_Panel.size(); ++i) {
      if (menu().ALL_Panel[i].alive() && menu().ALL_Panel[i]->activeSelf()) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  std::string TextOf(const std::string& name) {
    platform::GameObject* o = Find(name);
    if (!o) return "<no " + name + ">";
    auto* t = o->GetComponent<platform::Text>();
    return t ? t->text() : "<no label on " + name + ">";
  }

  /// Level button i (0-based) of the grid.
  platform::GameObject& LevelButton(int index) {
    return *OnCanvas<LevelManger>().Container->Child(index);
  }

  /// The silent audio back end that headless runs use.
  platform::NullAudioBackend& audio() {
    auto* system = engine().GetService<platform::AudioSystem>();
    auto* backend = dynamic_cast<platform::NullAudioBackend*>(&system->backend());
    EXPECT_NE(backend, nullptr);
    return *backend;
  }

  static bool Logged(const std::string& text) {
    for (const auto& line : platform::RecentLog(256)) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  MenuWorldDef def_;
  std::unique_ptr<platform::testing::SandboxEngine> sb_;
};

}  // namespace marksman::testing
