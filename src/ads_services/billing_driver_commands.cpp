/*
 * Registers one scripted command and one dump section. The command's handler checks its argument
 * and the store at once, then returns a step that waits until the sheet has accepted the action.
 */
#include "ads_services/billing_driver_commands.h"

#include <nlohmann/json.hpp>

#include "ads_services/billing_state.h"
#include "platform/billing/sandbox_billing.h"
#include "platform/driver/script_driver.h"

namespace marksman {

using namespace platform;

void RegisterBillingDriverCommands(ScriptDriver& driver) {
  driver.RegisterCommand("purchase-sheet", [](ScriptDriver&, const ScriptLine& line) {
    if (line.args.size() < 2) return ScriptStep::Fail("missing argument: usage: purchase-sheet buy|cancel");
    auto action = ParsePurchaseSheetAction(line.args[1]);
    if (!action) return ScriptStep::Fail("purchase-sheet takes buy or cancel, not \"" + line.args[1] + "\"");
    if (!SandboxStore()) return ScriptStep::Fail("no sandbox store is running");
    const PurchaseSheetAction a = *action;
    // The condition outlives the handler's locals, so it copies the action and asks for the store
    // afresh; a store that has gone ends the wait.
    return ScriptStep::Until("the test purchase sheet", [a] {
      SandboxBilling* billing = SandboxStore();
      return !billing || billing->Act(a) == PurchaseSheetResult::Done;
    });
  });
  driver.AddDumpSection("billing", [](nlohmann::json& dump) { dump["billing"] = BillingStateJson(); });
}

}  // namespace marksman
