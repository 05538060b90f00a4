// The advertising layer's state as one JSON object: every flag, number and
// text of the advertising manager and of the remote-configuration holder
// under its own field name, the networks' own state, the test creative on
// screen, the banners, and the ad-free state with its end. The driver's dump
// shows it under "ads"; the developer overlay reads the same.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace marksman {

/// The state now (main thread). Without a live manager or holder its fields
/// are left out, and "hasManager" or "hasRemote" is false.
nlohmann::json AdsStateJson();

}  // namespace marksman
