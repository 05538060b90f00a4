// The display and GL drivers (Mesa's software rasteriser under Xvfb) keep
// a few allocations for the life of the process and never free them. Leak
// checking is paused while a call into them runs, so those are not reported
// as the game's. The scopes hold the drawing code that calls the drivers;
// the game's components and listeners always run outside them.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define MK_DRIVER_CALLS_SCOPE __lsan::ScopedDisabler driverCallsScope
#else
#define MK_DRIVER_CALLS_SCOPE \
  do {                        \
  } while (false)
#endif
