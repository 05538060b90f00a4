// `marksman_bench --table=RESULTS.json [--figure=NAME=VALUE ...]` prints the
// frame budget's table: every figure beside its goal, from the medians of a
// run of this program with repetitions (scripts/bench makes RESULTS.json) and
// the figures scripts/bench measures outside it (peak memory, profile shares).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_modes.h"

namespace marksman::bench {

namespace {

using Results = std::map<std::string, nlohmann::json>;

// The median aggregate of each benchmark (or its only run), by run name.
Results ReadResults(const std::string& file) {
  Results out;
  std::ifstream in(file);
  if (!in) return out;
  // Google Benchmark writes a counter that is zero in every repetition with a
  // coefficient of variation of NaN, which is not JSON: read it as null so
  // one such counter does not hide the whole table.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text = std::regex_replace(text, std::regex(R"((:\s*)-?(nan|inf|infinity)\b)", std::regex::icase), "$1null");
  nlohmann::json all = nlohmann::json::parse(text, nullptr, false);
  if (all.is_discarded() || !all.contains("benchmarks")) return out;
  for (const auto& b : all["benchmarks"]) {
    const std::string name = b.value("run_name", b.value("name", ""));
    const std::string aggregate = b.value("aggregate_name", "");
    if (aggregate == "median" || (aggregate.empty() && !out.contains(name))) out[name] = b;
  }
  return out;
}

std::optional<double> Counter(const Results& r, const std::string& prefix, const std::string& counter) {
  for (const auto& [name, b] : r) {
    if (name.rfind(prefix, 0) == 0 && b.contains(counter) && b[counter].is_number()) return b[counter].get<double>();
  }
  return std::nullopt;
}

std::string Fixed(std::optional<double> v, const char* unit, int decimals = 1) {
  if (!v) return "not measured";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f %s", decimals, *v, unit);
  return buffer;
}

}  // namespace

int PrintTable(const std::string& resultsFile, const std::map<std::string, std::string>& figures) {
  const Results r = ReadResults(resultsFile);
  auto figure = [&](const std::string& name) -> std::string {
    auto it = figures.find(name);
    return it == figures.end() || it->second.empty() ? "not measured" : it->second;
  };
  struct Row {
    std::string what, now, goal;
  };
  const std::vector<Row> rows = {
      {"headless frame of a running level, worst of 100 levels",
       Fixed(Counter(r, "BM_FrameOfEveryLevelAsPlayed", "worstLevelUs"), "us") + " (median level " +
           Fixed(Counter(r, "BM_FrameOfEveryLevelAsPlayed", "medianLevelUs"), "us") + ")",
       "<= 10 us"},
      {"share of a level's frames spent in dynamic_cast", figure("dynamicCastShare"), "none in a steady frame"},
      {"cold start to the first menu frame, headless (main-thread CPU; first start ever)",
       Fixed(Counter(r, "BM_ColdStartToFirstMenuFrame", "medianMs"), "ms") + " (" +
           Fixed(Counter(r, "BM_ColdStartToFirstMenuFrame", "mainThreadCpuMs"), "ms") + "; " +
           Fixed(Counter(r, "BM_ColdStartToFirstMenuFrame", "firstEverStartMs"), "ms") + ")",
       "<= 40 ms"},
      {"first level set-up after the menu (median / worst environment; worst CPU)",
       Fixed(Counter(r, "BM_FirstLevelSetUpAfterMenu", "medianMs"), "ms") + " / " +
           Fixed(Counter(r, "BM_FirstLevelSetUpAfterMenu", "worstMs"), "ms") + "; " +
           Fixed(Counter(r, "BM_FirstLevelSetUpAfterMenu", "worstCpuMs"), "ms"),
       "<= 15 ms"},
      {"one analytics event on the game thread (median / worst)",
       Fixed(Counter(r, "BM_AnalyticsEventOnGameThread", "medianUs"), "us") + " / " +
           Fixed(Counter(r, "BM_AnalyticsEventOnGameThread", "worstUs"), "us"),
       "<= 20 us"},
      {"store writes over 1 ms, per 1000 (ours / bare SQLite, ratio)",
       Fixed(Counter(r, "BM_StoreSetIntInterleaved", "stallsOver1msPer1000"), "stalls") + " (worst " +
           Fixed(Counter(r, "BM_StoreSetIntInterleaved", "oursWorstUs"), "us", 0) + "; time ratio " +
           Fixed(Counter(r, "BM_StoreSetIntInterleaved", "ratio"), "x", 2) + ")",
       "none on the game thread"},
      {"store commits while dragging a volume slider for 1 s (during / after it ends)",
       Fixed(Counter(r, "BM_SliderDragCommits", "duringDrag"), "", 0) + "/ " +
           Fixed(Counter(r, "BM_SliderDragCommits", "afterDrag"), "", 0),
       "one when the drag ends"},
      {"longest frame in a 10-minute autoplay soak, headless (steady; scene set-up frames apart)",
       Fixed(Counter(r, "BM_AutoplaySoak/36000", "longestSteadyUs"), "us", 0) + " (99.9% under " +
           Fixed(Counter(r, "BM_AutoplaySoak/36000", "p999SteadyUs"), "us", 0) + ", median " +
           Fixed(Counter(r, "BM_AutoplaySoak/36000", "medianSteadyUs"), "us") + "; set-up frames: worst " +
           Fixed(Counter(r, "BM_AutoplaySoak/36000", "longestSetUpUs"), "us", 0) + ")",
       "<= 2 ms"},
      {"peak memory, windowed level", figure("peakWindowed"), "<= 140 MB"},
      {"peak memory, headless level", figure("peakHeadless"), "<= 35 MB"},
      {"rendered frame at 1280x720, 500 meshes: all-thread / main-thread CPU",
       Fixed(Counter(r, "BM_FullFrame/500", "cpuAllThreadsMs"), "ms") + " / " +
           Fixed(Counter(r, "BM_FullFrame/500", "cpuMainThreadMs"), "ms") + " (" +
           Fixed(Counter(r, "BM_FullFrame/500", "fps"), "fps") + ")",
       "halved"},
  };
  std::size_t w0 = 0, w1 = 0;
  for (const Row& row : rows) {
    w0 = std::max(w0, row.what.size());
    w1 = std::max(w1, row.now.size());
  }
  std::printf("| %-*s | %-*s | %s |\n", static_cast<int>(w0), "figure", static_cast<int>(w1), "measured", "goal");
  std::printf("|%s|%s|---|\n", std::string(w0 + 2, '-').c_str(), std::string(w1 + 2, '-').c_str());
  for (const Row& row : rows) {
    std::printf("| %-*s | %-*s | %s |\n", static_cast<int>(w0), row.what.c_str(), static_cast<int>(w1),
                row.now.c_str(), row.goal.c_str());
  }
  return r.empty() ? 1 : 0;
}

}  // namespace marksman::bench
