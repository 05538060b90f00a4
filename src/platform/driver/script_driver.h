// The scripted driver: plays the game from a command script, one command a
// line, stepping frames between commands that wait. Tests, the autoplay bot
// and tools use it through `marksman --headless --script FILE`.
//
// Commands are registered by name; the core registers the waits, keys, axes,
// store, clock, network, dump and quit commands; the interface, shot and
// advertising units add their own (click, aim, fire, screenshot, ...) and
// their dump keys when the app sets the driver up.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/parse.h"

namespace marksman::platform {

class Engine;

struct ScriptLine {
  int number = 0;                 ///< 1-based line in the script
  std::string text;               ///< the line as written
  std::vector<std::string> args;  ///< args[0] is the command
  /// Seconds given as `timeout=S`, taken out of args.
  std::optional<double> timeout;
};

/// What a command does: nothing more (done at once), or a poll that runs
/// before every frame until it returns true, or an error.
struct ScriptStep {
  std::function<bool()> poll;  ///< empty: done at once
  std::string error;           ///< non-empty: the run fails with this message
  std::string waitingFor;      ///< for the time-out message

  static ScriptStep Done() { return {}; }
  static ScriptStep Fail(std::string message) {
    ScriptStep s;
    s.error = std::move(message);
    return s;
  }
  static ScriptStep Until(std::string what, std::function<bool()> poll) {
    ScriptStep s;
    s.poll = std::move(poll);
    s.waitingFor = std::move(what);
    return s;
  }
};

class ScriptDriver {
 public:
  using Command = std::function<ScriptStep(ScriptDriver& driver, const ScriptLine& line)>;
  using DumpSection = std::function<void(nlohmann::json& dump)>;

  /// Real seconds of frames a wait may take unless the line gives timeout=S.
  static constexpr double kDefaultTimeout = 120.0;
  /// Log lines a dump carries.
  static constexpr std::size_t kDumpLogLines = 50;

  enum class Status { Running, Finished, Failed };

  ScriptDriver(Engine& engine, std::ostream& out, std::ostream& err);

  /// Splits a script into lines; a malformed line (an unclosed quote) is an error.
  static std::optional<std::vector<ScriptLine>> Parse(std::string_view text, std::string& error);
  bool Load(std::string_view text, std::string_view sourceName);

  void RegisterCommand(std::string name, Command command);
  void AddDumpSection(std::string name, DumpSection section);
  bool HasCommand(std::string_view name) const { return commands_.count(std::string(name)) > 0; }

  /// Runs commands until one waits for frames, the script ends or fails.
  /// Call before every frame.
  Status Advance();
  Status status() const { return status_; }
  int exitCode() const { return status_ == Status::Failed ? 2 : 0; }

  /// The dump object of the current frame.
  nlohmann::json Dump() const;
  Engine& engine() { return engine_; }
  std::ostream& out() { return out_; }

 private:
  void Fail(const ScriptLine& line, const std::string& message);
  void RegisterCoreCommands();

  Engine& engine_;
  std::ostream& out_;
  std::ostream& err_;
  std::string source_;
  std::vector<ScriptLine> lines_;
  std::size_t next_ = 0;
  std::map<std::string, Command> commands_;
  std::vector<std::pair<std::string, DumpSection>> dumpSections_;
  // The command that is waiting for frames.
  std::optional<ScriptLine> waiting_;
  ScriptStep step_;
  double waitStartedReal_ = 0.0;
  double waitTimeout_ = kDefaultTimeout;
  Status status_ = Status::Running;
};

}  // namespace marksman::platform
