#include "app/app.h"

#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

#include <SDL.h>

#include "ads_services/ad_consent.h"
#include "ads_services/ads_driver_commands.h"
#include "ads_services/billing_driver_commands.h"
#include "level_play/bullet_camera.h"
#include "level_play/shot_driver_commands.h"
#include "menus/menu_driver_commands.h"
#include "app/autoplay_player.h"
#include "app/autoplay_run.h"
#include "app/engine_services.h"
#include "app/options.h"
#include "app/showcase.h"
#include "app/viewer.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/frame_cap.h"
#include "platform/audio/audio_driver_commands.h"
#include "platform/device/lifecycle_driver_commands.h"
#include "platform/driver/script_driver.h"
#include "platform/online/analytics_log.h"
#include "platform/online/crash_reporter.h"
#include "platform/paths.h"
#include "platform/ads/sandbox_services.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "level_play/level_catalog.h"
#include "level_play/manger.h"
#include "progress/saved_keys.h"
#include "platform/ui/canvas.h"
#include "platform/ui/presentation.h"
#include "platform/ui/finger_driver_commands.h"
#include "platform/ui/ui_driver_commands.h"
#include "scenes/game_session.h"
#include "scenes/game_scenes.h"

namespace marksman {

namespace {

using namespace marksman::platform;

bool ReadScript(const std::string& path, std::string& text) {
  if (path == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
    return true;
  }
  std::string error;
  std::optional<std::string> read = ReadFileText(path, error);
  if (!read) return false;
  text = std::move(*read);
  return true;
}

// Keys the desktop build answers itself, outside the game's own controls.
void HandleDesktopKeys(Engine& engine) {
  if (engine.input().GetKeyDown("F9")) engine.device().ToggleOffline();
}

}  // namespace

int RunApp(int argc, char** argv) {
  AppOptions options;
  std::string message;
  switch (ParseOptions(argc, argv, options, message)) {
    case ParseOutcome::ExitOk:
      std::cout << message;
      return 0;
    case ParseOutcome::ExitUsage:
      std::cerr << message << std::endl;
      return 2;
    case ParseOutcome::Run:
      break;
  }

  EngineConfig config;
  config.saveDir = options.saveDir.empty() ? SaveDir() : options.saveDir;
  config.dataDir = options.dataDir.empty() ? GameDataDir(argv[0]) : options.dataDir;
  SetGameDataDir(config.dataDir);
  config.seed = options.seed;
  config.fixedFrameTime = options.frameTime;
  config.headless = options.headless;

  // Before any outside text is read (script, levels, sandbox file, save): a
  // reader that still crashes leaves a report instead of a bare abort.
  InstallCrashHandler({config.saveDir / "crashes", std::string("marksman " MARKSMAN_VERSION)});

  if (options.analytics) {
    auto events = ReadAnalyticsFile(config.saveDir / "analytics.db");
    if (!events) {
      std::cerr << "marksman: no analytics events stored in " << (config.saveDir / "analytics.db").string()
                << std::endl;
      return 0;
    }
    for (const auto& e : *events) std::cout << e.time << " " << e.name << "\n";
    return 0;
  }

  // The report runs copies of the game; this process only gathers their figures.
  if (options.autoplay && !options.report.empty()) return RunAutoplayReport(options, argv[0]);

  LogOptions logOptions;
  logOptions.folder = config.saveDir;
  ConfigureLog(logOptions);

  std::string scriptText;
  if (!options.script.empty() && !ReadScript(options.script, scriptText)) {
    std::cerr << "marksman: cannot read script " << options.script << std::endl;
    return 2;
  }

  // The levels are read and checked on a thread of their own while the menu
  // starts (the menu needs none of them), and found sound before anything
  // plays: a bad file stops the game with a line that names the level and
  // the field.
  {
    std::string error;
    std::optional<std::string> text = ReadGameData("levels.json", error);
    if (!text) {
      std::cerr << "marksman: " << error << std::endl;
      return 1;
    }
    LevelCatalog::ParseInBackground(std::move(*text), "levels.json");
  }
  auto levelsSound = [] {
    std::string error;
    if (LevelCatalog::FinishBackgroundParse(error)) return true;
    std::cerr << "marksman: " << error << std::endl;
    return false;
  };
  // Straight into a level (or the showcase, which shows them): the levels
  // first, before anything starts. The menu's first frame is made while they
  // are still being read.
  const bool startsInMenu = !options.showcase && !options.viewer && !options.level && !options.autoplay;
  if (!startsInMenu && !levelsSound()) return 1;

  // The window outlives the engine: the renderer and the meshes let go of
  // their GPU copies while it is still there.
  Window window;
  Engine engine(config);
  InstallServices(engine, options.recordAudio);
  if (options.offline) engine.device().SetOfflineOverride(true);
  engine.device().SetPlatform(*ParsePlatform(options.platform));
  if (!options.now.empty()) engine.device().SetClock(*DateTime::ParseIso(options.now));
  if (options.showcase) {
    RegisterShowcaseScene(engine.scenes());
  } else {
    RegisterGameScenes(engine.scenes());
  }
  InstallSandboxServices(engine, LoadSandboxSettings(SandboxSettingsFile(config.dataDir, options.sandbox)));

  if (!options.headless) {
    std::string error;
    WindowDef windowDef;
    windowDef.width = options.windowWidth;
    windowDef.height = options.windowHeight;
    if (!window.Open(windowDef, error)) {
      std::cerr << "marksman: " << error << std::endl;
      return 1;
    }
  }
  // Without a window the canvas and the cameras lay out for the size asked.
  SetHeadlessScreenSize({options.windowWidth, options.windowHeight});
  if (!options.safeArea.empty()) SetSafeArea(*ParseSafeArea(options.safeArea));
  InstallRenderAndUi(engine, window.isOpen() ? &window : nullptr);

  std::unique_ptr<ScriptDriver> driver;
  if (!options.script.empty()) {
    driver = std::make_unique<ScriptDriver>(engine, std::cout, std::cerr);
    if (!driver->Load(scriptText, options.script)) return 2;
    RegisterUiDriverCommands(*driver);
    RegisterAdsDriverCommands(*driver);
    RegisterBillingDriverCommands(*driver);
    RegisterShotDriverCommands(*driver);
    RegisterBulletCameraDriverCommands(*driver);
    RegisterFingerDriverCommands(*driver);
    RegisterLifecycleDriverCommands(*driver);
    RegisterAudioDriverCommands(*driver);
    RegisterMenuDriverCommands(*driver);
    // The GL context lost, as a phone loses it: the next frame rebuilds every GPU resource.
    driver->RegisterCommand("gpu-reset", [&window](ScriptDriver&, const ScriptLine&) {
      if (!window.isOpen()) return ScriptStep::Fail("gpu-reset needs a window (run without --headless)");
      std::string error;
      if (!window.ResetGlContext(error)) return ScriptStep::Fail("gpu-reset: " + error);
      return ScriptStep::Done();
    });
  }
  // A script says itself when the app goes away (`app background`); the
  // focus of the window it plays in says nothing then.
  AppLifecycle& lifecycle = *engine.GetService<AppLifecycle>();
  if (window.isOpen()) window.SetLifecycle(&lifecycle, !driver);

  Log("marksman " MARKSMAN_VERSION " starting" + std::string(options.headless ? " headless" : ""));
  ResetGameSession();
  if (auto consent = ParseAdConsent(options.adConsent)) SetAdConsentForRun(*consent);
  if (options.viewer && !options.showcase) {
    Manger::Level_No = *options.viewer;
    engine.StartWithScene(1);
    AddLevelViewer(engine);
  } else if ((options.level || options.autoplay) && !options.showcase) {
    // Straight into a level, as if the menu had chosen it.
    if (options.autoplay) {
      Manger::Level_No = ParseLevelRange(options.levels)->first - 1;
      engine.StartWithScene(1);
    } else {
      StartAtLevel(engine, *options.level);
    }
  } else {
    engine.StartWithScene(0);
  }
  std::unique_ptr<AutoplayPlayer> autoplay;
  if (options.autoplay && !options.showcase) autoplay = MakeAutoplayPlayer(engine, options);
  if (!options.capture.empty()) AddCapture(engine, options.capture, options.captureInterval, options.supersize);

  // Scripted and headless runs step a fixed frame time, so they replay exactly;
  // a window without a script follows the real clock.
  const bool fixedClock = options.headless || driver;
  // A recording runs on the real clock of the sound output: fixed steps are
  // still taken, but no faster than real time, so what is written is what a
  // player would have heard.
  const bool pacedToRealTime = fixedClock && !options.recordAudio.empty();
  const auto loopStart = std::chrono::steady_clock::now();
  auto last = loopStart;
  FramePacer pacer;
  long long frames = 0;
  while (true) {
    if (driver && driver->Advance() != ScriptDriver::Status::Running) break;
    if (autoplay && !autoplay->Tick()) break;
    if (options.frames && frames >= *options.frames) break;
    if (engine.device().quitRequested()) break;
    if (window.isOpen() && !window.PollEvents(engine.input())) break;
    HandleDesktopKeys(engine);

    double dt = options.frameTime;
    if (!fixedClock) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    engine.Frame(dt);
    ++frames;
    if (frames == 1 && startsInMenu && !levelsSound()) return 1;
    if (pacedToRealTime) {
      std::this_thread::sleep_until(loopStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                    std::chrono::duration<double>(static_cast<double>(frames) * dt)));
    }
    if (!window.isOpen() || !lifecycle.drawingAllowed()) {
      // Away, the loop only listens for the way back, a few times a second.
      if (!fixedClock && !lifecycle.drawingAllowed()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    window.Present();
    if (!fixedClock) {
      const KeyValueStore& store = engine.store();
      const int cap = FrameCapFromSetting(store.HasKey(keys::kFrameCap)
                                              ? std::optional<std::int32_t>(store.GetInt(keys::kFrameCap))
                                              : std::nullopt);
      std::this_thread::sleep_until(pacer.NextFrameAt(std::chrono::steady_clock::now(), cap));
    }
  }
  // A run that ended before its first frame still says when the levels are broken.
  if (frames == 0 && startsInMenu && !levelsSound()) return 1;
  Log("marksman stopping after " + std::to_string(frames) + " frames");
  if (autoplay && !autoplay->error().empty()) {
    std::cerr << "marksman: " << autoplay->error() << std::endl;
    return 1;
  }
  if (autoplay && !autoplay->finished()) return 1;
  return driver ? driver->exitCode() : 0;
}

}  // namespace marksman
