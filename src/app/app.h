// The program: command line, engine set-up, and the frame loop in a window or headless.
#pragma once

namespace marksman {

/// Runs the game; returns the process exit status (0 fine, 1 failure, 2 bad usage or script).
int RunApp(int argc, char** argv);

}  // namespace marksman
