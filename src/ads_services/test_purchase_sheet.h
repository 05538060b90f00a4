// The sandbox store's purchase sheet drawn over the game: "TEST PURCHASE",
// the product, its price, BUY and CANCEL, bound to the sandbox's own
// operations, as a phone's store slides its sheet over an app. A canvas above
// the game's and the test advertisements', kept across scene changes; a later
// visit to the menu drops its copy.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class Button;
class GameObject;
class Text;
}  // namespace marksman::platform

namespace marksman {

class TestPurchaseSheet : public platform::Component {
 public:
  /// Above the test advertisements (1000), under the developer overlay (1100).
  static constexpr int kSortingOrder = 1050;

  static platform::Ref<TestPurchaseSheet> Instance;

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  bool sheetShown() const;
  platform::Button* buyButton() const { return buy_.get(); }
  platform::Button* cancelButton() const { return cancel_.get(); }
  /// The texts on the sheet now (tests).
  std::string productText() const;
  std::string priceText() const;

 private:
  void Build();

  bool duplicate_ = false;
  platform::Ref<platform::GameObject> canvas_;
  platform::Ref<platform::GameObject> panel_;
  platform::Ref<platform::Text> product_;
  platform::Ref<platform::Text> price_;
  platform::Ref<platform::Text> kind_;
  platform::Ref<platform::Button> buy_;
  platform::Ref<platform::Button> cancel_;
  std::string shownProduct_;
};

}  // namespace marksman
