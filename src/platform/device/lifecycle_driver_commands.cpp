#include "platform/device/lifecycle_driver_commands.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/device/app_lifecycle.h"
#include "platform/driver/script_driver.h"

namespace marksman::platform {

void RegisterLifecycleDriverCommands(ScriptDriver& driver) {
  driver.RegisterCommand("app", [](ScriptDriver& d, const ScriptLine& line) {
    if (line.args.size() < 2) return ScriptStep::Fail("missing argument: usage: app background|foreground");
    AppLifecycle* lifecycle = d.engine().GetService<AppLifecycle>();
    if (!lifecycle) return ScriptStep::Fail("this run has no app lifecycle");
    const std::string& what = line.args[1];
    if (what == "background") {
      lifecycle->EnterBackground("driver");
    } else if (what == "foreground") {
      lifecycle->EnterForeground("driver");
    } else {
      return ScriptStep::Fail("app takes background or foreground, not \"" + what + "\"");
    }
    return ScriptStep::Done();
  });
  driver.AddDumpSection("app", [&driver](nlohmann::json& dump) {
    const AppLifecycle* lifecycle = driver.engine().GetService<AppLifecycle>();
    if (!lifecycle) return;
    dump["app"] = {{"background", lifecycle->inBackground()}, {"backgroundCount", lifecycle->backgroundCount()}};
  });
}

}  // namespace marksman::platform
