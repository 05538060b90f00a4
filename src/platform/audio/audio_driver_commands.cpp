/*
 * Adds an "audio" section to the driver's dump; the callback reads the audio service afresh on
 * each run, sources first, then the music player.
 */
#include "platform/audio/audio_driver_commands.h"

#include <nlohmann/json.hpp>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/driver/script_driver.h"

namespace marksman::platform {

void RegisterAudioDriverCommands(ScriptDriver& driver) {
  // The callback holds a reference to the driver, so it must not outlive it.
  driver.AddDumpSection("audio", [&driver](nlohmann::json& dump) {
    AudioSystem* audio = driver.engine().GetService<AudioSystem>();
    // Without an audio service the key is left out, not written empty.
    if (!audio) return;
    nlohmann::json section;
    section["listenerVolume"] = audio->masterVolume();
    nlohmann::json sources = nlohmann::json::array();
    for (const AudioSource* source : audio->sources()) {
      nlohmann::json s;
      s["name"] = source->gameObject().name();
      // Reading the name does not make a deferred clip; asking for its length or samples would.
      s["clip"] = source->clip() ? source->clip()->name() : std::string();
      s["volume"] = source->volume();
      // False while paused, though oneShots still counts the held shots.
      s["playing"] = source->IsPlaying();
      s["oneShots"] = source->OneShotCount();
      s["lastOneShotScale"] = source->lastOneShotScale();
      sources.push_back(std::move(s));
    }
    section["sources"] = std::move(sources);
    const MusicPlayer& music = audio->music();
    nlohmann::json m;
    m["piece"] = music.current() ? music.current()->name() : std::string();
    m["gain"] = music.currentGain();
    m["time"] = music.currentTime();
    m["duck"] = music.duckGain();
    m["decks"] = music.DeckCount();
    m["waiting"] = music.waiting();
    section["music"] = std::move(m);
    dump["audio"] = std::move(section);
  });
}

}  // namespace marksman::platform
