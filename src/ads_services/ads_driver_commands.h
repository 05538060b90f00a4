// The scripted driver's commands and dump keys of the advertising layer:
//
//   sandbox NETWORK KIND FIELD VALUE   change one sandbox setting (see sandbox_settings.h)
//   ad-creative close|skip|complete|destroy
//                                      what the player does with the test advertisement on
//                                      screen; close waits until it can be closed
//
// and the dump keys "ads" (AdsStateJson) and "analytics" (this run's events).
#pragma once

namespace marksman::platform {
class ScriptDriver;
}

namespace marksman {

void RegisterAdsDriverCommands(platform::ScriptDriver& driver);

}  // namespace marksman
