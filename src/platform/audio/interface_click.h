// The interface's button click, for widgets built below the game's folders
// (the store's purchase sheet): the game hands in how it clicks (its audio
// settings' click, at the saved sound volume), and those widgets ask for it.
// Main thread only.
#pragma once

#include <functional>

namespace marksman::platform {

/// How the interface clicks from now on; an empty function: silently.
void SetInterfaceClick(std::function<void()> click);
/// Plays the interface's click, if the game has given one.
void PlayInterfaceClick();

}  // namespace marksman::platform
