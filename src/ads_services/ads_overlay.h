// The developer overlay's text (F3): each network's state per ad kind, the
// remote values and whether they were fetched, the ad-free state and its end,
// and the test advertisement on screen. Drawing sits on top of these lines.
#pragma once

#include <string>
#include <vector>

namespace marksman {

/// One line per network, then the remote values, the ad-free state and the
/// test creative, in that order (main thread).
std::vector<std::string> AdsOverlayLines();

}  // namespace marksman
