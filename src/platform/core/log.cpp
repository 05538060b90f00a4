/*
 * Builds one spdlog logger over up to three sinks: an in-memory history, stderr and a file. The
 * logging functions all reach it through State(), whose first use builds it with default options,
 * so a message can be logged before ConfigureLog is called. ConfigureLog replaces the logger but
 * hands it the same history sink, so RecentLog still returns messages from before the change.
 */
#include "platform/core/log.h"

#include <deque>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace marksman::platform {

namespace {

constexpr std::size_t kHistory = 256;

// Keeps the plain text of the latest messages for the driver's dumps.
class HistorySink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Last(std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clamped so that asking for 500 lines when 256 are held returns those 256 instead of stepping
    // before begin().
    std::size_t n = std::min(count, lines_.size());
    return {lines_.end() - static_cast<std::ptrdiff_t>(n), lines_.end()};
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // base_sink calls this with mutex_ already held, so locking it here would deadlock. The
    // payload is only a view, hence the copy.
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
    if (lines_.size() > kHistory) lines_.pop_front();
  }
  void flush_() override {}

 private:
  std::deque<std::string> lines_;
};

struct LogState {
  std::shared_ptr<HistorySink> history = std::make_shared<HistorySink>();
  std::shared_ptr<spdlog::logger> logger;
  std::mutex mutex;

  LogState() { Build(LogOptions{}); }

  void Build(const LogOptions& options) {
    std::vector<spdlog::sink_ptr> sinks{history};
    if (options.toStderr) {
      auto err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
      err->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
      sinks.push_back(err);
    }
    if (!options.folder.empty()) {
      // Taking the error code keeps this call from throwing; if the folder is unusable, opening
      // the file throws and is caught below.
      std::error_code ec;
      std::filesystem::create_directories(options.folder, ec);
      try {
        // The `true` truncates, so the file starts empty each time it is configured.
        auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
            (options.folder / "marksman.log").string(), true);
        file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        sinks.push_back(file);
      } catch (const spdlog::spdlog_ex&) {
        // No log file is no reason to stop the game; stderr still has it all.
      }
    }
    logger = std::make_shared<spdlog::logger>("marksman", sinks.begin(), sinks.end());
    logger->set_level(options.verbose ? spdlog::level::debug : spdlog::level::warn);
    logger->flush_on(spdlog::level::warn);
  }
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

// Passing the message as an argument prints any braces in it as they are.
void Log(std::string_view message) { State().logger->debug("{}", message); }
void LogWarning(std::string_view message) { State().logger->warn("{}", message); }
void LogError(std::string_view message) { State().logger->error("{}", message); }

void ConfigureLog(const LogOptions& options) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().logger->flush();
  State().Build(options);
}

std::vector<std::string> RecentLog(std::size_t count) { return State().history->Last(count); }
void ClearRecentLog() { State().history->Clear(); }

}  // namespace marksman::platform
