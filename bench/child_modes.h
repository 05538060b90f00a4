// Work the benchmark program does as a child process of itself (main.cpp).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace marksman::bench {

/// Runs one child mode and prints its figures on standard output, one
/// `name value` pair a line; 2 for an unknown mode.
int RunChild(std::string_view mode);

/// Runs this program again with `--child=MODE` and returns what it printed;
/// empty when the child could not run or failed.
std::string_view RunChildProcess(std::string_view mode, std::string& output);

/// Prints the frame budget's table from a results file of this program and
/// figures measured outside it; 1 when the results cannot be read.
int PrintTable(const std::string& resultsFile, const std::map<std::string, std::string>& figures);

}  // namespace marksman::bench
