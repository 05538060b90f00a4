// Driver commands that send the app away and bring it back, as a phone does:
//   app background   the home button, a call: the game pauses, nothing is drawn
//   app foreground   back in front: the game waits on its pause screen
// and the dump's "app" key: {"background": bool, "backgroundCount": N}.
#pragma once

namespace marksman::platform {

class ScriptDriver;

void RegisterLifecycleDriverCommands(ScriptDriver& driver);

}  // namespace marksman::platform
