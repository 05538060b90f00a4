// The level grid of the menu's level selection: labels the level buttons
// once per visit, marks each locked, open or current from the saved
// "Level", and starts a chosen level by handing its index to the game scene
// and opening the loading panel. It sits on the menu's main interface
// object, beside MenuManger.
//
// Shape of level button i (child i of Container):
//   the button object: a Button and a CurrentLevelNo;
//   child 0: an Image, the current-level marker;
//   child "LevelImage": an Image showing the lock or the level icon, whose
//     child 0 carries the RichText number label (the first rich text label
//     of the button's hierarchy).
//   child "Stars" (optional): three Images, lit for the level's best stars
//     and dim for the rest; hidden while the level was never won.
#pragma once

#include <glm/glm.hpp>

#include "progress/level_session.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {
struct Sprite;
}

namespace marksman {

class LevelManger : public platform::Component {
 public:
  /// Name of the icon child of a level button.
  static constexpr const char* kLevelImage = "LevelImage";
  /// Name of the best-stars child of a level button.
  static constexpr const char* kStars = "Stars";
  /// Colours of a lit star and of a star not won yet.
  static constexpr glm::vec4 kStarWon{1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr glm::vec4 kStarMissed{0.25f, 0.27f, 0.33f, 0.8f};

  /// The buttons have been labelled in this visit of the menu; cleared on
  /// start and by the unlock-all action, which has them labelled again.
  /// The session's "grid labelled" flag (progress::LevelSession::levelGridLabelled).
  static inline bool& once = progress::session.levelGridLabelled;

  // Scene values.
  /// Parent of the level buttons; its child i is the button of level index i.
  platform::Ref<platform::GameObject> Container;
  const platform::Sprite* LockIcon = nullptr;
  /// Kept with the scene; nothing reads it.
  const platform::Sprite* current_unlock = nullptr;
  const platform::Sprite* simple_Icon = nullptr;
  /// Buttons handled, the first children of Container, 0..100.
  int Total_Level_No = 0;
  /// The loading panel; its LoadingNextScene loads the game scene the first time it is shown.
  platform::Ref<platform::GameObject> LoadingPanel;

  void OnStart() override;

  /// Labels the buttons (once per visit) and sets every button's lock state
  /// and best stars.
  void Level_Setting();
  /// Starts the level of index `Level_No` (0..99).
  void SelectedLevel(int Level_No);
  /// An interstitial, whatever the remote menu-advertising switch says.
  void ShowInterstitial();

  /// The saved "Level" as an index 0..99; a damaged value is logged and read as 0.
  static int StoredLevel();
  /// "12\n<size=-20>Level</size>" for index 11: the number over a smaller word.
  static std::string LevelLabel(int index);
};

}  // namespace marksman
