/*
 * Keeps the label in step with the saved choice by comparing them on each frame, so a choice saved
 * elsewhere shows up too, while a press updates the label at once.
 */
#include "ads_services/ad_consent_toggle.h"

#include "ads_services/ad_consent.h"
#include "platform/ui/text.h"

namespace marksman {

const char* AdConsentToggle::LabelText() {
  return CurrentAdConsent() == AdConsent::Personalized ? "PERSONALISED" : "NOT PERSONALISED";
}

void AdConsentToggle::OnFrame() {
  if (!label.alive()) return;
  const char* text = LabelText();
  if (label->text() != text) label->SetText(text);
}

void AdConsentToggle::Toggle_AdConsent() {
  SaveAdConsent(CurrentAdConsent() == AdConsent::Personalized ? AdConsent::NonPersonalized : AdConsent::Personalized);
  OnFrame();
}

}  // namespace marksman
