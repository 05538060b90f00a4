#include "scenes/main_scene.h"

#include "first_person/player_weapons.h"
#include "level_play/background_pause.h"
#include "level_play/game_manager.h"
#include "level_play/gui_manager.h"
#include "level_play/level_catalog.h"
#include "level_play/manger.h"
#include "menus/audio_manger.h"
#include "menus/loading_next_scene.h"
#include "menus/save_status_notice.h"
#include "assets/game_clips.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "assets/icons.h"
#include "platform/ui/widgets.h"
#include "scenes/game_screens.h"
#include "scenes/level_builder.h"
#include "scenes/player_rig.h"
#include "level_play/aim_marks.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace marksman {

using namespace platform;

void BuildMainScene(Scene& scene) {
  const LevelCatalog& catalog = LevelCatalog::Current();
  const GameClips& clips = GameClips::Shared();

  // The level director and the screen controller share one object, which
  // also carries the source the result sounds play on.
  GameObject& controller = scene.CreateObject("GameController");
  Manger& director = controller.AddComponent<Manger>();
  GUIManager& gui = controller.AddComponent<GUIManager>();
  gui.clickSound = [] { AudioManger::Click(); };
  controller.AddComponent<BackgroundPause>();
  controller.AddComponent<AudioSource>();

  // Every level keeps its record and its slots, so the director indexes them
  // by level as always; only the level being played is built into them.
  for (const LevelDef& level : catalog.levels) director.levelManagers.push_back(level.record);
  director.Enviroment.resize(catalog.environments.size());
  director.P_Position.resize(catalog.levels.size());
  director.L_Props.resize(catalog.levels.size());
  BuildLevel(scene, director, Manger::Level_No);

  // The firing control starts before the weapon inventory, which shows the
  // weapon the firing control chose: it is added first.
  GameObject& firing = scene.CreateObject("GameManager");
  GameManager& shots = firing.AddComponent<GameManager>();
  shots.Manager = director;
  const PlayerRigDef guns;
  PlayerRig rig = BuildPlayerRig(scene, guns);
  director.PlayerRoot = *rig.root;
  shots.FpsWeapon = rig.weapons;
  shots.weaponcamera = *rig.weaponCamera;
  // What the player sees: the world through the main camera, the held gun
  // drawn over it by the weapon camera.
  if (rig.mainCamera && !rig.mainCamera->GetComponent<Camera>()) {
    Camera& view = rig.mainCamera->AddComponent<Camera>();
    view.fieldOfView = 60.0f;
    view.farClip = 1500.0f;
  }
  if (rig.weaponCamera && !rig.weaponCamera->GetComponent<Camera>()) {
    Camera& gun = rig.weaponCamera->AddComponent<Camera>();
    gun.depth = 1.0f;
    gun.clearFlags = CameraClear::DepthOnly;
    gun.nearClip = 0.02f;
    gun.farClip = 10.0f;
  }

  GameObject& music = scene.CreateObject("GamePlayAudio");
  AudioSourceDef musicDef;
  musicDef.loop = true;
  musicDef.music = true;  // played by the run's music player: it carries on across restarts
  gui.GamePlayAudio = &music.AddComponent<AudioSource>(musicDef);
  gui.GamePlayBG = clips.levelMusic;
  gui.FailAudio = clips.failure;
  gui.CompleteAudio = clips.success;
  if (rig.weaponRoot) gui.PlayerWeaponsAudio = rig.weaponRoot->GetComponent<AudioSource>();
  if (rig.body) gui.PlayerAudio = rig.body->GetComponent<AudioSource>();
  if (rig.weaponRoot) {
    auto sources = rig.weaponRoot->GetComponents<AudioSource>();
    if (sources.size() > 1) {
      shots.playerWeaponAudioSource = sources[0];
      shots.playerScopeAudioSource = sources[1];
    }
  }

  GameScreens screens = BuildGameScreens(scene, gui, director, shots, guns);
  director.crossHair = *screens.crossHair;

  // The aim on screen follows the weapon: the crosshair steps aside for the
  // scope's reticle, and a spread weapon shows its pellet ring.
  AimMarks& marks = screens.canvas->AddComponent<AimMarks>();
  marks.crossHair = screens.crossHair->GetComponent<Image>();
  marks.scopeOverlay = shots.scopeImg;
  marks.spreadRing = screens.spreadRing;
  if (rig.mainCamera) marks.view = rig.mainCamera->GetComponent<Camera>();
  marks.canvas = screens.canvas->GetComponent<Canvas>();

  // The loading panel loads this scene again (a skipped level).
  GameObject& loading = CreatePanel(*screens.canvas, "loadingPanel", {.place = {Anchor::Center, {0, 0}, {1920, 1080}},
                                    .color = {0.05f, 0.07f, 0.12f, 1.0f}, .shadow = false});
  loading.GetComponent<RectTransform>()->Stretch();
  CreateLabel(loading, "LoadingText", {.place = {Anchor::Center, {0, 80}, {900, 100}}, .text = "LOADING...", .fontSize = 64, .color = Theme().text,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  Slider& bar = CreateSlider(loading, "LoadingBar", {.place = {Anchor::Center, {0, -40}, {900, 44}}, .minValue = 0, .maxValue = 100, .value = 0, .fillColor = Theme().accent});
  bar.interactable = false;
  loading.AddComponent<LoadingNextScene>().LoadingBar = bar;
  loading.SetActive(false);
  gui.loadingPanel = loading;
  CreateSaveStatusNotice(*screens.canvas);
}

}  // namespace marksman
