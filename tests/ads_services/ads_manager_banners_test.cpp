// Banners: the AdMob main banner and medium rectangle, the Facebook banners.
#include "ads_world.h"

namespace marksman::testing {
namespace {

using platform::AdPosition;
using platform::SandboxNetwork;

// The adaptive unit is filled in to show that it is not used in place of the empty normal one.
// Test mode is off because it replaces unit ids with sample ones.
TEST(AdsBanners, AnEmptyNormalUnitMeansNoBannerAndAMessageEveryTick) {
  WorldDef def;
  def.sceneValues = [](AdsManager& a) {
    a.testMode = false;
    a.selectedBannerType = BannerType::NormalBanner;
    a.admobNormalBannerId.clear();
    a.admobAdaptiveBannerId = "adaptive-unit";
  };
  AdsWorld w(def);
  w.Run(9.0);  // ticks at about 2.5, 5.5 and 8.5 s
  // The ticks are 3 s apart and the next would come at about 11.5 s, so 9 s of running gives
  // exactly three messages. The empty id does not stop the repeating loader.
  EXPECT_EQ(AdsWorld::Count("Admob Normal Banner ID Cannot Be Empty..."), 3);
  EXPECT_FALSE(w.ads().bannerAd);
  EXPECT_TRUE(w.sandbox().Banners().empty());
}

// Each case builds a new world because the type and position are scene values, set before the
// manager starts.
TEST(AdsBanners, EachBannerTypeBuildsItsSizeAtTheChosenPosition) {
  struct Case {
    BannerType type;
    int width, height;
  };
  const Case cases[] = {{BannerType::NormalBanner, 320, 50}, {BannerType::SmartBanner, -1, 50}, {BannerType::AdaptiveBanner, -1, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToString(c.type));
    WorldDef def;
    def.sceneValues = [&c](AdsManager& a) {
      a.selectedBannerType = c.type;
      a.selectedBannerPosition = AdPosition::TopRight;
    };
    AdsWorld w(def);
    ASSERT_TRUE(w.RunUntil([&] { return w.ads().isBannerLoaded.load(); }));
    auto banners = w.sandbox().Banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].width, c.width);
    EXPECT_EQ(banners[0].height, c.height);
    EXPECT_EQ(banners[0].position, "top-right");
    EXPECT_TRUE(banners[0].visible) << "an AdMob banner shows by itself once loaded";
  }
}

// Going offline discards the banner already held, so after the reconnection only a new load could
// bring one back. With the removal flag set, neither the ticks nor a direct ShowBanner may do so.
TEST(AdsBanners, RemovingAdsHidesTheBannerAndNoNewOneLoadsEvenAfterALostConnection) {
  AdsWorld w;
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isBannerLoaded.load(); }));
  AdsManager::isAdsRemoved = true;
  w.ads().HideBanner();
  EXPECT_FALSE(w.sandbox().Banners()[0].visible);
  w.engine().device().SetOfflineOverride(true);
  w.Run(0.5);
  w.engine().device().SetOfflineOverride(false);
  // The count is taken after the connection returns and before any frame runs, so a load started
  // by the reconnection would raise it. The 7 s that follow cover at least two ticks.
  const int loads = w.sandbox().LoadsStarted(SandboxNetwork::AdMob, platform::SandboxAdKind::Banner);
  w.Run(7.0);
  EXPECT_EQ(w.sandbox().LoadsStarted(SandboxNetwork::AdMob, platform::SandboxAdKind::Banner), loads);
  EXPECT_TRUE(w.sandbox().Banners().empty());
  w.ads().ShowBanner();
  EXPECT_TRUE(w.sandbox().Banners().empty());
}

TEST(AdsBanners, TheMediumRectangleStaysHiddenUntilAskedFor) {
  WorldDef def;
  def.sceneValues = [](AdsManager& a) { a.useMediumRectBanner = true; };
  AdsWorld w(def);
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().IsMediumRectBannerLoaded(); }));
  // A few more frames run after the load, so a rectangle that showed itself late would be caught
  // by the visibility check.
  w.Run(0.05);
  // The main banner can be in the same list, so the rectangle is picked by its height of 250. The
  // list is read again on each call, and a missing rectangle gives an empty record, which fails
  // the position check.
  auto rect = [&] {
    for (const auto& b : w.sandbox().Banners()) {
      if (b.height == 250) return b;
    }
    return platform::BannerInfo{};
  };
  EXPECT_EQ(rect().position, "bottom-left");
  EXPECT_FALSE(rect().visible);
  w.ads().ShowMediumRectBanner();
  EXPECT_TRUE(w.ads().isMediumBannerShowing);
  EXPECT_TRUE(rect().visible);
  w.ads().ChangeMediumRectBannerPosition(AdPosition::Center);
  EXPECT_EQ(rect().position, "center");
  EXPECT_EQ(w.ads().selectedBannerPosition, AdPosition::Bottom) << "the main banner's position is not touched";
  w.ads().HideMediumRectBanner();
  EXPECT_FALSE(rect().visible);
}

// The request to show arrives between the start of the load and its end. It must be remembered,
// because the rectangle otherwise stays hidden once loaded.
TEST(AdsBanners, AskedToShowBeforeItLoadedTheRectangleStaysVisible) {
  WorldDef def;
  def.sceneValues = [](AdsManager& a) { a.useMediumRectBanner = true; };
  AdsWorld w(def);
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isAdmobRectBannerLoading.load(); }));
  w.ads().ShowMediumRectBanner();
  EXPECT_TRUE(w.ads().isMediumBannerShowing) << "a view is held while it loads";
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().IsMediumRectBannerLoaded(); }));
  w.Run(0.05);
  bool visible = false;
  // The results are combined over the whole list, since the main banner may come before or after
  // the rectangle.
  for (const auto& b : w.sandbox().Banners()) visible |= b.height == 250 && b.visible;
  EXPECT_TRUE(visible);
}

// The routine starts at 0.1 s, well before the first banner tick at about 2.5 s. At 1.1 s it must
// therefore still be waiting, with the old position unchanged.
TEST(AdsBanners, ChangeBannerPositionWaitsForTheBannerThenMovesIt) {
  AdsWorld w;
  w.Run(0.1);
  w.ads().StartRoutine("ChangeBannerPosition", w.ads().ChangeBannerPosition(AdPosition::TopLeft));
  w.Run(1.0);
  EXPECT_EQ(w.ads().selectedBannerPosition, AdPosition::Bottom) << "still waiting for the banner";
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isBannerLoaded.load(); }));
  w.Run(0.05);
  EXPECT_EQ(w.ads().selectedBannerPosition, AdPosition::TopLeft);
  EXPECT_EQ(w.sandbox().Banners()[0].position, "top-left");
  // A banner built later takes the new position too.
  w.engine().device().SetOfflineOverride(true);
  w.Run(0.05);
  w.engine().device().SetOfflineOverride(false);
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isBannerLoaded.load(); }));
  EXPECT_EQ(w.sandbox().Banners()[0].position, "top-left");
}

// AdMob is switched off so that the Facebook banner is the one in use. Hiding it destroys the view
// instead of concealing it, so an immediate call to show finds nothing.
TEST(AdsBanners, HidingTheFacebookBannerThrowsItAwayUntilTheNextTick) {
  AdsWorld w({WithRemote({{"Admob_Ads", "false"}})});
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isFbBannerLoaded.load(); }));
  w.ads().ShowFacebookBanner();
  ASSERT_TRUE(w.sandbox().Banners()[0].visible);
  w.ads().HideFacebookBanner();
  w.ads().ShowFacebookBanner();
  EXPECT_TRUE(w.sandbox().Banners().empty()) << "disposed, and nothing loaded to show";
  // The limit of 3.5 s allows for one full 3 s tick interval and a short load.
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isFbBannerLoaded.load(); }, 3.5));
  ASSERT_EQ(w.sandbox().Banners().size(), 1u);
  EXPECT_TRUE(w.sandbox().Banners()[0].visible) << "the new one shows as it loads, as the AdMob banner would";
}

TEST(AdsBanners, WithAdmobOffTheFacebookBannerShowsUnderTheBannerRules) {
  AdsWorld w({WithRemote({{"Admob_Ads", "false"}})});
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isFbBannerLoaded.load(); }));
  ASSERT_EQ(w.sandbox().Banners().size(), 1u);
  EXPECT_TRUE(w.sandbox().Banners()[0].visible) << "no screen asks: it shows as it loads";

  w.engine().device().SetOfflineOverride(true);
  w.Run(0.05);
  EXPECT_TRUE(w.sandbox().Banners().empty()) << "offline, no banner";
  w.engine().device().SetOfflineOverride(false);
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isFbBannerLoaded.load(); }, 3.5));
  ASSERT_EQ(w.sandbox().Banners().size(), 1u);
  EXPECT_TRUE(w.sandbox().Banners()[0].visible);

  // The flag is set before the banner is hidden, so the next tick already sees that ads are off.
  // The 3.5 s that follow include at least one tick that could have loaded a new banner.
  AdsManager::isAdsRemovedByReward = true;  // the 24-hour period starts
  w.ads().HideBanner();
  w.Run(3.5);
  EXPECT_TRUE(w.sandbox().Banners().empty()) << "no banner while ads are off";
}

// AdMob stays on here, so unlike the Facebook banner the rectangle does not depend on AdMob being
// off.
TEST(AdsBanners, TheFacebookRectangleIsDroppedEveryOfflineFrame) {
  WorldDef def;
  def.sceneValues = [](AdsManager& a) { a.useFbMediumRect = true; };
  AdsWorld w(def);
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isFbMediumRectBannerLoaded.load(); }));
  w.ads().ShowFacebookMediumRectBanner();
  EXPECT_TRUE(w.ads().IsFacebookMediumRectBannerShowing());
  w.engine().device().SetOfflineOverride(true);
  // One frame is enough: the rectangle is dropped by the per-frame connection check and does not
  // wait for a 3 s tick.
  w.Run(1.0 / 60.0);
  EXPECT_FALSE(w.ads().IsFacebookMediumRectBannerShowing());
  EXPECT_FALSE(w.ads().fbMediumRectBannerAd);
  w.engine().device().SetOfflineOverride(false);
  EXPECT_TRUE(w.RunUntil([&] { return w.ads().isFbMediumRectBannerLoaded.load(); }, 3.5));
}

}  // namespace
}  // namespace marksman::testing
