#include "platform/driver/script_driver.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {

ScriptDriver::ScriptDriver(Engine& engine, std::ostream& out, std::ostream& err)
    : engine_(engine), out_(out), err_(err) {
  RegisterCoreCommands();
}

std::optional<std::vector<ScriptLine>> ScriptDriver::Parse(std::string_view text, std::string& error) {
  std::vector<ScriptLine> lines;
  int number = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    ScriptLine line;
    line.number = number;
    line.text = std::string(raw);
    std::string current;
    bool inQuotes = false;
    bool haveToken = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (inQuotes) {
        if (c == '"') {
          inQuotes = false;
        } else {
          current += c;
        }
        continue;
      }
      if (c == '#') break;
      if (c == '"') {
        inQuotes = true;
        haveToken = true;
      } else if (c == ' ' || c == '\t') {
        if (haveToken) line.args.push_back(std::move(current));
        current.clear();
        haveToken = false;
      } else {
        current += c;
        haveToken = true;
      }
    }
    if (inQuotes) {
      error = "line " + std::to_string(number) + ": unclosed quote: " + line.text;
      return std::nullopt;
    }
    if (haveToken) line.args.push_back(std::move(current));
    if (line.args.empty()) {
      if (end == text.size()) break;
      continue;
    }
    // timeout=S may stand anywhere after the command.
    for (std::size_t i = 1; i < line.args.size();) {
      if (line.args[i].rfind("timeout=", 0) == 0) {
        auto v = ParseNumber(std::string_view(line.args[i]).substr(8));
        if (!v || *v <= 0) {
          error = "line " + std::to_string(number) + ": bad timeout: " + line.args[i];
          return std::nullopt;
        }
        line.timeout = *v;
        line.args.erase(line.args.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    lines.push_back(std::move(line));
    if (end == text.size()) break;
  }
  return lines;
}

bool ScriptDriver::Load(std::string_view text, std::string_view sourceName) {
  source_ = std::string(sourceName);
  std::string error;
  auto lines = Parse(text, error);
  if (!lines) {
    err_ << "marksman: " << source_ << ": " << error << std::endl;
    status_ = Status::Failed;
    return false;
  }
  lines_ = std::move(*lines);
  next_ = 0;
  status_ = Status::Running;
  return true;
}

void ScriptDriver::RegisterCommand(std::string name, Command command) { commands_[std::move(name)] = std::move(command); }

void ScriptDriver::AddDumpSection(std::string name, DumpSection section) {
  for (auto& [n, s] : dumpSections_) {
    if (n == name) {
      s = std::move(section);
      return;
    }
  }
  dumpSections_.emplace_back(std::move(name), std::move(section));
}

void ScriptDriver::Fail(const ScriptLine& line, const std::string& message) {
  err_ << "marksman: " << source_ << ":" << line.number << ": " << message << "  [" << line.text << "]" << std::endl;
  status_ = Status::Failed;
}

ScriptDriver::Status ScriptDriver::Advance() {
  if (status_ != Status::Running) return status_;
  const double now = engine_.time().realTime;
  if (waiting_) {
    if (step_.poll()) {
      waiting_.reset();
      step_ = {};
    } else if (now - waitStartedReal_ + 1e-6 >= waitTimeout_) {
      Fail(*waiting_, "timed out after " + std::to_string(static_cast<int>(waitTimeout_)) + " s waiting for " +
                          step_.waitingFor);
      return status_;
    } else {
      return status_;
    }
  }
  while (next_ < lines_.size()) {
    const ScriptLine& line = lines_[next_++];
    auto it = commands_.find(line.args[0]);
    if (it == commands_.end()) {
      Fail(line, "unknown command \"" + line.args[0] + "\"");
      return status_;
    }
    ScriptStep step = it->second(*this, line);
    if (status_ != Status::Running) return status_;  // quit
    if (!step.error.empty()) {
      Fail(line, step.error);
      return status_;
    }
    if (!step.poll) continue;
    // Some waits are over before a frame passes (an object already active).
    if (step.poll()) continue;
    waiting_ = line;
    step_ = std::move(step);
    waitStartedReal_ = now;
    waitTimeout_ = line.timeout.value_or(kDefaultTimeout);
    return status_;
  }
  status_ = Status::Finished;
  return status_;
}

nlohmann::json ScriptDriver::Dump() const {
  using nlohmann::json;
  json d;
  const TimeState& t = engine_.time();
  d["frame"] = t.frame;
  d["scene"] = engine_.scenes().ActiveName();
  d["time"] = t.time;
  d["realTime"] = t.realTime;
  d["timeScale"] = t.scale;
  json store = json::object();
  for (const auto& [key, e] : const_cast<Engine&>(engine_).store().TypedEntries()) {
    if (e.isFloat) {
      store[key] = e.floatValue;
    } else {
      store[key] = e.intValue;
    }
  }
  d["store"] = std::move(store);
  d["active"] = json::array();
  d["texts"] = json::object();
  d["log"] = RecentLog(kDumpLogLines);
  d["analytics"] = json::array();
  d["online"] = const_cast<Engine&>(engine_).device().Reachability() != NetworkReachability::NotReachable;
  d["clock"] = engine_.device().Now().ToIso();
  for (const auto& [name, section] : dumpSections_) section(d);
  return d;
}

// ---------------------------------------------------------------- core commands

namespace {

std::string Need(const ScriptLine& line, std::size_t count, const char* usage) {
  if (line.args.size() < count + 1) return std::string("missing argument: usage: ") + usage;
  return {};
}

}  // namespace

void ScriptDriver::RegisterCoreCommands() {
  // Beyond this a number has no 32-bit float to become.
  constexpr double kMaxFloat = static_cast<double>(std::numeric_limits<float>::max());
  auto seconds = [](const ScriptLine& line, const char* usage, double& out) -> std::string {
    if (auto e = Need(line, 1, usage); !e.empty()) return e;
    auto v = ParseNumber(line.args[1]);
    if (!v || *v < 0) return "not a number of seconds: \"" + line.args[1] + "\"";
    out = *v;
    return {};
  };

  RegisterCommand("wait", [seconds](ScriptDriver& d, const ScriptLine& line) {
    double s = 0;
    if (auto e = seconds(line, "wait SECONDS", s); !e.empty()) return ScriptStep::Fail(e);
    double until = d.engine().time().time + s;
    Engine* engine = &d.engine();
    return ScriptStep::Until(std::to_string(s) + " s of game time (is the time scale 0? use wait-real)",
                             [engine, until] { return engine->time().time + 1e-6 >= until; });
  });
  RegisterCommand("wait-real", [seconds](ScriptDriver& d, const ScriptLine& line) {
    double s = 0;
    if (auto e = seconds(line, "wait-real SECONDS", s); !e.empty()) return ScriptStep::Fail(e);
    double until = d.engine().time().realTime + s;
    Engine* engine = &d.engine();
    return ScriptStep::Until(std::to_string(s) + " s of real time",
                             [engine, until] { return engine->time().realTime + 1e-6 >= until; });
  });
  RegisterCommand("wait-frames", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "wait-frames N"); !e.empty()) return ScriptStep::Fail(e);
    auto v = ParseNumber(line.args[1]);
    // A frame count far past any run (and past what the frame counter holds) is a typo.
    constexpr double kMaxFrames = 1e12;
    if (!v || *v < 0 || *v > kMaxFrames || std::floor(*v) != *v) {
      return ScriptStep::Fail("not a number of frames from 0 to 1e12: \"" + line.args[1] + "\"");
    }
    auto until = d.engine().time().frame + static_cast<std::uint64_t>(*v);
    Engine* engine = &d.engine();
    return ScriptStep::Until(line.args[1] + " frames", [engine, until] { return engine->time().frame >= until; });
  });
  RegisterCommand("wait-scene", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "wait-scene NAME"); !e.empty()) return ScriptStep::Fail(e);
    if (!d.engine().scenes().BuildIndexOf(line.args[1])) return ScriptStep::Fail("no scene named \"" + line.args[1] + "\"");
    Engine* engine = &d.engine();
    std::string name = line.args[1];
    return ScriptStep::Until("scene \"" + name + "\"", [engine, name] {
      return engine->scenes().ActiveName() == name && engine->scenes().ActiveScene().framesRun() >= 1;
    });
  });
  RegisterCommand("wait-active", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "wait-active NAME"); !e.empty()) return ScriptStep::Fail(e);
    Engine* engine = &d.engine();
    std::string name = line.args[1];
    return ScriptStep::Until("\"" + name + "\" to be active", [engine, name] { return engine->FindObject(name) != nullptr; });
  });

  RegisterCommand("key-down", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "key-down KEY"); !e.empty()) return ScriptStep::Fail(e);
    d.engine().input().PressKey(line.args[1]);
    return ScriptStep::Done();
  });
  RegisterCommand("key-up", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "key-up KEY"); !e.empty()) return ScriptStep::Fail(e);
    d.engine().input().ReleaseKey(line.args[1]);
    return ScriptStep::Done();
  });
  RegisterCommand("key-press", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "key-press KEY"); !e.empty()) return ScriptStep::Fail(e);
    // Down for one frame, then up: the frame in between sees the press.
    Engine* engine = &d.engine();
    std::string key = line.args[1];
    engine->input().PressKey(key);
    auto frame = engine->time().frame;
    return ScriptStep::Until("key " + key, [engine, key, frame] {
      if (engine->time().frame <= frame) return false;
      engine->input().ReleaseKey(key);
      return true;
    });
  });
  RegisterCommand("axis", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 2, "axis NAME VALUE"); !e.empty()) return ScriptStep::Fail(e);
    auto v = ParseNumber(line.args[2]);
    if (!v || std::abs(*v) > kMaxFloat) return ScriptStep::Fail("not a number: \"" + line.args[2] + "\"");
    d.engine().input().HoldAxis(line.args[1], static_cast<float>(*v));
    return ScriptStep::Done();
  });
  RegisterCommand("store-set", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 3, "store-set KEY int|float VALUE"); !e.empty()) return ScriptStep::Fail(e);
    auto v = ParseNumber(line.args[3]);
    if (!v) return ScriptStep::Fail("not a number: \"" + line.args[3] + "\"");
    if (line.args[2] == "int") {
      if (std::floor(*v) != *v || *v < -2147483648.0 || *v > 2147483647.0) {
        return ScriptStep::Fail("not a 32-bit integer: \"" + line.args[3] + "\"");
      }
      d.engine().store().SetInt(line.args[1], static_cast<std::int32_t>(*v));
    } else if (line.args[2] == "float") {
      if (std::abs(*v) > kMaxFloat) return ScriptStep::Fail("not a 32-bit float: \"" + line.args[3] + "\"");
      d.engine().store().SetFloat(line.args[1], static_cast<float>(*v));
    } else {
      return ScriptStep::Fail("type must be int or float, not \"" + line.args[2] + "\"");
    }
    // A case is set up once the store's worker has tried the file with it, so
    // what the next frames show of the save (held or saving) does not hang on
    // how fast that thread ran.
    d.engine().store().Flush();
    return ScriptStep::Done();
  });
  RegisterCommand("set-clock", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "set-clock ISO-8601"); !e.empty()) return ScriptStep::Fail(e);
    auto t = DateTime::ParseIso(line.args[1]);
    if (!t) return ScriptStep::Fail("not a date and time: \"" + line.args[1] + "\" (use 2026-12-22T10:00:00)");
    d.engine().device().SetClock(*t);
    return ScriptStep::Done();
  });
  RegisterCommand("offline", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "offline on|off"); !e.empty()) return ScriptStep::Fail(e);
    if (line.args[1] != "on" && line.args[1] != "off") return ScriptStep::Fail("offline takes on or off");
    d.engine().device().SetOfflineOverride(line.args[1] == "on");
    return ScriptStep::Done();
  });
  RegisterCommand("dump", [](ScriptDriver& d, const ScriptLine&) {
    // Keys, log lines and texts can hold bytes that are not UTF-8 (a damaged
    // save, a typed key): those are replaced, never fatal.
    d.out() << d.Dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return ScriptStep::Done();
  });
  RegisterCommand("quit", [](ScriptDriver& d, const ScriptLine&) {
    d.status_ = Status::Finished;
    return ScriptStep::Done();
  });
}

}  // namespace marksman::platform
