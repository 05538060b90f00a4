// The menu scene's advertising and online-services objects with their scene
// values: "AdsManager" (AdsManager), "FirebaseManager" (FirebaseManager,
// FirebaseCrashlytics) and "FireBaseHandler" (FireBaseHandler). The first of
// each is kept across scene changes; see the components for what a later
// visit to the menu makes of its copies.
#pragma once

namespace marksman::platform {
class Scene;
}

namespace marksman {

class AdsManager;

/// Adds the three objects to `scene` (the menu); returns the manager so a
/// set-up can change its scene values before it is created.
AdsManager& AddAdsAndOnlineServices(platform::Scene& scene);

}  // namespace marksman
