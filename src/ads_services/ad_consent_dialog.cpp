/*
 * Asks the player for an advertising choice on a canvas that stays up across scenes. The first
 * copy builds two cards under one dimmed shade and hides them; from then on OnFrame compares the
 * shade with whether an answer is still needed and shows or hides it. The two choice buttons save
 * through SaveAdConsent and close the shade, while the privacy button and its BACK button only
 * swap the cards.
 */
#include "ads_services/ad_consent_dialog.h"

#include "ads_services/ad_consent.h"
#include "ads_services/ads_manager.h"
#include "ads_services/screen_over_scenes.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace marksman {

using namespace platform;

Ref<AdConsentDialog> AdConsentDialog::Instance;

namespace {

// The dimmed backdrop takes every press: the choice comes first.
constexpr glm::vec2 kCoverAll{8000.0f, 8000.0f};
constexpr glm::vec2 kCardSize{1240.0f, 700.0f};

// Lines are broken by hand to suit the card; check the width and the height of 220 when changing
// the words.
constexpr const char* kQuestion =
    "Marksman is free because of advertisements.\n"
    "May our ad partners use data about this device\n"
    "to show you ads that suit you? You can change\n"
    "this at any time in SETTINGS.";

constexpr const char* kPrivacyText =
    "With PERSONALISED ads, the ad networks may use this\n"
    "device's advertising identifier and what you tap to pick\n"
    "the ads you see. With NOT PERSONALISED ads, they show\n"
    "ads without a profile of you; you see as many ads.\n"
    "Your progress and coins stay on this device either way.";

// Turns bestFit off so that both texts keep the size of 36 instead of being scaled to their boxes.
Text& Body(GameObject& parent, const char* name, const Place& place, const char* text) {
  Text& t = CreateLabel(parent, name, {.place = place, .text = text, .fontSize = 36.0f, .color = Theme().textMuted});
  t.bestFit = false;
  return t;
}

}  // namespace

void AdConsentDialog::OnCreate() {
  // Only the first copy builds a canvas. Later ones are marked in duplicate_, which also makes
  // their OnFrame return at once.
  if (TakeFirstCopy(*this, Instance, duplicate_)) Build();
}

// The canvas is a separate object kept across scenes, so it is handed over here as well and not
// left to go with this component.
void AdConsentDialog::OnDestroy() { ReleaseFirstCopy(*this, Instance, duplicate_, canvas_); }

void AdConsentDialog::Build() {
  Engine& engine = Engine::Current();
  const UiTheme& theme = Theme();
  GameObject& canvas = CreateCanvas("AdConsentCanvas", kSortingOrder);
  engine.KeepAcrossScenes(canvas);
  canvas_ = canvas;
  GameObject& shade = CreatePanel(canvas, "AdConsentPanel",
                                  {.place = {Anchor::Center, {0, 0}, kCoverAll}, .color = {0.0f, 0.0f, 0.0f, 0.6f},
                                   .shadow = false});
  shade_ = shade;

  // The question side of the card.
  glm::vec4 cardColor = theme.panel;
  // Made fully opaque so the shade and the scene behind don't show through the text.
  cardColor.w = 1.0f;
  GameObject& choice = CreatePanel(shade, "AdConsentCard", {.place = {Anchor::Center, {0, 0}, kCardSize}, .color = cardColor});
  choice_ = choice;
  CreateLabel(choice, "AdConsentTitle", {.place = {Anchor::Top, {0, -30}, {kCardSize.x - 80.0f, 80}}, .text = "YOUR ADS",
                                         .fontSize = 60.0f, .color = theme.gold, .bold = true});
  Body(choice, "AdConsentText", {Anchor::Top, {0, -130}, {kCardSize.x - 100.0f, 220}}, kQuestion);
  // Link-like: no button face, underlined accent text.
  Button& privacy = CreateButton(choice, "AdConsentPrivacyButton",
                                 {.place = {Anchor::Top, {0, -370}, {560, 70}}, .label = "", .color = {0, 0, 0, 0}});
  // The button's own label is empty and its face has zero alpha, so this text and the line under
  // it are all the player sees of it.
  CreateLabel(privacy.gameObject(), "Text", {.place = {Anchor::Center, {0, 0}, {560, 70}}, .text = "How we use your data",
                                             .fontSize = 36.0f, .color = theme.neutral});
  CreateImage(privacy.gameObject(), "Underline", {.place = {Anchor::Bottom, {0, 8}, {360, 3}}, .color = theme.neutral});
  privacy.onClick.AddListener("ShowPrivacyText", *this, [this] { ShowPrivacyText(); });
  Button& personal = CreateButton(choice, "AdConsentPersonalisedButton",
                                  {.place = {Anchor::Bottom, {-290, 60}, {520, 130}}, .label = "PERSONALISED",
                                   .color = theme.positive, .fontSize = 44.0f});
  personal.onClick.AddListener("ChoosePersonalisedAds", *this, [this] { ChoosePersonalisedAds(); });
  // Same size and height as the other choice, mirrored about the middle: the buttons span -550 to
  // -30 and 30 to 550, so neither answer stands out by size.
  Button& plain = CreateButton(choice, "AdConsentNonPersonalisedButton",
                               {.place = {Anchor::Bottom, {290, 60}, {520, 130}}, .label = "NOT PERSONALISED",
                                .color = theme.neutral, .fontSize = 44.0f});
  plain.onClick.AddListener("ChooseNonPersonalisedAds", *this, [this] { ChooseNonPersonalisedAds(); });

  // The privacy side: the same card size, in its place.
  GameObject& text = CreatePanel(shade, "AdPrivacyCard", {.place = {Anchor::Center, {0, 0}, kCardSize}, .color = cardColor});
  privacy_ = text;
  CreateLabel(text, "AdPrivacyTitle", {.place = {Anchor::Top, {0, -30}, {kCardSize.x - 80.0f, 80}}, .text = "PRIVACY",
                                       .fontSize = 60.0f, .color = theme.gold, .bold = true});
  Body(text, "AdPrivacyText", {Anchor::Top, {0, -130}, {kCardSize.x - 100.0f, 300}}, kPrivacyText);
  Button& back = CreateButton(text, "AdPrivacyBackButton",
                              {.place = {Anchor::Bottom, {0, 60}, {400, 130}}, .label = "BACK", .color = theme.accent});
  back.onClick.AddListener("HidePrivacyText", *this, [this] { HidePrivacyText(); });
  text.SetActive(false);
  // Hidden until OnFrame finds that an answer is needed. The question card stays active inside it,
  // so it is the side that appears first.
  shade.SetActive(false);
}

void AdConsentDialog::OnFrame() {
  if (duplicate_ || !shade_.alive()) return;
  // Checked every frame, so a choice saved elsewhere, such as in the settings, also closes the
  // dialog. Nothing is shown until the advertising manager exists and is waiting.
  const bool asking = !AdConsentAnswered() && AdsManager::Instance.alive() && AdsManager::Instance->isWaitingForConsent;
  // Going on only when the state changes matters for the next line: run every frame,
  // HidePrivacyText would close the privacy card one frame after the player opened it.
  if (asking == shade_->activeSelf()) return;
  if (asking) HidePrivacyText();
  shade_->SetActive(asking);
}

bool AdConsentDialog::dialogShown() const { return shade_.alive() && shade_->activeSelf(); }
// The card's own flag can stay on while the shade above it is hidden, so the dialog must be
// showing too.
bool AdConsentDialog::privacyShown() const { return dialogShown() && privacy_.alive() && privacy_->activeSelf(); }

void AdConsentDialog::ChoosePersonalisedAds() {
  // The save is what keeps the dialog closed; with the shade hidden but no answer stored, OnFrame
  // could raise it again. Hiding it here only spares the wait for the next frame.
  SaveAdConsent(AdConsent::Personalized);
  if (shade_.alive()) shade_->SetActive(false);
}

void AdConsentDialog::ChooseNonPersonalisedAds() {
  SaveAdConsent(AdConsent::NonPersonalized);
  if (shade_.alive()) shade_->SetActive(false);
}

void AdConsentDialog::ShowPrivacyText() {
  // Both cards must exist before either is touched, otherwise one could be hidden with nothing to
  // take its place.
  if (!choice_.alive() || !privacy_.alive()) return;
  choice_->SetActive(false);
  privacy_->SetActive(true);
}

// Also called by OnFrame just before the dialog opens, so it always starts on the question, even
// if it was last closed on the privacy side.
void AdConsentDialog::HidePrivacyText() {
  if (!choice_.alive() || !privacy_.alive()) return;
  privacy_->SetActive(false);
  choice_->SetActive(true);
}

}  // namespace marksman
