// The advertising choice a new player is asked before any advertisement is
// requested: a card over the game with PERSONALISED and NOT PERSONALISED and
// a link-like button that opens the privacy text on the same card. It opens
// while the advertising manager holds a network for the choice and closes as
// soon as a choice is saved (here, by the `ad-consent` driver command or in
// the settings). A canvas above the game's and under the test
// advertisements', kept across scene changes; a later visit to the menu drops
// its copy.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class Button;
class GameObject;
}  // namespace marksman::platform

namespace marksman {

class AdConsentDialog : public platform::Component {
 public:
  /// Above the game's canvases, under the test advertisements (1000): the
  /// dialog never shows with one, since nothing is requested before it.
  static constexpr int kSortingOrder = 990;

  static platform::Ref<AdConsentDialog> Instance;

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  /// The dialog is on screen (either side of the card).
  bool dialogShown() const;
  /// The privacy text is open on the card.
  bool privacyShown() const;

  /// The dialog's buttons' operations.
  void ChoosePersonalisedAds();
  void ChooseNonPersonalisedAds();
  void ShowPrivacyText();
  void HidePrivacyText();

 private:
  void Build();

  bool duplicate_ = false;
  platform::Ref<platform::GameObject> canvas_;
  platform::Ref<platform::GameObject> shade_;
  platform::Ref<platform::GameObject> choice_;
  platform::Ref<platform::GameObject> privacy_;
};

}  // namespace marksman
