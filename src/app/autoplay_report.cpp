/*
 * Reduces autoplay attempts to figures per level, and writes those figures as a JSON report and a
 * PNG chart. Summarise turns one level's attempts into a LevelFigures; the caller gathers these
 * per skill in level order, and ReportJson and WriteReportChart both read that collection and ask
 * SummariseCurve for the lowest level and the largest jump. Separately, AttemptToJson and
 * AttemptFromJson carry single attempts as JSON lines. The chart is built in a fixed order: shapes
 * are painted, the picture is copied to bytes, and the text is blended in last.
 */
#include "app/autoplay_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/render/font.h"
#include "platform/render/png_writer.h"
#include "platform/render/sprite_painter.h"
#include "progress/level_count.h"

namespace marksman {

using namespace platform;

// Takes the list by value because it sorts it. An even count gives the mean of the two middle
// values, so 4, 1, 3, 2 gives 2.5. An empty list gives 0, which is what a level without a win gets
// for spare tries and seconds.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Skips attempts of other levels, so one list per skill serves all its levels. Nothing here looks
// at the skill, so the list must hold a single one.
LevelFigures Summarise(int level, const std::vector<AutoplayAttempt>& attempts) {
  LevelFigures f;
  f.level = level;
  std::vector<double> used, left, spare, score, seconds;
  std::map<std::string, double> points;
  double allPoints = 0.0;
  for (const AutoplayAttempt& a : attempts) {
    if (a.level != level) continue;
    ++f.runs;
    if (a.won) ++f.wins;
    used.push_back(a.tries - a.triesLeft);
    left.push_back(a.triesLeft);
    score.push_back(a.score);
    // Only wins count for these two. If three runs end with 3, 0 and 5 tries left and the middle
    // one is lost, the median left is 3 but the median spare is 4.
    if (a.won) {
      spare.push_back(a.triesLeft);
      seconds.push_back(a.seconds);
    }
    f.tries = std::max(f.tries, a.tries);
    f.target = std::max(f.target, a.target);
    f.shotgun = f.shotgun || a.shotgun;
    for (const auto& [kind, p] : a.points) {
      points[kind] += p;
      allPoints += p;
    }
  }
  // Keeps the win rate from dividing by zero. The caller can tell an unplayed level by its runs
  // being 0.
  if (f.runs == 0) return f;
  f.winRate = static_cast<double>(f.wins) / f.runs;
  f.medianTriesUsed = Median(used);
  f.medianTriesLeft = Median(left);
  f.medianSpareTries = Median(spare);
  f.medianScore = Median(score);
  f.medianSecondsToWin = Median(seconds);
  // Kinds that brought 30 and 10 points get shares of 0.75 and 0.25. If no run scored, the kinds
  // seen get 0 instead of a division by zero.
  for (const auto& [kind, p] : points) f.pointShare[kind] = allPoints > 0.0 ? p / allPoints : 0.0;
  return f;
}

// The list must be in level order, because neighbours are found by comparing an entry with the one
// before it. Win rates of 0.9, 0.6 and 0.8 on levels 1 to 3 give level 2 as the lowest and a jump
// of -0.3 from level 1. Ties go to the earlier level.
std::optional<CurveSummary> SummariseCurve(const std::vector<LevelFigures>& levels) {
  if (levels.empty()) return std::nullopt;
  CurveSummary s;
  s.lowestLevel = levels.front().level;
  s.lowestWinRate = levels.front().winRate;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i].winRate < s.lowestWinRate) {
      s.lowestWinRate = levels[i].winRate;
      s.lowestLevel = levels[i].level;
    }
    // A missing level breaks the chain, so a change from level 4 to level 6 is not a jump. The
    // lowest-level test has to stay above this line, or the first level after a gap would be left
    // out of it.
    if (i == 0 || levels[i].level != levels[i - 1].level + 1) continue;
    const double change = levels[i].winRate - levels[i - 1].winRate;
    // Compares sizes but stores the sign, so a drop can outweigh a rise. If no two neighbours
    // differ, jump and jumpFrom stay 0.
    if (std::abs(change) > std::abs(s.jump)) {
      s.jump = change;
      s.jumpFrom = levels[i - 1].level;
    }
  }
  return s;
}

nlohmann::json AttemptToJson(const AutoplayAttempt& a, const std::string& skill) {
  nlohmann::json j;
  j["skill"] = skill;
  j["level"] = a.level;
  j["run"] = a.run;
  j["won"] = a.won;
  j["score"] = a.score;
  j["target"] = a.target;
  j["tries"] = a.tries;
  j["shots"] = a.shots;
  j["triesLeft"] = a.triesLeft;
  // A time of 12.3456 is written as 12.35, so reading a line back does not restore the exact
  // value.
  j["seconds"] = std::round(a.seconds * 100.0) / 100.0;
  j["weapon"] = a.shotgun ? "Shotgun" : "Sniper";
  j["points"] = a.points;
  j["scoreByShot"] = a.scoreByShot;
  auto round2 = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
  nlohmann::json aims = nlohmann::json::array();
  for (const AutoplayAttempt::Shot& s : a.aims) {
    aims.push_back({{"kind", s.kind}, {"miss", round2(s.missMetres)}, {"radius", round2(s.radius)}, {"speed", round2(s.speed)},
                    {"turnRate", std::round(s.turnRate * 1e7) / 1e7}});
  }
  j["aims"] = std::move(aims);
  return nlohmann::json{{"autoplay", std::move(j)}};
}

// Level and won are required, and the other fields fall back to defaults. The object tests come
// first because indexing a const JSON object by an absent key is undefined; they also turn away
// the discarded value of a failed parse.
std::optional<std::pair<std::string, AutoplayAttempt>> AttemptFromJson(const nlohmann::json& line) {
  if (!line.is_object() || !line.contains("autoplay") || !line["autoplay"].is_object()) return std::nullopt;
  const nlohmann::json& j = line["autoplay"];
  try {
    AutoplayAttempt a;
    a.level = j.at("level").get<int>();
    a.run = j.value("run", 0);
    a.won = j.at("won").get<bool>();
    a.score = j.value("score", 0);
    a.target = j.value("target", 0);
    a.tries = j.value("tries", 0);
    a.shots = j.value("shots", 0);
    a.triesLeft = j.value("triesLeft", 0);
    a.seconds = j.value("seconds", 0.0);
    a.shotgun = j.value("weapon", std::string()) == "Shotgun";
    if (j.contains("points")) a.points = j["points"].get<std::map<std::string, int>>();
    if (j.contains("scoreByShot")) a.scoreByShot = j["scoreByShot"].get<std::vector<int>>();
    return std::make_pair(j.value("skill", std::string("average")), a);
  } catch (const nlohmann::json::exception&) {
    // Reached when level or won is absent or a field has the wrong type. One such field rejects
    // the whole line.
    return std::nullopt;
  }
}

nlohmann::json ReportJson(const SkillFigures& figures, int runs) {
  nlohmann::json out;
  out["runs"] = runs;
  for (const auto& [skill, levels] : figures) {
    nlohmann::json s;
    nlohmann::json rows = nlohmann::json::array();
    for (const LevelFigures& f : levels) {
      nlohmann::json r;
      r["level"] = f.level;
      r["weapon"] = f.shotgun ? "Shotgun" : "Sniper";
      r["runs"] = f.runs;
      r["winRate"] = f.winRate;
      r["tries"] = f.tries;
      r["medianTriesUsed"] = f.medianTriesUsed;
      r["medianTriesLeft"] = f.medianTriesLeft;
      r["medianSpareTries"] = f.medianSpareTries;
      r["target"] = f.target;
      r["medianScore"] = f.medianScore;
      r["medianScoreOfTarget"] = f.target > 0 ? f.medianScore / f.target : 0.0;
      r["medianSecondsToWin"] = f.medianSecondsToWin;
      r["pointShare"] = f.pointShare;
      rows.push_back(std::move(r));
    }
    s["levels"] = std::move(rows);
    // A skill without levels has no curve, so its lowest and largestJump keys are absent.
    if (auto curve = SummariseCurve(levels)) {
      s["lowest"] = {{"level", curve->lowestLevel}, {"winRate", curve->lowestWinRate}};
      s["largestJump"] = {{"from", curve->jumpFrom}, {"to", curve->jumpFrom + 1}, {"change", curve->jump}};
    }
    out["skills"][skill] = std::move(s);
  }
  return out;
}

// ------------------------------------------------------------------ the chart

namespace {

constexpr int kWidth = 1600;
constexpr int kBandHeight = 330;
constexpr int kTop = 70;
constexpr int kLeft = 90;
constexpr int kRight = 70;

const glm::vec4 kBack{0.08f, 0.09f, 0.12f, 1.0f};
const glm::vec4 kPanel{0.13f, 0.14f, 0.18f, 1.0f};
const glm::vec4 kGrid{0.28f, 0.3f, 0.36f, 1.0f};
const glm::vec4 kShotgunBand{0.42f, 0.25f, 0.12f, 0.55f};
const glm::vec4 kWinLine{0.35f, 0.8f, 1.0f, 1.0f};
const glm::vec4 kSpareBar{0.45f, 0.85f, 0.45f, 0.75f};
const glm::vec4 kText{0.9f, 0.92f, 0.95f, 1.0f};
const glm::vec4 kMuted{0.6f, 0.63f, 0.7f, 1.0f};

// Text drawn from the interface font's distance field onto the painted picture.
struct TextStamp {
  std::string text;
  glm::vec2 at;        // left end of the baseline, pixels from the top left
  float size;          // pixels per em
  glm::vec4 color;
  bool rightAligned = false;
};

float TextWidth(FontAtlas& font, const std::string& text, float size) {
  float w = 0.0f;
  for (unsigned char c : text) w += font.Glyph(FontStyle::Regular, c).advance * size;
  return w;
}

// Expects rows of kWidth pixels with four bytes each. Without a loaded font it draws nothing, and
// the chart is still written, without its text.
void Stamp(std::vector<std::uint8_t>& rgba, const TextStamp& s) {
  FontAtlas& font = FontAtlas::Shared();
  if (!font.Loaded(FontStyle::Regular)) return;
  float pen = s.at.x - (s.rightAligned ? TextWidth(font, s.text, s.size) : 0.0f);
  const auto& atlas = font.pixels();
  for (unsigned char c : s.text) {
    font.Bake(FontStyle::Regular, c);
    const GlyphInfo& g = font.Glyph(FontStyle::Regular, c);
    if (g.hasBitmap) {
      const float x0 = pen + g.quadMin.x * s.size;
      const float x1 = pen + g.quadMax.x * s.size;
      // Glyph boxes measure upwards from the baseline while the picture's rows run downwards, so
      // the glyph's top gives the smaller y.
      const float y0 = s.at.y - g.quadMax.y * s.size;
      const float y1 = s.at.y - g.quadMin.y * s.size;
      for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y) {
        for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
          // Clips pixel by pixel, so text that runs off an edge neither wraps into the next row
          // nor writes past the buffer.
          if (x < 0 || y < 0 || x >= kWidth || static_cast<std::size_t>((y + 1) * kWidth * 4) > rgba.size()) continue;
          const float fx = (static_cast<float>(x) + 0.5f - x0) / (x1 - x0);
          const float fy = (static_cast<float>(y) + 0.5f - y0) / (y1 - y0);
          const float u = g.uvBottomLeft.x + (g.uvTopRight.x - g.uvBottomLeft.x) * fx;
          const float v = g.uvTopRight.y + (g.uvBottomLeft.y - g.uvTopRight.y) * fy;
          const int ax = std::clamp(static_cast<int>(u * FontAtlas::kWidth), 0, FontAtlas::kWidth - 1);
          const int ay = std::clamp(static_cast<int>(v * FontAtlas::kHeight), 0, FontAtlas::kHeight - 1);
          const float d = atlas[static_cast<std::size_t>(ay * FontAtlas::kWidth + ax)];
          // Turns the stored distance into coverage over 24 steps on either side of the edge:
          // alpha is 0.5 at kEdgeValue, 1 at 24 above it and 0 at 24 below, which smooths the
          // outline.
          const float alpha = std::clamp((d - (FontAtlas::kEdgeValue - 24.0f)) / 48.0f, 0.0f, 1.0f) * s.color.w;
          std::uint8_t* p = &rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
          for (int k = 0; k < 3; ++k) {
            p[k] = static_cast<std::uint8_t>(std::lround(p[k] * (1.0f - alpha) + 255.0f * s.color[k] * alpha));
          }
        }
      }
    }
    pen += g.advance * s.size;
  }
}

std::string Percent(double rate) { return std::to_string(static_cast<int>(std::lround(rate * 100.0))) + "%"; }

}  // namespace

// Later shapes cover earlier ones, so the order is panel, shotgun shading, grid, bars, win line.
// Texts are collected on the way, since Stamp works on finished bytes and not on the painter.
bool WriteReportChart(const std::filesystem::path& file, const SkillFigures& figures, std::string& error) {
  // Empty figures still get the height of one band. Two skills make 70 + 2 * 330 + 40 = 770
  // pixels.
  const int bands = std::max<int>(1, static_cast<int>(figures.size()));
  const int height = kTop + bands * kBandHeight + 40;
  // One design unit per pixel.
  SpritePainter paint(kWidth, height, static_cast<float>(kWidth));
  paint.RoundedRect({0.0f, 0.0f}, {static_cast<float>(kWidth), static_cast<float>(height)}, 0.0f, kBack);
  std::vector<TextStamp> texts;
  texts.push_back({"Autoplay balance: win rate (line) and spare tries of the won runs (bars), shotgun levels shaded",
                   {static_cast<float>(kLeft), 42.0f}, 24.0f, kText});

  // Taken over all skills, so the bands share the same columns and bar scale. maxTries starts at 1
  // because the bars divide by it.
  int maxLevel = 1;
  int minLevel = kLevelCount;
  int maxTries = 1;
  for (const auto& [skill, levels] : figures) {
    for (const LevelFigures& f : levels) {
      maxLevel = std::max(maxLevel, f.level);
      minLevel = std::min(minLevel, f.level);
      maxTries = std::max(maxTries, f.tries);
    }
  }
  // With no figures the two starting values can still be crossed; this leaves one column and a
  // positive step.
  if (minLevel > maxLevel) minLevel = maxLevel;
  const float plotW = static_cast<float>(kWidth - kLeft - kRight);
  // Levels 1 to 100 share 1440 pixels, 14.4 each. columnX gives a column's middle, so level 1 sits
  // at 90 + 7.2 = 97.2.
  const float step = plotW / static_cast<float>(maxLevel - minLevel + 1);
  auto columnX = [&](int level) { return static_cast<float>(kLeft) + (static_cast<float>(level - minLevel) + 0.5f) * step; };

  int band = 0;
  for (const auto& [skill, levels] : figures) {
    const float top = static_cast<float>(kTop + band * kBandHeight) + 20.0f;
    const float plotH = static_cast<float>(kBandHeight) - 80.0f;
    const float bottom = top + plotH;
    paint.RoundedRect({static_cast<float>(kLeft), top}, {static_cast<float>(kWidth - kRight), bottom}, 0.0f, kPanel);
    for (const LevelFigures& f : levels) {
      if (!f.shotgun) continue;
      const float x = columnX(f.level);
      paint.RoundedRect({x - step * 0.5f, top}, {x + step * 0.5f, bottom}, 0.0f, kShotgunBand);
    }
    for (int g = 0; g <= 4; ++g) {
      const float y = bottom - plotH * static_cast<float>(g) / 4.0f;
      paint.Line({static_cast<float>(kLeft), y}, {static_cast<float>(kWidth - kRight), y}, 1.0f, kGrid);
      texts.push_back({std::to_string(g * 25) + "%", {static_cast<float>(kLeft) - 10.0f, y + 6.0f}, 17.0f, kMuted, true});
    }
    texts.push_back({std::to_string(maxTries), {static_cast<float>(kWidth - kRight) + 10.0f, top + 6.0f}, 17.0f, kSpareBar});
    texts.push_back({"0", {static_cast<float>(kWidth - kRight) + 10.0f, bottom + 6.0f}, 17.0f, kSpareBar});
    for (const LevelFigures& f : levels) {
      if (f.wins == 0) continue;
      const float x = columnX(f.level);
      // With at most 10 tries in the report, a median of 3 spare tries makes a bar 75 pixels high
      // in the 250 pixel plot.
      const float h = plotH * static_cast<float>(f.medianSpareTries) / static_cast<float>(maxTries);
      paint.RoundedRect({x - step * 0.3f, bottom - h}, {x + step * 0.3f, bottom}, 0.0f, kSpareBar);
    }
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const float x = columnX(levels[i].level);
      const float y = bottom - plotH * static_cast<float>(levels[i].winRate);
      // Joins direct neighbours and leaves gaps open, as SummariseCurve does. The circle is drawn
      // either way, so a level standing alone still shows.
      if (i > 0 && levels[i].level == levels[i - 1].level + 1) {
        paint.Line({columnX(levels[i - 1].level), bottom - plotH * static_cast<float>(levels[i - 1].winRate)}, {x, y},
                   2.5f, kWinLine);
      }
      paint.Circle({x, y}, 3.0f, kWinLine);
    }
    for (int level = minLevel; level <= maxLevel; ++level) {
      // Labels the first level and the multiples of ten: levels 3 to 25 show 3, 10 and 20.
      if (level != minLevel && level % 10 != 0) continue;
      texts.push_back({std::to_string(level), {columnX(level) - 8.0f, bottom + 24.0f}, 17.0f, kMuted});
    }
    std::string caption = skill;
    // A negative number brings its own minus sign, so the plus is added by hand: a change of 0.2
    // reads +20 points.
    if (auto curve = SummariseCurve(levels)) {
      caption += "   lowest: level " + std::to_string(curve->lowestLevel) + " " + Percent(curve->lowestWinRate) +
                 "   largest jump: " + std::to_string(curve->jumpFrom) + " to " + std::to_string(curve->jumpFrom + 1) + " " +
                 (curve->jump >= 0.0 ? "+" : "") + std::to_string(static_cast<int>(std::lround(curve->jump * 100.0))) + " points";
    }
    texts.push_back({caption, {static_cast<float>(kLeft), top - 6.0f}, 21.0f, kText});
    ++band;
  }

  // Filled row by row from the top. Colours are clamped before they become bytes, because a value
  // above 1 would not fit in one.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const glm::vec4 c = paint.At(x, y);
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
      // Premultiplied over an opaque background: the colour is what it shows.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
      p[3] = 255;
    }
  }
  for (const TextStamp& t : texts) Stamp(rgba, t);
  return WritePng(file, kWidth, height, rgba.data(), error);
}

}  // namespace marksman
