/*
 * Registers three script commands that turn finger steps into pointer events queued on the
 * UiSystem. They share one array of finger states: finger-down fills a slot, finger-move needs
 * that slot down and shifts its position over later frames, and finger-up releases at the last
 * position and frees the id. A bad argument or a command out of order fails the step before
 * anything is queued.
 */
#include "platform/ui/finger_driver_commands.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/driver/script_driver.h"
#include "platform/render/window.h"
#include "platform/ui/ui_driver_commands.h"
#include "platform/ui/ui_system.h"

namespace marksman::platform {

namespace {

struct Finger {
  bool down = false;
  glm::vec2 at{0.0f};  // window pixels
};
using Fingers = std::array<Finger, kMaxFingers + 1>;  // index = finger id; 0 unused

// Accepts whole numbers only: 2.5 truncates to 2, which no longer equals the input. The range
// check keeps the id a valid index into Fingers.
std::optional<int> FingerId(const std::string& text) {
  auto n = ParseNumber(text);
  if (!n || *n != static_cast<double>(static_cast<int>(*n))) return std::nullopt;
  const int id = static_cast<int>(*n);
  if (id < 1 || id > kMaxFingers) return std::nullopt;
  return id;
}

std::string BadId(const std::string& text) {
  return "not a finger number (1 to " + std::to_string(kMaxFingers) + "): \"" + text + "\"";
}

// Progress of one finger-move: frame is the last frame handled, while start and from stay fixed as
// the base for each new position.
struct Slide {
  std::uint64_t frame = 0;
  double start = 0.0;
  glm::vec2 from{0.0f};
};

}  // namespace

void RegisterFingerDriverCommands(ScriptDriver& driver) {
  // Held by all three command closures, so a finger put down by one command is seen by the others.
  auto fingers = std::make_shared<Fingers>();

  driver.RegisterCommand("finger-down", [fingers](ScriptDriver& d, const ScriptLine& line) {
    if (line.args.size() < 3) return ScriptStep::Fail("missing argument: usage: finger-down ID NAME|X Y");
    auto id = FingerId(line.args[1]);
    if (!id) return ScriptStep::Fail(BadId(line.args[1]));
    UiSystem* ui = d.engine().GetService<UiSystem>();
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    Finger& f = (*fingers)[static_cast<std::size_t>(*id)];
    if (f.down) return ScriptStep::Fail("finger " + line.args[1] + " is down already");
    // Runs before the control's point is taken, so that the point comes from current rectangles.
    ui->Layout();
    glm::vec2 at{0.0f};
    auto x = ParseNumber(line.args[2]);
    // A number after the ID counts as X only when another argument follows; alone it is looked up
    // as a control's name.
    if (x && line.args.size() >= 4) {
      auto y = ParseNumber(line.args[3]);
      if (!y) return ScriptStep::Fail("not a position in reference pixels: \"" + line.args[3] + "\"");
      at = glm::vec2(static_cast<float>(*x), static_cast<float>(*y)) * ui->ReferenceScale();
    } else {
      RectTransform* rt = DriverFindControl(*ui, line.args[2]);
      if (!rt) return ScriptStep::Fail("no active control named \"" + line.args[2] + "\" on a canvas");
      at = DriverVisiblePoint(*ui, *rt);
    }
    ui->QueuePointer({PointerPhase::Down, *id, at});
    f = {true, at};
    return ScriptStep::Done();
  });

  driver.RegisterCommand("finger-move", [fingers](ScriptDriver& d, const ScriptLine& line) {
    if (line.args.size() < 5) return ScriptStep::Fail("missing argument: usage: finger-move ID DX DY SECONDS");
    auto id = FingerId(line.args[1]);
    if (!id) return ScriptStep::Fail(BadId(line.args[1]));
    auto dx = ParseNumber(line.args[2]);
    auto dy = ParseNumber(line.args[3]);
    auto seconds = ParseNumber(line.args[4]);
    if (!dx || !dy) return ScriptStep::Fail("not a distance in reference pixels: \"" + line.args[dx ? 3 : 2] + "\"");
    if (!seconds || *seconds < 0) return ScriptStep::Fail("not a number of seconds: \"" + line.args[4] + "\"");
    UiSystem* ui = d.engine().GetService<UiSystem>();
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    // Points into the shared array, and the step below captures this pointer without sharing
    // ownership, so the array must outlive the slide.
    Finger* f = &(*fingers)[static_cast<std::size_t>(*id)];
    if (!f->down) return ScriptStep::Fail("finger-move " + line.args[1] + " without a finger-down");
    const glm::vec2 by = glm::vec2(static_cast<float>(*dx), static_cast<float>(*dy)) * ui->ReferenceScale();
    Engine* engine = &d.engine();
    auto slide = std::make_shared<Slide>();
    slide->frame = engine->time().frame;
    slide->start = engine->time().realTime;
    slide->from = f->at;
    const double duration = *seconds;
    const int pointer = *id;
    return ScriptStep::Until("finger " + line.args[1] + " to slide", [engine, ui, f, by, duration, slide, pointer] {
      const std::uint64_t now = engine->time().frame;
      // Queues at most one move per frame, however often the condition is polled, and none in the
      // frame the command started.
      if (now <= slide->frame) return false;
      slide->frame = now;
      // A duration of zero skips the division and finishes on the first later frame.
      const double t = duration > 0.0 ? (engine->time().realTime - slide->start) / duration : 1.0;
      const float k = static_cast<float>(std::min(t, 1.0));
      // Computed from the start point rather than added up, so uneven frames cause no drift. For a
      // slide of 200 pixels over 0.5 s, 0.25 s gives k = 0.5 and an offset of 100; the cap at 1
      // makes the last move land exactly on the target.
      f->at = slide->from + by * k;
      ui->QueuePointer({PointerPhase::Move, pointer, f->at});
      return k >= 1.0f;
    });
  });

  driver.RegisterCommand("finger-up", [fingers](ScriptDriver& d, const ScriptLine& line) {
    if (line.args.size() < 2) return ScriptStep::Fail("missing argument: usage: finger-up ID");
    auto id = FingerId(line.args[1]);
    if (!id) return ScriptStep::Fail(BadId(line.args[1]));
    UiSystem* ui = d.engine().GetService<UiSystem>();
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    Finger& f = (*fingers)[static_cast<std::size_t>(*id)];
    if (!f.down) return ScriptStep::Fail("finger-up " + line.args[1] + " without a finger-down");
    ui->QueuePointer({PointerPhase::Up, *id, f.at});
    f.down = false;
    return ScriptStep::Done();
  });
}

}  // namespace marksman::platform
