// The player's advertising choice and the request every ad load carries.
//
// The choice is saved under "AdConsent"; the remote configuration's
// "Under_Age" switch marks the audience as children. Both end up in one
// AdRequest, built fresh for each load, so a choice changed in the settings
// reaches the next load of every network.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ads/admob_client.h"

namespace marksman {

enum class AdConsent { NotChosen = 0, Personalized = 1, NonPersonalized = 2 };

/// The saved choice. A saved value that is none of the choices is logged once
/// per value and counts as not chosen, so the player is asked again.
AdConsent SavedAdConsent();
/// Saves the player's choice (committed at once, like every store write);
/// NotChosen saves 0, so the player is asked again.
void SaveAdConsent(AdConsent consent);

/// The answer this run gives while no choice is saved (the `--ad-consent`
/// option, test worlds): the dialog is not shown and loads go ahead with it,
/// but nothing is saved, so a real player is still asked. NotChosen (the
/// default) asks.
void SetAdConsentForRun(AdConsent consent);
/// The choice loads go by: the saved one, else this run's answer.
AdConsent CurrentAdConsent();
/// Whether loads may start: a choice is saved or this run answered. Until
/// then the advertising manager requests nothing and the dialog asks.
bool AdConsentAnswered();

/// "personalised", "non-personalised", "not-chosen".
std::string_view ToString(AdConsent consent);
std::optional<AdConsent> ParseAdConsent(std::string_view text);

/// What a load asks for now: non-personalised unless the player (or this
/// run's answer) chose personalised advertisements; child-directed while the remote configuration
/// says the audience is under age.
platform::AdRequest ConsentRequest();

}  // namespace marksman
