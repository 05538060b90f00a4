// The dump's "audio" key: what a script cannot hear.
//   {"listenerVolume": 0..1,
//    "sources": [{"name": object, "clip": main clip or "", "volume": 0..1,
//                 "playing": bool, "oneShots": N, "lastOneShotScale": scale or -1}, ...]}
// Sources are the enabled ones on active objects, in the order they were enabled.
#pragma once

namespace marksman::platform {

class ScriptDriver;

void RegisterAudioDriverCommands(ScriptDriver& driver);

}  // namespace marksman::platform
