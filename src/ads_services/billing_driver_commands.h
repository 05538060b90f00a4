// The scripted driver's command and dump key of the store's billing:
//
//   purchase-sheet buy|cancel   what the player does with the test purchase sheet;
//                               waits until a sheet is on screen, as a player would
//
// and the dump key "billing" (BillingStateJson). The sandbox store's settings
// change through the `sandbox billing KIND FIELD VALUE` command.
#pragma once

namespace marksman::platform {
class ScriptDriver;
}

namespace marksman {

void RegisterBillingDriverCommands(platform::ScriptDriver& driver);

}  // namespace marksman
