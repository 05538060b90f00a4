// What the sandbox networks put on screen: the full-screen test creative of a
// shown interstitial or rewarded advertisement (its close, skip and countdown
// bound to the creative's own operations), the banners at their position and
// size, and the developer overlay (F3). Three canvases above the game's, kept
// across scene changes; a later visit to the menu drops its copy.
#pragma once

#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class Button;
class GameObject;
class Text;
class Image;
}  // namespace marksman::platform

namespace marksman {

class TestCreativeScreen : public platform::Component {
 public:
  /// Creatives draw above everything the game shows; the overlay above them.
  static constexpr int kBannerSortingOrder = 900;
  static constexpr int kCreativeSortingOrder = 1000;
  static constexpr int kOverlaySortingOrder = 1100;
  /// Reference pixels per density-independent pixel of a banner.
  static constexpr float kBannerScale = 2.0f;

  static platform::Ref<TestCreativeScreen> Instance;

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  /// The creative screen is up (a creative is on screen).
  bool creativeShown() const;
  bool overlayShown() const;
  platform::Button* closeButton() const { return close_.get(); }
  platform::Button* skipButton() const { return skip_.get(); }
  const std::string& countdownText() const;
  /// Banner strips drawn now.
  int bannersDrawn() const;

 private:
  void Build();
  void UpdateCreative();
  void UpdateBanners();
  void UpdateOverlay();

  bool duplicate_ = false;
  platform::Ref<platform::GameObject> creativeCanvas_;
  platform::Ref<platform::GameObject> bannerCanvas_;
  platform::Ref<platform::GameObject> overlayCanvas_;
  platform::Ref<platform::GameObject> creativePanel_;
  platform::Ref<platform::Text> title_;
  platform::Ref<platform::Text> network_;
  platform::Ref<platform::Text> countdown_;
  platform::Ref<platform::Button> close_;
  platform::Ref<platform::Button> skip_;
  platform::Ref<platform::GameObject> overlayPanel_;
  platform::Ref<platform::Text> overlayText_;
  static constexpr int kBannerStrips = 4;
  std::array<platform::Ref<platform::GameObject>, kBannerStrips> strips_;
  std::array<platform::Ref<platform::Text>, kBannerStrips> stripLabels_;
  int lastSecondsShown_ = -1;
  std::string lastTitle_;
  float overlayRefresh_ = 0.0f;
  float bannerRefresh_ = 0.0f;
};

}  // namespace marksman
