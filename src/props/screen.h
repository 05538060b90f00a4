// Saves numbered screenshots "A_Screenshot<i>.png" into a folder at a fixed
// interval of game time (marksman --capture DIR).
#pragma once

#include <filesystem>

#include "platform/core/engine.h"

namespace marksman {

class screen : public platform::Component {
 public:
  float tic = 0.25f;   ///< seconds between screenshots
  int supersize = 1;   ///< resolution multiplier of the capture
  std::filesystem::path outputFolder = ".";

  void OnStart() override;
  void OnFrame() override;
  int next() const { return i; }

 private:
  float timer = 0.25f;
  int i = 0;
};

}  // namespace marksman
