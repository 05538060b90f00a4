#include "menus/save_status_notice.h"

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/widgets.h"

namespace marksman {

using namespace platform;

namespace {

// What the player has been told, for the whole run (the note of each scene
// reads and writes it). Keyed to the store it watched, so a new store (a test's
// engine) starts untold.
struct Told {
  const KeyValueStore* store = nullptr;
  bool held = false;      ///< the store was holding values when last looked at
  std::string reason;     ///< the cause last told; empty when none is
  std::string shown;      ///< the open scene's note, empty while hidden
};

Told& Session(const KeyValueStore& store) {
  static Told told;
  if (told.store != &store) told = Told{&store};
  return told;
}

}  // namespace

std::string SaveStatusNotice::Reason(std::string_view problem) {
  // The store names the cause in its own words (see KeyValueStore::saveProblem).
  if (problem.find("full") != std::string_view::npos) return "THE DEVICE IS FULL";
  if (problem.find("read-only") != std::string_view::npos) return "THE SAVE FOLDER IS READ-ONLY";
  if (problem.find("lock") != std::string_view::npos || problem.find("busy") != std::string_view::npos) {
    return "ANOTHER APP IS USING THE SAVE FILE";
  }
  return "THE SAVE FILE CANNOT BE WRITTEN";
}

const std::string& SaveStatusNotice::Shown() {
  return Session(Engine::Current().store()).shown;
}

void SaveStatusNotice::OnStart() {
  // A scene opens with its note hidden; the first look below decides.
  Session(Engine::Current().store()).shown.clear();
  Hide();
}

void SaveStatusNotice::OnFrame() {
  const KeyValueStore& store = Engine::Current().store();
  Told& told = Session(store);
  const bool held = store.saveState() == KeyValueStore::SaveState::Held;
  if (held) {
    // Only a change of state or cause costs the text of the reason.
    if (!told.held || told.reason.empty()) {
      std::string reason = Reason(store.saveProblem());
      if (reason != told.reason) {
        told.reason = reason;
        Show(std::string(kCannotSave) + "\n" + reason, cannotSaveSeconds);
      }
    }
  } else if (told.held) {
    // Everything held reached the file.
    told.reason.clear();
    Show(kSaved, savedSeconds);
  }
  told.held = held;
  if (!told.shown.empty() && Engine::Current().time().realTime >= hideAt_) Hide();
}

void SaveStatusNotice::Show(std::string text, float seconds) {
  hideAt_ = Engine::Current().time().realTime + seconds;
  if (label.alive()) label->SetText(text);
  Session(Engine::Current().store()).shown = std::move(text);
  if (card.alive()) card->gameObject().SetActive(true);
}

void SaveStatusNotice::Hide() {
  Session(Engine::Current().store()).shown.clear();
  if (card.alive()) card->gameObject().SetActive(false);
}

SaveStatusNotice& CreateSaveStatusNotice(GameObject& canvas) {
  const UiTheme& theme = Theme();
  glm::vec4 card = theme.panel;
  card.w = 0.92f;
  GameObject& panel = CreatePanel(canvas, SaveStatusNotice::kObjectName,
                                  {.place = {Anchor::Top, {0, -250}, {1040, 140}}, .color = card});
  Text& text = CreateLabel(panel, "SaveStatusText", {.place = {Anchor::Center, {0, 0}, {980, 120}}, .text = "",
                                                      .fontSize = 40, .color = theme.gold, .bold = true});
  // A note, not a screen: touches go through to the controls under it.
  for (Graphic* g : panel.GetComponentsInChildren<Graphic>(true)) g->raycastTarget = false;
  // The component watches from the canvas, which stays active while the note is hidden.
  SaveStatusNotice& notice = canvas.AddComponent<SaveStatusNotice>();
  notice.label = &text;
  notice.card = panel.GetComponent<Image>();
  panel.SetActive(false);
  return notice;
}

void AddSaveStatusDumpSection(ScriptDriver& driver) {
  driver.AddDumpSection("save", [](nlohmann::json& dump) {
    const KeyValueStore& store = Engine::Current().store();
    const char* state = "saving";
    if (store.saveState() == KeyValueStore::SaveState::Held) state = "held";
    if (store.saveState() == KeyValueStore::SaveState::MemoryOnly) state = "memory only";
    dump["save"] = {{"state", state}, {"problem", store.saveProblem()}, {"notice", SaveStatusNotice::Shown()}};
  });
}

}  // namespace marksman
