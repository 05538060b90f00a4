#include "scenes/game_screens.h"

#include "ads_services/product_price.h"
#include "ads_services/purchase_manager.h"
#include "level_play/bullet_camera.h"
#include "level_play/game_manager.h"
#include "level_play/gui_manager.h"
#include "level_play/hit_marker.h"
#include "level_play/pop_bounce.h"
#include "assets/game_clips.h"
#include "platform/audio/audio_source.h"
#include "level_play/level_catalog.h"
#include "level_play/success_rewards.h"
#include "scenes/gun_panel.h"
#include "scenes/player_rig.h"
#include "level_play/manger.h"
#include "menus/audio_manger.h"
#include "menus/set_reward_type.h"
#include "platform/ui/canvas.h"
#include "assets/icons.h"
#include "platform/ui/widgets.h"

namespace marksman {

using namespace platform;

namespace {

// A screen that covers everything below it and eats the pointer.
GameObject& Blocker(GameObject& canvas, const char* name, glm::vec4 color) {
  Image& img = CreateImage(canvas, name, {.place = {Anchor::Center, {0, 0}, {1920, 1080}}, .sprite = nullptr, .color = color});
  img.GetComponent<RectTransform>()->Stretch();
  return img.gameObject();
}

Button& Action(GameObject& parent, const char* name, const Place& place, const char* label, glm::vec4 color,
               const char* operation, GUIManager& gui, void (GUIManager::*fn)()) {
  Button& b = CreateButton(parent, name, {.place = place, .label = label, .color = color});
  b.onClick.AddListener(operation, gui, [&gui, fn] { (gui.*fn)(); });
  return b;
}

// A button that starts a rewarded advertisement granting `type`.
void BindRewarded(Button& b, RewardAdType type, GameManager& shots) {
  SetRewardType& reward = b.gameObject().AddComponent<SetRewardType>();
  reward.currentRewardAdType = type;
  b.onClick.AddListener("SetCurrentRewardAdType", reward, [&reward] { reward.SetCurrentRewardAdType(); });
  b.onClick.AddListener("ShowRewarded", shots, [&shots] { shots.ShowRewarded(); });
}

Image& ResultScreen(GameObject& canvas, const char* name, const char* title, glm::vec4 titleColor) {
  Image& screen = CreateImage(canvas, name, {.place = {Anchor::Center, {0, 0}, {1920, 1080}}, .sprite = nullptr, .color = {0.02f, 0.03f, 0.07f, 0.72f}});
  screen.GetComponent<RectTransform>()->Stretch();
  GameObject& panel = CreatePanel(screen.gameObject(), "Panel", {.place = {Anchor::Center, {0, 0}, {980, 720}}});
  CreateLabel(panel, "Title", {.place = {Anchor::Top, {0, -60}, {900, 120}}, .text = title, .fontSize = 86, .color = titleColor, .alignment = TextAlign::MiddleCenter, .bold = true});
  screen.gameObject().SetActive(false);
  return screen;
}

}  // namespace

GameScreens BuildGameScreens(Scene& scene, GUIManager& gui, Manger& director, GameManager& shots,
                             const PlayerRigDef& guns) {
  (void)scene;
  const UiTheme& theme = Theme();
  GameScreens out;
  GameObject& canvas = CreateCanvas("Canvas");
  out.canvas = &canvas;

  // The fire button, the cancel button, the scope overlay and the drag
  // handle, under everything else on the canvas.
  BuildFiringControls(canvas, shots);

  // Crosshair in the middle of the view; the director hides it on shotgun levels.
  Image& cross = CreateImage(canvas, "CrossHair", {.place = {Anchor::Center, {0, 0}, {96, 96}}, .sprite = Icons::Crosshair()});
  cross.raycastTarget = false;
  out.crossHair = &cross.gameObject();
  // The pellet ring of a spread weapon, with a dot at its middle: faint, so
  // it marks the pattern without hiding the target. Sized every frame.
  Image& ring = CreateImage(canvas, "SpreadRing",
                            {.place = {Anchor::Center, {0, 0}, {80, 80}}, .sprite = Icons::Ring(), .color = {1.0f, 1.0f, 1.0f, 0.42f}});
  ring.raycastTarget = false;
  Image& dot = CreateImage(ring.gameObject(), "SpreadDot",
                           {.place = {Anchor::Center, {0, 0}, {7, 7}}, .sprite = Icons::Circle(), .color = {1.0f, 1.0f, 1.0f, 0.6f}});
  dot.raycastTarget = false;
  ring.gameObject().SetActive(false);
  out.spreadRing = &ring;

  // Score bar across the top.
  GameObject& bar = CreatePanel(canvas, "Score_bar_P", {.place = {Anchor::Top, {60, -24}, {760, 150}}});
  Slider& slider = CreateSlider(bar, "score_Slider", {.place = {Anchor::Bottom, {-70, 34}, {520, 40}}, .minValue = 0, .maxValue = 1, .value = 0, .fillColor = theme.gold});
  slider.interactable = false;
  gui.score_Slider = slider;
  gui.scoreText = CreateLabel(bar, "scoreText", {.place = {Anchor::BottomRight, {-36, 22}, {200, 64}}, .text = "0/0", .fontSize = 46, .color = theme.text,
                              .alignment = TextAlign::MiddleRight, .bold = true});
  CreateImage(bar, "Coin", {.place = {Anchor::TopLeft, {36, -22}, {52, 52}}, .sprite = Icons::Coin()});
  CreateLabel(bar, "ScoreCaption", {.place = {Anchor::TopLeft, {100, -20}, {400, 56}}, .text = "SCORE", .fontSize = 34, .color = theme.textMuted,
              .alignment = TextAlign::MiddleLeft, .bold = true});
  Image& fill = CreateProgressBar(bar, "Score_bar", {.place = {Anchor::Top, {0, -36}, {160, 22}}, .fillColor = theme.positive});
  gui.Score_bar = fill;
  gui.Score_bar_P = bar;

  // One icon per shot, top left: the slot, with the full bullet as its first child.
  GameObject& row = CreatePanel(canvas, "BulletRow", {.place = {Anchor::TopLeft, {24, -24}, {548, 96}}, .color = theme.panel});
  for (int i = 0; i < kBulletIcons; ++i) {
    Image& slot = CreateImage(row, "Bullet_Icon", {.place = {Anchor::Left, {22.0f + 25.0f * static_cast<float>(i), 0}, {23, 60}},
                              .sprite = Icons::BulletSlot()});
    CreateImage(slot.gameObject(), "Full", {.place = {Anchor::Center, {0, 0}, {23, 60}}, .sprite = Icons::Bullet()});
    gui.Bullet_Icon.push_back(slot);
  }

  // Pause, top right.
  Button& pause = CreateIconButton(canvas, "PauseButton", {.place = {Anchor::TopRight, {-30, -30}, {120, 120}}, .icon = Icons::Pause()});
  pause.onClick.AddListener("Pause_Function", gui, [&gui] { gui.Pause_Function(); });

  // The gun button, the gun panel and the coin shop, under the result screens.
  BuildGunPanel(canvas, shots, guns);
  // The screen controller's open, close and lock pictures sit on the gun
  // button, out of sight: the gun panel speaks for itself.
  GameObject& gunButton = *canvas.Child(kGunButtonName);
  Image& gunOpen = CreateImage(gunButton, "Gun_Open", {.place = {Anchor::TopRight, {-8, -8}, {40, 40}}, .sprite = Icons::Next()});
  Image& gunClose = CreateImage(gunButton, "Gun_Close", {.place = {Anchor::TopRight, {-8, -8}, {40, 40}}, .sprite = Icons::Close()});
  Image& gunLock = CreateImage(gunButton, "Lock_Gun", {.place = {Anchor::TopLeft, {8, -8}, {40, 40}}, .sprite = Icons::Lock()});
  for (Image* picture : {&gunOpen, &gunClose, &gunLock}) {
    picture->raycastTarget = false;
    picture->gameObject().SetActive(false);
  }
  gui.Gun_Open = gunOpen;
  gui.Gun_Close = gunClose;
  gui.Lock_Gun = gunLock;

  // The hit-score popup: its first child is the label.
  // A dark rounded card with a gold rim, like the game's other panels; it pops
  // in with a little bounce each time it shows.
  GameObject& popup = CreatePanel(canvas, "Hit_Score", {.place = {Anchor::Center, {0, 210}, {300, 120}}, .color = theme.panel});
  CreateLabel(popup, "HitScoreText", {.place = {Anchor::Center, {0, 0}, {280, 110}}, .text = "", .fontSize = 72, .color = theme.gold,
                                .alignment = TextAlign::MiddleCenter, .bold = true});
  CreateImage(popup, "HitScoreRim", {.place = {Anchor::Center, {0, 0}, {300, 120}}, .sprite = Icons::Outline(), .color = theme.gold})
      .raycastTarget = false;
  popup.AddComponent<PopBounce>();
  popup.SetActive(false);

  // The hit marker at the middle of the view.
  Image& hitMark = CreateImage(canvas, "HitMarker", {.place = {Anchor::Center, {0, 0}, {80, 80}}, .sprite = Icons::Close(),
                                                     .color = {1.0f, 0.95f, 0.8f, 1.0f}});
  hitMark.raycastTarget = false;
  hitMark.gameObject().SetActive(false);
  // Silent: the target's own hit sound plays with it.
  canvas.AddComponent<HitMarker>().mark = hitMark;
  canvas.AddComponent<BulletCamera>();
  gui.Hit_Score = popup;
  GameObject& hitPanel = CreatePanel(canvas, "Hit_Score_p", {.place = {Anchor::Center, {0, 210}, {300, 120}}});
  hitPanel.SetActive(false);
  gui.Hit_Score_p = hitPanel;

  // The blocker that sits under the result screens.
  GameObject& block = Blocker(canvas, "ControlBlock", {0, 0, 0, 0.0f});
  block.SetActive(false);
  gui.ControlBlock = block;

  // Pause screen.
  Image& pauseUi = ResultScreen(canvas, "Pause_UI", "PAUSED", theme.text);
  GameObject& pausePanel = *pauseUi.gameObject().Child("Panel");
  Action(pausePanel, "ResumeButton", {Anchor::Center, {0, 40}, {520, 130}}, "RESUME", theme.positive, "Resume_Function", gui,
         &GUIManager::Resume_Function);
  Action(pausePanel, "RestartButton", {Anchor::Center, {-140, -140}, {250, 120}}, "RESTART", theme.neutral, "Restart", gui,
         &GUIManager::Restart);
  Action(pausePanel, "HomeButton", {Anchor::Center, {140, -140}, {250, 120}}, "HOME", theme.negative, "Home", gui,
         &GUIManager::Home);
  gui.Pause_UI = pauseUi;

  // Success screen.
  Image& success = ResultScreen(canvas, "Success_UI", "LEVEL COMPLETE", theme.gold);
  GameObject& successPanel = *success.gameObject().Child("Panel");
  SuccessRewards& rewards = success.gameObject().AddComponent<SuccessRewards>();
  rewards.screens = gui;
  for (int s = 0; s < 3; ++s) {
    rewards.stars[static_cast<std::size_t>(s)] = CreateImage(
        successPanel, "Star",
        {.place = {Anchor::Center, {-150.0f + 150.0f * static_cast<float>(s), 150}, {120, 120}}, .sprite = Icons::Star()});
  }
  CreateLabel(successPanel, "SuccessText", {.place = {Anchor::Center, {0, 72}, {860, 50}}, .text = "TARGET SCORE REACHED",
                                            .fontSize = 34, .color = theme.textMuted, .bold = true});
  // The win's coins, counting up into the balance beside them.
  rewards.earnedText = CreateLabel(successPanel, "SuccessCoinsEarned",
                                   {.place = {Anchor::Center, {-150, 8}, {240, 64}}, .text = "+0", .fontSize = 48,
                                    .color = theme.gold, .alignment = TextAlign::MiddleRight, .bold = true});
  CreateImage(successPanel, "SuccessCoinIcon", {.place = {Anchor::Center, {20, 8}, {60, 60}}, .sprite = Icons::Coin()});
  rewards.balanceText = CreateLabel(successPanel, "SuccessCoins",
                                    {.place = {Anchor::Center, {200, 8}, {260, 64}}, .text = "0", .fontSize = 48,
                                     .color = theme.text, .alignment = TextAlign::MiddleLeft, .bold = true});
  Action(successPanel, "NextButton", {Anchor::Bottom, {0, 200}, {560, 130}}, "NEXT LEVEL", theme.accent, "Next_Level", gui,
         &GUIManager::Next_Level);
  Action(successPanel, "RestartButton", {Anchor::Bottom, {-150, 60}, {270, 110}}, "RESTART", theme.neutral, "Restart", gui,
         &GUIManager::Restart);
  Action(successPanel, "HomeButton", {Anchor::Bottom, {150, 60}, {270, 110}}, "HOME", theme.negative, "Home_Success", gui,
         &GUIManager::Home_Success);
  gui.Success_UI = success;

  // Failure screen.
  Image& fail = ResultScreen(canvas, "Fail_UI", "LEVEL FAILED", theme.negative);
  GameObject& failPanel = *fail.gameObject().Child("Panel");
  CreateLabel(failPanel, "FailText", {.place = {Anchor::Center, {0, 110}, {860, 80}}, .text = "OUT OF SHOTS", .fontSize = 48, .color = theme.textMuted,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  Button& skip = CreateButton(failPanel, "SkipButton", {.place = {Anchor::Center, {0, -40}, {600, 130}}, .label = "SKIP LEVEL", .color = theme.positive});
  CreateImage(skip.gameObject(), "AdIcon", {.place = {Anchor::Left, {30, 0}, {70, 70}}, .sprite = Icons::Play()}).raycastTarget = false;
  BindRewarded(skip, RewardAdType::SkipLevel, shots);
  Action(failPanel, "RestartButton", {Anchor::Bottom, {-150, 60}, {270, 110}}, "RESTART", theme.accent, "Restart", gui,
         &GUIManager::Restart);
  Action(failPanel, "HomeButton", {Anchor::Bottom, {150, 60}, {270, 110}}, "HOME", theme.negative, "Home", gui,
         &GUIManager::Home);
  gui.Fail_UI = fail;

  // The offer: five rewarded advertisements remove advertisements for a day.
  Image& offer = ResultScreen(canvas, "removeAdsPanel", "NO ADS FOR 24 HOURS", theme.gold);
  GameObject& offerPanel = *offer.gameObject().Child("Panel");
  CreateImage(offerPanel, "NoAdsIcon", {.place = {Anchor::Center, {0, 110}, {130, 130}}, .sprite = Icons::NoAds()});
  CreateLabel(offerPanel, "OfferText", {.place = {Anchor::Center, {0, 10}, {880, 60}}, .text = "WATCH 5 VIDEOS TO PLAY WITHOUT ADS", .fontSize = 38,
              .color = theme.textMuted, .alignment = TextAlign::MiddleCenter, .bold = true});
  gui.noOfAdsLeftText = CreateRichLabel(offerPanel, "noOfAdsLeftText", {.place = {Anchor::Center, {0, -45}, {300, 50}}, .text = "0/5", .fontSize = 46,
                                        .color = theme.text, .alignment = TextAlign::MiddleCenter, .bold = true});
  Button& watch = CreateButton(offerPanel, "WatchButton", {.place = {Anchor::Bottom, {-225, 165}, {430, 110}}, .label = "WATCH VIDEO",
                               .color = theme.positive, .fontSize = 40});
  BindRewarded(watch, RewardAdType::RemoveAds, shots);
  // Or no advertisements ever again, bought outright.
  Button& forever = CreateButton(offerPanel, "RemoveAdsButton", {.place = {Anchor::Bottom, {225, 165}, {430, 110}},
                                 .label = "NO ADS FOREVER", .color = theme.accent, .fontSize = 40});
  // Remove_Ads_Function runs once the store's purchase went through.
  forever.onClick.AddListener(std::string("Buy_") + kRemoveAdsProduct, shots, [] { PurchaseManager::Buy(kRemoveAdsProduct); });
  ProductPrice& foreverPrice = forever.gameObject().AddComponent<ProductPrice>();
  foreverPrice.productId = kRemoveAdsProduct;
  foreverPrice.prefix = "NO ADS FOREVER ";
  Action(offerPanel, "CloseButton", {Anchor::Bottom, {0, 50}, {400, 100}}, "NO THANKS", theme.neutral, "CloseButton", gui,
         &GUIManager::CloseButton);
  gui.removeAdsPanel = offer.gameObject();
  AudioManger::ClickOnEveryButton(offer.gameObject());

  // The notice shown while an advertisement is on its way, and the blocker under it.
  Image& notice = ResultScreen(canvas, "loadingAdPanel", "ADVERTISEMENT", theme.text);
  CreateLabel(*notice.gameObject().Child("Panel"), "NoticeText", {.place = {Anchor::Center, {0, -40}, {860, 80}},
              .text = "AN AD WILL START SHORTLY", .fontSize = 44, .color = theme.textMuted, .alignment = TextAlign::MiddleCenter, .bold = true});
  gui.loadingAdPanel = notice.gameObject();
  GameObject& adBlock = Blocker(canvas, "controlBlocker", {0, 0, 0, 0.35f});
  adBlock.SetActive(false);
  gui.controlBlocker = adBlock;

  // The information panel, over the result screens whose buttons report on it.
  BuildInfoPanel(canvas, shots);

  // The level intro: what it takes to win, and the button that starts play
  // (the scene may load with time stopped after a result screen).
  const int index = Manger::Level_No;
  Image& intro = CreateImage(canvas, "LevelIntro", {.place = {Anchor::Center, {0, 0}, {1920, 1080}}, .sprite = nullptr, .color = {0.02f, 0.03f, 0.07f, 0.6f}});
  intro.GetComponent<RectTransform>()->Stretch();
  GameObject& introPanel = CreatePanel(intro.gameObject(), "Panel", {.place = {Anchor::Center, {0, 0}, {900, 560}}});
  CreateLabel(introPanel, "IntroTitle", {.place = {Anchor::Top, {0, -50}, {820, 110}}, .text = "LEVEL " + std::to_string(index + 1), .fontSize = 90,
              .color = theme.gold, .alignment = TextAlign::MiddleCenter, .bold = true});
  std::string goal;
  if (index >= 0 && static_cast<std::size_t>(index) < director.levelManagers.size()) {
    const LevelManager& r = director.levelManagers[static_cast<std::size_t>(index)];
    goal = "SCORE " + std::to_string(r.L_Score) + " WITH " + std::to_string(r.L_Try_No) + " SHOTS";
  }
  CreateLabel(introPanel, "IntroGoal", {.place = {Anchor::Center, {0, 30}, {820, 80}}, .text = goal, .fontSize = 46, .color = theme.text, .alignment = TextAlign::MiddleCenter,
              .bold = true});
  Button& go = CreateButton(introPanel, "PlayButton", {.place = {Anchor::Bottom, {0, 60}, {480, 130}}, .label = "PLAY", .color = theme.accent});
  GameObject* introObject = &intro.gameObject();
  go.onClick.AddListener("SetTimeScale", shots, [&shots, introObject] {
    shots.SetTimeScale(1);
    introObject->SetActive(false);
  });
  out.intro = introObject;

  // The level number beside the score bar.
  // The caption ends where the number begins, with a space between, so three
  // digits never run into it ("LEVEL 100").
  shots.LevlNO = CreateLabel(bar, "LevlNO", {.place = {Anchor::TopRight, {-36, -20}, {110, 56}}, .text = std::to_string(index + 1), .fontSize = 34,
                             .color = theme.gold, .alignment = TextAlign::MiddleLeft, .bold = true});
  CreateLabel(bar, "LevelCaption", {.place = {Anchor::TopRight, {-158, -20}, {200, 56}}, .text = "LEVEL", .fontSize = 34, .color = theme.gold,
              .alignment = TextAlign::MiddleRight, .bold = true});
  return out;
}

}  // namespace marksman
