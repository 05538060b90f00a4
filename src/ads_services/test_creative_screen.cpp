/*
 * Draws the sandbox networks' full-screen creative, their banners and a developer overlay on
 * canvases that outlive scene changes. Build makes the widgets once; from then on OnFrame pulls
 * the current state from the sandbox and compares it with what is shown before it rewrites texts.
 * Control goes back through the CLOSE and SKIP buttons, which send a CreativeAction and hide
 * nothing themselves: the panel goes when a later frame finds no creative. The cached title and
 * seconds describe what the widgets show, so they have to be reset whenever the creative changes
 * or ends.
 */
#include "ads_services/test_creative_screen.h"

#include <cmath>

#include "ads_services/ads_manager.h"
#include "ads_services/ads_overlay.h"
#include "ads_services/reward_dispatch.h"
#include "ads_services/screen_over_scenes.h"
#include "ads_services/billing_state.h"
#include "platform/ads/sandbox_ad_networks.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/input/input_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

namespace marksman {

using namespace platform;

Ref<TestCreativeScreen> TestCreativeScreen::Instance;

namespace {

// A full-screen creative that must not let a press through: the backdrop is
// far larger than any window the canvas scales to.
constexpr glm::vec2 kCoverAll{8000.0f, 8000.0f};

glm::vec4 NetworkColor(SandboxNetwork network) {
  switch (network) {
    case SandboxNetwork::AdMob: return {0.18f, 0.45f, 0.85f, 1.0f};
    case SandboxNetwork::AudienceNetwork: return {0.25f, 0.35f, 0.7f, 1.0f};
    case SandboxNetwork::UnityAds: return {0.2f, 0.2f, 0.22f, 1.0f};
  }
  return {0.3f, 0.3f, 0.3f, 1.0f};
}

std::string NetworkName(SandboxNetwork network) {
  switch (network) {
    case SandboxNetwork::AdMob: return "AdMob";
    case SandboxNetwork::AudienceNetwork: return "Facebook Audience Network";
    case SandboxNetwork::UnityAds: return "Unity Ads";
  }
  return std::string(ToString(network));
}

void Act(CreativeAction action) {
  // The sandbox is looked up at press time; when there is none the press does nothing.
  if (SandboxAdNetworks* ads = SandboxAds()) ads->Act(action);
}

}  // namespace

void TestCreativeScreen::OnCreate() {
  // A later copy builds nothing, so its widget references stay empty and OnFrame has to leave
  // before using them.
  if (TakeFirstCopy(*this, Instance, duplicate_)) Build();
}

void TestCreativeScreen::OnDestroy() {
  // The canvases are objects of their own, kept across scenes separately, so they would stay on
  // screen after this component if they were not destroyed here.
  ReleaseFirstCopy(*this, Instance, duplicate_, creativeCanvas_, bannerCanvas_, overlayCanvas_);
}

void TestCreativeScreen::Build() {
  Engine& engine = Engine::Current();
  const UiTheme& theme = Theme();

  // ------------------------------------------------------------ banners
  GameObject& banners = CreateCanvas("TestBannerCanvas", kBannerSortingOrder);
  // Keeping this component's object does not cover the canvases; each one has to be kept as well,
  // or a scene change would take it away.
  engine.KeepAcrossScenes(banners);
  bannerCanvas_ = banners;
  for (int i = 0; i < kBannerStrips; ++i) {
    std::string name = "TestBanner" + std::to_string(i);
    // Place and size are only start values: UpdateBanners lays the strip out from the banner's own
    // data before showing it.
    GameObject& strip = CreatePanel(banners, name, {.place = {Anchor::Bottom, {0, 0}, {640, 100}}, .color = theme.panelInner, .shadow = false});
    Text& label = CreateLabel(strip, "Text", {.place = {Anchor::Center, {0, 0}, {1200, 90}}, .text = "", .fontSize = 30.0f, .color = theme.text,
                              .alignment = TextAlign::MiddleCenter, .bold = true});
    // The label is 1200 wide and sticks out of a 640 wide strip; as a raycast target it would
    // swallow presses beside the banner.
    label.raycastTarget = false;
    strip.SetActive(false);
    // The two arrays run in parallel: label i belongs to strip i, and UpdateBanners uses one index
    // for both.
    strips_[static_cast<std::size_t>(i)] = strip;
    stripLabels_[static_cast<std::size_t>(i)] = label;
  }

  // ------------------------------------------------------------ the creative
  GameObject& creative = CreateCanvas("TestAdCanvas", kCreativeSortingOrder);
  engine.KeepAcrossScenes(creative);
  creativeCanvas_ = creative;
  // The backdrop is a raycast target over the whole window: nothing under it can be pressed.
  GameObject& panel = CreatePanel(creative, "TestAdCreative", {.place = {Anchor::Center, {0, 0}, kCoverAll},
                                  .color = {0.04f, 0.05f, 0.08f, 0.97f}, .shadow = false});
  creativePanel_ = panel;
  GameObject& card = CreatePanel(panel, "Card", {.place = {Anchor::Center, {0, 40}, {1300, 640}}, .color = theme.panel});
  title_ = CreateLabel(card, "Title", {.place = {Anchor::Top, {0, -40}, {1200, 120}}, .text = "TEST AD", .fontSize = 84.0f, .color = theme.gold,
                       .alignment = TextAlign::MiddleCenter, .bold = true});
  network_ = CreateLabel(card, "Network", {.place = {Anchor::Center, {0, 40}, {1200, 200}}, .text = "", .fontSize = 48.0f, .color = theme.text,
                         .alignment = TextAlign::MiddleCenter, .bold = false});
  countdown_ = CreateLabel(card, "Countdown", {.place = {Anchor::Bottom, {0, 60}, {1200, 120}}, .text = "", .fontSize = 56.0f, .color = theme.accent,
                           .alignment = TextAlign::MiddleCenter, .bold = true});

  Button& close = CreateButton(panel, "TestAdCloseButton", {.place = {Anchor::Center, {-230, -390}, {400, 120}}, .label = "CLOSE",
                               .color = theme.positive});
  close.onClick.AddListener(std::string(ToString(CreativeAction::Close)), *this, [] { Act(CreativeAction::Close); });
  close_ = close;
  Button& skip = CreateButton(panel, "TestAdSkipButton", {.place = {Anchor::Center, {230, -390}, {400, 120}}, .label = "SKIP",
                              .color = theme.negative});
  skip.onClick.AddListener(std::string(ToString(CreativeAction::Skip)), *this, [] { Act(CreativeAction::Skip); });
  skip_ = skip;
  panel.SetActive(false);

  // ------------------------------------------------------------ developer overlay (F3)
  GameObject& overlay = CreateCanvas("AdsOverlayCanvas", kOverlaySortingOrder);
  engine.KeepAcrossScenes(overlay);
  overlayCanvas_ = overlay;
  GameObject& back = CreatePanel(overlay, "AdsOverlay", {.place = {Anchor::TopLeft, {20, -20}, {1500, 420}},
                                 .color = {0.0f, 0.0f, 0.0f, 0.72f}, .shadow = false});
  // The overlay reads only: presses go through to the game.
  if (Graphic* g = back.GetComponent<Graphic>()) g->raycastTarget = false;
  Text& text = CreateLabel(back, "Lines", {.place = {Anchor::Center, {0, 0}, {1460, 390}}, .text = "", .fontSize = 24.0f, .color = theme.text,
                           .alignment = TextAlign::UpperLeft, .bold = false});
  text.raycastTarget = false;
  text.wrap = false;
  text.shadow.enabled = true;
  overlayText_ = text;
  overlayPanel_ = back;
  back.SetActive(false);
}

void TestCreativeScreen::OnFrame() {
  if (duplicate_) return;
  if (Input().GetKeyDown("F3") && overlayPanel_.alive()) {
    overlayPanel_->SetActive(!overlayPanel_->activeSelf());
    // Zero makes UpdateOverlay rebuild the text in this same frame, so the overlay does not open
    // with the lines from its last showing.
    overlayRefresh_ = 0.0f;
  }
  UpdateCreative();
  UpdateBanners();
  UpdateOverlay();
}

void TestCreativeScreen::UpdateCreative() {
  if (!creativePanel_.alive()) return;
  SandboxAdNetworks* ads = SandboxAds();
  std::optional<CreativeView> view = ads ? ads->Creative() : std::nullopt;
  if (!view) {
    if (creativePanel_->activeSelf()) creativePanel_->SetActive(false);
    // Forgetting the title makes the next creative count as new even when it carries the same
    // title as the one that just ended.
    lastTitle_.clear();
    lastSecondsShown_ = -1;
    return;
  }
  if (!creativePanel_->activeSelf()) creativePanel_->SetActive(true);
  bool rewarded = view->kind == CreativeKind::Rewarded;
  // The title stands for the creative's identity: network, kind, ad unit and colour are rewritten
  // only when it changes.
  if (view->title != lastTitle_) {
    lastTitle_ = view->title;
    title_->SetText("TEST AD");
    network_->SetText(NetworkName(view->network) + (rewarded ? "\nrewarded video" : "\ninterstitial") +
                      "\n" + view->adUnit);
    if (Image* back = creativePanel_->GetComponent<Image>()) {
      // Dims the network's colour to 35 percent: AdMob's blue of 0.85 becomes about 0.30. The
      // product scales alpha too, so the next line takes only the three colours and sets 0.97,
      // which keeps the scene behind covered.
      glm::vec4 c = NetworkColor(view->network) * 0.35f;
      back->color = {c.x, c.y, c.z, 0.97f};
    }
    // A new creative may start at the very second the old one showed; -1 stands for no count shown
    // and forces the text below to be written.
    lastSecondsShown_ = -1;
  }
  // The countdown changes once a second: the text is only rebuilt then. A
  // rewarded one says what it gives from the start; once earned, the reward is
  // the game's already (or on the next frame), so the close only leaves.
  int seconds = static_cast<int>(std::ceil(view->secondsLeft));
  // Seconds are rounded up: 4.2 left reads 5 and 0.3 still reads 1, so the "earned" and "can
  // close" texts wait until no time is left.
  if (seconds != lastSecondsShown_) {
    lastSecondsShown_ = seconds;
    // Without an advertising manager the kind falls back to FixedCoins, so a rewarded creative
    // with 5 seconds left reads "Reward in 5 s: +50 COINS".
    const std::string reward = RewardDispatch::Describe(
        AdsManager::Instance.alive() ? AdsManager::Instance->currentRewardAdType : RewardAdType::FixedCoins);
    if (seconds > 0) {
      countdown_->SetText(rewarded ? "Reward in " + std::to_string(seconds) + " s: " + reward
                                   : "Close in " + std::to_string(seconds) + " s");
    } else {
      countdown_->SetText(rewarded ? "Reward earned: " + reward : "You can close the ad now");
    }
  }
  // Set on every frame, outside the once-a-second block, because the creative can become closable
  // between two changes of the count.
  close_->interactable = view->closable;
  // An interstitial has only its close; a rewarded one can also be left early.
  const bool skippable = rewarded && !view->closable;
  // Acts only when SKIP has to appear or vanish, and moves CLOSE in the same step. Build leaves
  // SKIP as CreateButton made it, so the first creative may already need this correction.
  if (skip_->gameObject().activeSelf() != skippable) {
    skip_->gameObject().SetActive(skippable);
    // A lone close sits in the middle.
    if (RectTransform* rt = close_->GetComponent<RectTransform>()) rt->SetAnchoredPosition(0, skippable ? -230.0f : 0.0f);
  }
}

void TestCreativeScreen::UpdateBanners() {
  // The banner list is a copy from the sandbox: ten looks a second follow a
  // show or hide closely enough and keep the copying off most frames.
  bannerRefresh_ -= Time::UnscaledDelta();
  // The countdown uses unscaled time, so banners keep following the sandbox while the game's own
  // time is stopped.
  if (bannerRefresh_ > 0.0f) return;
  bannerRefresh_ = 0.1f;
  SandboxAdNetworks* ads = SandboxAds();
  std::size_t drawn = 0;
  if (ads) {
    for (const BannerInfo& banner : ads->Banners()) {
      // `drawn` counts only visible banners, so they fill the strips from the front without gaps.
      // Visible banners beyond the number of strips are not drawn.
      if (!banner.visible || drawn >= strips_.size()) continue;
      GameObject* strip = strips_[drawn].get();
      if (!strip) continue;
      RectTransform* rt = strip->GetComponent<RectTransform>();
      glm::vec2 size(static_cast<float>(banner.width) * kBannerScale, static_cast<float>(banner.height) * kBannerScale);
      // The position is matched by the words in it: "top_right" takes the top anchor and then has
      // x set to 1. A text with none of the known words ends up at the bottom.
      glm::vec2 anchor = banner.position.find("top") != std::string::npos ? Anchor::Top : Anchor::Bottom;
      if (banner.position == "center") anchor = Anchor::Center;
      if (banner.position.find("left") != std::string::npos) anchor.x = 0.0f;
      if (banner.position.find("right") != std::string::npos) anchor.x = 1.0f;
      if (rt) {
        // A negative width means full width, so size.x is meaningless here and only the height is
        // used. The pivot sits on the anchored edge: with anchor.y 0 the strip rises from the
        // bottom edge instead of being centred on it.
        if (banner.width < 0) {
          rt->StretchWidth(anchor.y, size.y);
          rt->SetPivot({0.5f, anchor.y});
        } else {
          rt->Place(anchor, {0, 0}, size);
        }
      }
      std::string label = "TEST BANNER: " + NetworkName(banner.network) + " " +
                          (banner.width < 0 ? std::string("full width") : std::to_string(banner.width)) + " x " +
                          std::to_string(banner.height);
      // Compared first, so an unchanged banner does not have its text set again ten times a
      // second.
      if (stripLabels_[drawn]->text() != label) stripLabels_[drawn]->SetText(std::move(label));
      if (!strip->activeSelf()) strip->SetActive(true);
      ++drawn;
    }
  }
  // Strips past the last drawn banner may still be on from an earlier look. With no sandbox
  // `drawn` stays 0 and all of them are switched off.
  for (std::size_t i = drawn; i < strips_.size(); ++i) {
    if (strips_[i].alive() && strips_[i]->activeSelf()) strips_[i]->SetActive(false);
  }
}

void TestCreativeScreen::UpdateOverlay() {
  if (!overlayPanel_.alive() || !overlayPanel_->activeSelf()) return;
  // A developer's view: four refreshes a second are plenty and keep the text work off most frames.
  overlayRefresh_ -= Time::UnscaledDelta();
  // Like the banners, the overlay counts unscaled time and goes on refreshing while the game's
  // time is stopped.
  if (overlayRefresh_ > 0.0f) return;
  overlayRefresh_ = 0.25f;
  std::string text;
  // Advertising lines come first and billing lines after them; the whole text is replaced at each
  // refresh.
  for (const auto& lines : {AdsOverlayLines(), BillingOverlayLines()}) {
    for (const std::string& line : lines) {
      text += line;
      text += '\n';
    }
  }
  overlayText_->SetText(std::move(text));
}

// alive() comes first because the panel is missing before Build, in a duplicate and after the
// canvases are destroyed.
bool TestCreativeScreen::creativeShown() const { return creativePanel_.alive() && creativePanel_->activeSelf(); }
bool TestCreativeScreen::overlayShown() const { return overlayPanel_.alive() && overlayPanel_->activeSelf(); }
const std::string& TestCreativeScreen::countdownText() const {
  // Gives the returned reference something to point to while there is no label.
  static const std::string kNone;
  return countdown_.alive() ? countdown_->text() : kNone;
}
// Counts the strips switched on now, not the sandbox's banners, so a show or hide appears here
// only after the next look of UpdateBanners.
int TestCreativeScreen::bannersDrawn() const {
  int n = 0;
  for (const auto& s : strips_) n += (s.alive() && s->activeSelf()) ? 1 : 0;
  return n;
}

}  // namespace marksman
