/*
 * Registers callbacks that write the menus' audio and save state into the driver's dump.
 */
#include "menus/menu_driver_commands.h"

#include <nlohmann/json.hpp>

#include "menus/audio_manger.h"
#include "menus/save_status_notice.h"
#include "platform/driver/script_driver.h"

namespace marksman {

using namespace platform;

void RegisterMenuDriverCommands(ScriptDriver& driver) {
  driver.AddDumpSection("music", [](nlohmann::json& dump) {
    AudioManger* settings = AudioManger::Instance.get();
    if (!settings) return;
    // Indexing creates the object if it is missing and otherwise keeps the entries already in it,
    // so this section adds to them.
    nlohmann::json& audio = dump["audio"];
    const AudioSource* music = settings->MusicPlayer();
    audio["musicPlaying"] = music && music->IsActiveAndEnabled() && music->IsPlaying();
    const AudioSource* effects = settings->EffectsPlayer();
    audio["clickVolumeScale"] = effects ? effects->lastOneShotScale() : -1.0f;
  });
  AddSaveStatusDumpSection(driver);
}

}  // namespace marksman
