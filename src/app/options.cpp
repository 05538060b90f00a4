/*
 * Turns the argument list into an AppOptions in two stages. Each option is first bound to its
 * field, most with a check that judges that one value alone. The parse then fills the fields, and
 * the rules that span several options run last, when the values are in place. A field whose option
 * is not given keeps the default from the struct. Options kept as text, such as the level range or
 * the skill list, are parsed here just to accept or refuse them; the field still holds the text.
 */
#include "app/options.h"

#include <string>

#include <CLI/CLI.hpp>

#include "app/autoplay_run.h"
#include "platform/device/device_info.h"
#include "platform/ui/canvas.h"
#include "progress/level_count.h"

namespace marksman {

// The bindings write straight into o, so it can already hold parsed values when a later rule
// returns ExitUsage; use it on Run only. On Run, message is left as it was.
ParseOutcome ParseOptions(int argc, char** argv, AppOptions& o, std::string& message) {
  CLI::App app{"Marksman: aim through the scope, hit the targets, reach the level's score."};
  // Setting the name keeps the help text from showing the path in argv[0].
  app.name("marksman");
  app.add_flag("--headless", o.headless, "Run without a window or sound device");
  // The optional stays empty when the option is absent, which keeps "no limit" apart from an
  // explicit 0, which the check accepts.
  app.add_option("--frames", o.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
  app.add_option("--frame-time", o.frameTime, "Seconds per frame without a real clock (default 1/60)")
      ->check(CLI::Range(0.0001, 1.0));
  // Not checked for existence, unlike --data-dir, so a folder that is not there yet is accepted.
  app.add_option("--save-dir", o.saveDir, "Folder of the saved progress and the log");
  app.add_option("--data-dir", o.dataDir, "Folder of the game's data files")->check(CLI::ExistingDirectory);
  app.add_flag("--offline", o.offline, "Start with the internet unreachable");
  // A check accepts by returning an empty string and refuses by returning the error text. It runs
  // on given values only, so the defaults in AppOptions must be valid by themselves.
  app.add_option("--platform", o.platform, "Platform to report (Android, IPhonePlayer, LinuxPlayer, ...)")
      ->check([](const std::string& v) {
        return platform::ParsePlatform(v) ? std::string() : "unknown platform \"" + v + "\"";
      });
  app.add_option("--now", o.now, "Local date and time at start, ISO-8601 (2026-12-22T10:00:00)")
      ->check([](const std::string& v) {
        return platform::DateTime::ParseIso(v) ? std::string() : "not a date and time: \"" + v + "\"";
      });
  app.add_option("--seed", o.seed, "Seed of the random source");
  // Counts from 0, while --levels counts from 1: the 25th level is --level 24 here.
  app.add_option("--level", o.level, "Start the game scene at level index N (0 is the first level)")
      ->check(CLI::Range(0, kLastLevel));
  app.add_option("--record-audio", o.recordAudio,
                 "Write what the player hears to FILE.wav (44.1 kHz stereo), the game paced to real time");
  app.add_option("--script", o.script, "Run a command script (- reads standard input)");
  // A file that is named but missing is a bad value; one that is there but
  // damaged is read with a log line and the built-in settings (see LoadSandboxSettings).
  app.add_option("--sandbox", o.sandbox, "Settings of the sandbox ad networks and online services (JSON)")
      ->check(CLI::ExistingFile);
  // Scripted runs and tests that are not about the advertising choice answer it
  // here, so the dialog does not hold their advertisements; a saved choice wins.
  app.add_option("--ad-consent", o.adConsent,
                 "Answer the advertising choice for this run without saving it: ask (default), personalised, "
                 "non-personalised")
      ->check(CLI::IsMember({"ask", "personalised", "non-personalised"}));
  app.add_flag("--analytics", o.analytics, "Print the analytics events stored beside the saved progress, then stop");
  app.add_flag("--showcase", o.showcase, "Open a scene showing every widget and mesh kind, to check the look");
  app.add_option("--viewer", o.viewer, "Open level index N in the level viewer (Tab switches cameras)")
      ->check(CLI::Range(0, kLastLevel));
  app.add_option("--capture", o.capture, "Write numbered screenshots A_Screenshot<i>.png into this folder");
  app.add_option("--capture-interval", o.captureInterval, "Seconds of game time between screenshots (default 0.25)")
      ->check(CLI::PositiveNumber);
  app.add_option("--supersize", o.supersize, "Screenshot size multiplier (default 1)")->check(CLI::Range(1, 8));
  app.add_option("--window-width", o.windowWidth, "Window width in pixels (default 1280)")->check(CLI::Range(320, 7680));
  app.add_option("--window-height", o.windowHeight, "Window height in pixels (default 720)")->check(CLI::Range(240, 4320));
  app.add_option("--safe-area", o.safeArea,
                 "Keep controls out of bands at the window's edges, as a phone's notch does: L,T,R,B pixels")
      ->check([](const std::string& v) {
        return platform::ParseSafeArea(v) ? std::string() : "not four pixel counts L,T,R,B: \"" + v + "\"";
      });
  app.add_flag("--autoplay", o.autoplay, "The autoplay player plays the levels of --levels (in a window: watch it)");
  app.add_option("--levels", o.levels, "Autoplay: shown level numbers, 1-100 or 25 (default 1)")
      ->check([](const std::string& v) {
        if (ParseLevelRange(v)) return std::string();
        return "not a range of levels 1.." + std::to_string(kLevelCount) + ": \"" + v + "\"";
      });
  app.add_option("--runs", o.runs, "Autoplay: attempts of each level (default 1)")->check(CLI::Range(1, 1000));
  app.add_option("--skill", o.skill, "Autoplay: novice, average or expert; a report takes a list (novice,average,expert)")
      ->check([](const std::string& v) {
        return ParseSkillList(v) ? std::string() : "unknown skill \"" + v + "\" (novice, average, expert)";
      });
  app.add_option("--report", o.report, "Autoplay: write the balance report (balance.json, balance.png) into this folder");
  app.add_option("--aim-error", o.aimError, "Autoplay: times the skill's aim spread (default 1)")
      ->check(CLI::Range(0.01, 10000.0));
  app.add_option("--retries", o.retries, "Autoplay: plays a lost level again this many times before skipping it")
      ->check(CLI::Range(0, 1000));
  // 0 is in the range so that the default, one process per processor, can also be asked for
  // outright.
  app.add_option("--jobs", o.jobs, "Autoplay report: processes at once (default: one per processor)")
      ->check(CLI::Range(0, 256));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CLI11 reports --help by an exception that also derives from ParseError, so this handler has
    // to stand before the general one, or asking for help would end as a usage error.
    message = app.help();
    return ParseOutcome::ExitOk;
  } catch (const CLI::ParseError& e) {
    message = std::string("marksman: ") + e.what() + " (see --help)";
    return ParseOutcome::ExitUsage;
  }
  // Levels, runs and skill have usable defaults, so their values cannot tell whether they were
  // given; count can. Even --runs 1, equal to the default, is refused without --autoplay. The
  // report folder is empty by default, so its value is enough.
  if (!o.autoplay && (!o.report.empty() || app.count("--levels") || app.count("--runs") || app.count("--skill"))) {
    message = "marksman: --levels, --runs, --skill and --report go with --autoplay (see --help)";
    return ParseOutcome::ExitUsage;
  }
  // The game plays in landscape only, as the phone build's manifest fixes it.
  if (o.windowHeight > o.windowWidth) {
    // Each size has passed its own range, and the pair is compared here with defaults included:
    // --window-height 1400 alone is refused against the default width of 1280, while a square
    // window passes.
    message = "marksman: the game plays in landscape: --window-height " + std::to_string(o.windowHeight) +
              " is more than --window-width " + std::to_string(o.windowWidth) + " (see --help)";
    return ParseOutcome::ExitUsage;
  }
  // The result is dereferenced untested because the option's check has already refused any list
  // that does not parse, and the default is one known skill.
  if (o.autoplay && ParseSkillList(o.skill)->size() > 1 && o.report.empty()) {
    message = "marksman: one --skill plays at a time; a list needs --report (see --help)";
    return ParseOutcome::ExitUsage;
  }
  return ParseOutcome::Run;
}

}  // namespace marksman
