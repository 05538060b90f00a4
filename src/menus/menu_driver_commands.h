// What the menus add to the driver's dump, under the "audio" key the audio
// service fills:
//   "musicPlaying":   the audio settings' music player is sounding
//   "clickVolumeScale": the volume scale the last click played with (-1 before the first)
// Both are absent while no audio settings exist (a bare game scene).
#pragma once

namespace marksman::platform {
class ScriptDriver;
}

namespace marksman {

/// Call after platform::RegisterAudioDriverCommands, so that these land in its section.
void RegisterMenuDriverCommands(platform::ScriptDriver& driver);

}  // namespace marksman
