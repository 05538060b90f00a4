/*
 * Counts down frame time and captures when it runs out.
 */
#include "props/screen.h"

namespace marksman {

using namespace platform;

void screen::OnStart() { timer = tic; }

void screen::OnFrame() {
  if (timer <= 0.0f) {
    Device().CaptureScreenshot(outputFolder / ("A_Screenshot" + std::to_string(i) + ".png"), supersize);
    i += 1;
    // Adding keeps the overshoot: with tic 0.25, a timer at -0.05 restarts at 0.20.
    timer += tic;
  } else {
    timer -= Time::Delta();
  }
}

}  // namespace marksman
