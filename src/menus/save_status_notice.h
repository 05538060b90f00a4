// A note at the top of the screen when the saved progress cannot be written
// right now (the device is full, the save folder is read-only, another app
// holds the file): "PROGRESS CANNOT BE SAVED RIGHT NOW" and why, told once
// each time saving stops, while the store holds what the player earns in
// memory and retries. When the held values reach the file, "PROGRESS SAVED" shows for a
// moment. The note lets every touch through to what is under it, so play
// goes on around it.
//
// Sits on the canvas of the menu and of the game scene and shows or hides the
// note's card there (CreateSaveStatusNotice); what the player was told outlives the scene, so a
// new scene does not tell the same cause again.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/store/key_value_store.h"

namespace marksman::platform {
class GameObject;
class Image;
class Text;
class ScriptDriver;
}  // namespace marksman::platform

namespace marksman {

class SaveStatusNotice : public platform::Component {
 public:
  static constexpr const char* kCannotSave = "PROGRESS CANNOT BE SAVED RIGHT NOW";
  static constexpr const char* kSaved = "PROGRESS SAVED";
  static constexpr const char* kObjectName = "saveStatusNotice";

  /// Real seconds the note that progress cannot be saved stays up, > 0. Usually 6.
  float cannotSaveSeconds = 6.0f;
  /// Real seconds "PROGRESS SAVED" stays up, > 0. Usually 2.5.
  float savedSeconds = 2.5f;
  /// The note's card, shown and hidden, and its label (set by CreateSaveStatusNotice).
  platform::Ref<platform::Image> card;
  platform::Ref<platform::Text> label;

  void OnStart() override;
  void OnFrame() override;

  /// The second line of the note for the store's reason, upper case ("THE DEVICE IS FULL").
  static std::string Reason(std::string_view problem);
  /// What the note in the open scene says; empty while it is hidden.
  static const std::string& Shown();

 private:
  void Show(std::string text, float seconds);
  void Hide();

  double hideAt_ = 0.0;
};

/// The note's card at the top of `canvas`, hidden, and its watcher on the canvas; build it after the
/// canvas's other widgets so it is drawn over them.
SaveStatusNotice& CreateSaveStatusNotice(platform::GameObject& canvas);

/// The dump's "save" entry: the store's state and reason and what the note says.
void AddSaveStatusDumpSection(platform::ScriptDriver& driver);

}  // namespace marksman
