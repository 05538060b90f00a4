// The settings panel's advertising row: a button that shows the choice ads
// are requested with ("PERSONALISED" or "NOT PERSONALISED") and swaps it when
// pressed. The new choice is saved at once and reaches the next load of every
// network.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class Text;
}  // namespace marksman::platform

namespace marksman {

class AdConsentToggle : public platform::Component {
 public:
  /// The label the choice is written on (the button's "Text").
  platform::Ref<platform::Text> label;

  void OnFrame() override;
  /// The button's operation: personalised becomes not personalised and back;
  /// no choice yet counts as not personalised, as the loads do.
  void Toggle_AdConsent();
  /// The text for the choice ads are requested with now.
  static const char* LabelText();
};

}  // namespace marksman
