// The balance report: the autoplay player's attempts gathered per skill and
// level into the figures a level author reads (win rate, tries used and
// left, score against the target, where the points came from, time to win),
// the shape of the difficulty curve (the lowest level, the largest jump
// between neighbours), written as JSON and drawn as a PNG chart of win rate
// and spare tries across the levels, one band per skill, shotgun levels marked.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/autoplay_player.h"

namespace marksman {

/// One level's figures for one skill.
struct LevelFigures {
  int level = 0;
  int runs = 0;
  int wins = 0;
  double winRate = 0.0;         ///< 0..1
  double medianTriesUsed = 0.0;
  double medianTriesLeft = 0.0;  ///< over every run; a lost run ends with none
  double medianSpareTries = 0.0; ///< tries left over the won runs only; 0 when none was won
  int tries = 0;
  double medianScore = 0.0;
  int target = 0;
  double medianSecondsToWin = 0.0;  ///< over the won runs; 0 when none was won
  bool shotgun = false;
  /// Share of all points of the level's runs by target kind, 0..1.
  std::map<std::string, double> pointShare;
};

/// The shape of one skill's curve over the levels it has.
struct CurveSummary {
  int lowestLevel = 0;
  double lowestWinRate = 0.0;
  int jumpFrom = 0;           ///< the largest change lies between jumpFrom and jumpFrom + 1
  double jump = 0.0;          ///< signed change of win rate, -1..1
};

double Median(std::vector<double> values);
LevelFigures Summarise(int level, const std::vector<AutoplayAttempt>& attempts);
/// Figures in level order; nullopt for an empty list.
std::optional<CurveSummary> SummariseCurve(const std::vector<LevelFigures>& levels);

nlohmann::json AttemptToJson(const AutoplayAttempt& a, const std::string& skill);
/// Nullopt when the line is not an attempt.
std::optional<std::pair<std::string, AutoplayAttempt>> AttemptFromJson(const nlohmann::json& j);

/// Figures per skill name, each in level order.
using SkillFigures = std::map<std::string, std::vector<LevelFigures>>;
nlohmann::json ReportJson(const SkillFigures& figures, int runs);
/// The chart; false with `error` set when it cannot be written.
bool WriteReportChart(const std::filesystem::path& file, const SkillFigures& figures, std::string& error);

}  // namespace marksman
