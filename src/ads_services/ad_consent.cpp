/*
 * Works out which advertising choice counts at this moment and turns it into an ad request. Reads
 * go from the store through SavedAdConsent to CurrentAdConsent, which falls back on the answer
 * held in memory for this run; AdConsentAnswered and ConsentRequest build on that. The choice is
 * looked up afresh each time, so a save takes effect at the next call.
 */
#include "ads_services/ad_consent.h"

#include <string>

#include "ads_services/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "progress/saved_keys.h"

namespace marksman {

using namespace platform;

namespace {
// Main thread only, like every read of the choice.
AdConsent runAnswer = AdConsent::NotChosen;
}  // namespace

AdConsent SavedAdConsent() {
  KeyValueStore& store = Store();
  if (!store.HasKey(keys::kAdConsent)) return AdConsent::NotChosen;
  const int saved = store.GetInt(keys::kAdConsent);
  if (saved == static_cast<int>(AdConsent::NotChosen)) return AdConsent::NotChosen;
  if (saved == static_cast<int>(AdConsent::Personalized)) return AdConsent::Personalized;
  if (saved == static_cast<int>(AdConsent::NonPersonalized)) return AdConsent::NonPersonalized;
  // Read every frame by the manager: say so once, not sixty times a second.
  static int reported = 0;
  // Only the last reported value is remembered: reading 7, 7, 9 warns twice. Starting at 0 hides
  // nothing, as a saved 0 has already returned above.
  if (saved != reported) {
    reported = saved;
    LogWarning("AdConsent: saved \"AdConsent\" is " + std::to_string(saved) +
               ", neither 1 (personalised) nor 2 (non-personalised); the choice counts as not made");
  }
  return AdConsent::NotChosen;
}

void SaveAdConsent(AdConsent consent) {
  Store().SetInt(keys::kAdConsent, static_cast<int>(consent));
  if (consent == AdConsent::NotChosen) return;
  Log("AdConsent: the player chose " + std::string(ToString(consent)) + " advertisements");
}

void SetAdConsentForRun(AdConsent consent) { runAnswer = consent; }

AdConsent CurrentAdConsent() {
  const AdConsent saved = SavedAdConsent();
  return saved != AdConsent::NotChosen ? saved : runAnswer;
}

bool AdConsentAnswered() { return CurrentAdConsent() != AdConsent::NotChosen; }

std::string_view ToString(AdConsent consent) {
  switch (consent) {
    case AdConsent::Personalized: return "personalised";
    case AdConsent::NonPersonalized: return "non-personalised";
    case AdConsent::NotChosen: break;
  }
  return "not-chosen";
}

std::optional<AdConsent> ParseAdConsent(std::string_view text) {
  // Compares with ToString's own words, so both directions stay in step. The match is exact,
  // including case.
  for (AdConsent c : {AdConsent::Personalized, AdConsent::NonPersonalized, AdConsent::NotChosen}) {
    if (text == ToString(c)) return c;
  }
  return std::nullopt;
}

AdRequest ConsentRequest() {
  AdRequest request;
  request.nonPersonalized = CurrentAdConsent() != AdConsent::Personalized;
  const FirebaseManager* remote = FirebaseManager::Instance.get();
  // Without a manager the flag is false. Relaxed order is enough, since no other data is read on
  // the strength of it.
  request.childDirected = remote && remote->isUnderAge.load(std::memory_order_relaxed);
  return request;
}

}  // namespace marksman
