/*
 * Gives driver scripts control over the test networks, the test advertisement and the player's
 * advertising choice, and adds two sections to the state dump. Each command checks its argument
 * count before it reads an argument, then parses, then acts, so a malformed line fails with a
 * message and changes nothing. The sandbox is looked up again on every run, because it may be
 * absent.
 */
#include "ads_services/ads_driver_commands.h"

#include <nlohmann/json.hpp>

#include "ads_services/ad_consent.h"
#include "ads_services/ads_state.h"
#include "platform/ads/sandbox_ad_networks.h"
#include "platform/driver/script_driver.h"
#include "platform/online/online_services.h"

namespace marksman {

using namespace platform;

void RegisterAdsDriverCommands(ScriptDriver& driver) {
  driver.RegisterCommand("sandbox", [](ScriptDriver&, const ScriptLine& line) {
    // Entries 1 to 4 are read below, so the list must hold at least five.
    if (line.args.size() < 5) return ScriptStep::Fail("missing argument: usage: sandbox NETWORK KIND FIELD VALUE");
    SandboxAdNetworks* sandbox = SandboxAds();
    if (!sandbox) return ScriptStep::Fail("no sandbox services are running");
    std::string error = sandbox->config().Apply(line.args[1], line.args[2], line.args[3], line.args[4]);
    if (!error.empty()) return ScriptStep::Fail("sandbox: " + error);
    return ScriptStep::Done();
  });
  driver.RegisterCommand("ad-creative", [](ScriptDriver&, const ScriptLine& line) {
    if (line.args.size() < 2) return ScriptStep::Fail("missing argument: usage: ad-creative close|skip|complete|destroy");
    auto action = ParseCreativeAction(line.args[1]);
    if (!action) return ScriptStep::Fail("ad-creative takes close, skip, complete or destroy, not \"" + line.args[1] + "\"");
    SandboxAdNetworks* sandbox = SandboxAds();
    if (!sandbox) return ScriptStep::Fail("no sandbox services are running");
    CreativeResult result = sandbox->Act(*action);
    if (result == CreativeResult::NotYetClosable) {
      // As a player would: wait for the close button, then press it.
      return ScriptStep::Until("the test advertisement to be closable", [] {
        // Each poll is itself a close attempt, so the step that finds the button ready has also
        // pressed it. A sandbox that has gone ends the wait instead of hanging the script.
        SandboxAdNetworks* s = SandboxAds();
        return !s || s->Act(CreativeAction::Close) != CreativeResult::NotYetClosable;
      });
    }
    if (result != CreativeResult::Done) {
      return ScriptStep::Fail("ad-creative " + line.args[1] + ": " + std::string(ToString(result)));
    }
    return ScriptStep::Done();
  });
  // The player's advertising choice, as the consent dialog or the settings would save it.
  driver.RegisterCommand("ad-consent", [](ScriptDriver&, const ScriptLine& line) {
    if (line.args.size() < 2) {
      return ScriptStep::Fail("missing argument: usage: ad-consent personalised|non-personalised|not-chosen");
    }
    auto consent = ParseAdConsent(line.args[1]);
    if (!consent) {
      return ScriptStep::Fail("ad-consent takes personalised, non-personalised or not-chosen, not \"" + line.args[1] + "\"");
    }
    SaveAdConsent(*consent);
    return ScriptStep::Done();
  });
  driver.AddDumpSection("ads", [](nlohmann::json& dump) { dump["ads"] = AdsStateJson(); });
  driver.AddDumpSection("analytics", [](nlohmann::json& dump) {
    // Without online services the dump has no "analytics" key at all, rather than an empty one.
    if (OnlineServices* online = Online()) dump["analytics"] = online->analytics().EventsThisRun();
  });
}

}  // namespace marksman
