// A private X server (Xvfb) for windowed tests and benchmarks on machines
// without a screen. Linux only; elsewhere Start reports that it cannot.
#pragma once

#include <memory>
#include <string>

namespace marksman::testing {

class VirtualDisplay {
 public:
  /// Starts Xvfb with one screen of `width` x `height` x 24 and points
  /// DISPLAY at it. Nothing (with `error` saying why) when Xvfb is not
  /// installed or does not start within a few seconds.
  static std::unique_ptr<VirtualDisplay> Start(int width, int height, std::string& error);
  /// True when an Xvfb program can be found on PATH.
  static bool Available();

  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  /// ":N"
  const std::string& name() const { return name_; }

 private:
  VirtualDisplay() = default;
  int pid_ = -1;
  std::string name_;
  std::string previousDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace marksman::testing
