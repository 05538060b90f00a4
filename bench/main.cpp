// The benchmark program's entry. Besides Google Benchmark's own options it
// takes `--child=MODE`: the cold-start and set-up benchmarks run the program
// again in such a mode, so a start is measured in a fresh process (nothing
// made or cached yet), the way a player's phone starts the game; and
// `--table=FILE [--figure=NAME=VALUE ...]`, which prints the frame budget's
// table (budget_table.cpp).
#include <cstring>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "child_modes.h"

int main(int argc, char** argv) {
  std::string table;
  std::map<std::string, std::string> figures;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--child=", 8) == 0) return marksman::bench::RunChild(argv[i] + 8);
    if (std::strncmp(argv[i], "--table=", 8) == 0) table = argv[i] + 8;
    if (std::strncmp(argv[i], "--figure=", 9) == 0) {
      std::string f = argv[i] + 9;
      auto eq = f.find('=');
      if (eq != std::string::npos) figures[f.substr(0, eq)] = f.substr(eq + 1);
    }
  }
  if (!table.empty()) return marksman::bench::PrintTable(table, figures);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
