// The one reset of everything a run of the game keeps between scenes: the
// level session, the advertising flags, the advertising and online managers'
// statics and the reward targets. The app calls it before its first scene and
// every test world when it is built, so no run sees another's leftovers.
#pragma once

namespace marksman {

void ResetGameSession();

}  // namespace marksman
