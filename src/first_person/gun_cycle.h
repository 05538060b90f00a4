#pragma once

// When a gun's action cycles after a shot, in game seconds since the shot.
// The view model's bolt or pump and the sound of it both read these, so the
// hand on the bolt and the click of it stay together.

namespace marksman::gun_cycle {

/// The rifle's bolt: lifted, drawn back and pushed home again.
inline constexpr float kBoltStart = 0.30f;
inline constexpr float kBoltLength = 0.55f;

/// The shotgun's pump: drawn back and pushed forward again.
inline constexpr float kPumpStart = 0.22f;
inline constexpr float kPumpLength = 0.40f;

}  // namespace marksman::gun_cycle
