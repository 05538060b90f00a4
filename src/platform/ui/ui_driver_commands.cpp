/*
 * Turns script lines into pointer input for the UiSystem. The pointer commands check their
 * arguments, lay the canvases out so that rectangles are current, find a control, aim at its
 * visible middle, take a script pointer and queue a Down. A click, press or drag then returns a
 * step that is polled until later frames have queued the Up, while pointer-down and pointer-up
 * split this over two lines and share a map of held pointers. A missing control fails the step,
 * but a covered one only logs a warning. The remaining commands set the safe area, print the
 * layout and save a screenshot.
 */
#include "platform/ui/ui_driver_commands.h"

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

namespace marksman::platform {

// Reads the elements and clips left by the last layout, so callers lay out first. The middle is
// found in canvas units and then scaled to pixels: a control spanning 100 to 300 at scale 1.5 is
// pressed at 300. A control that has no element of its own, or no clip, uses its whole rectangle.
glm::vec2 DriverVisiblePoint(const UiSystem& ui, const RectTransform& rt) {
  UiRect r = rt.CanvasRect();
  for (const auto& e : ui.elements()) {
    if (e.rect == &rt && e.clip >= 0) {
      UiRect clipped = r.Intersect(ui.clips()[static_cast<std::size_t>(e.clip)]);
      // An empty cut means the control is scrolled out of view. The whole rectangle is kept then,
      // so the point can lie outside the viewport.
      if (clipped.width() > 0.0f && clipped.height() > 0.0f) r = clipped;
      break;
    }
  }
  const float scale = rt.canvas() ? rt.canvas()->ScaleFactor() : ui.ReferenceScale();
  return r.center() * scale;
}

RectTransform* DriverFindControl(const UiSystem& ui, const std::string& name) {
  for (const auto& e : ui.elements()) {
    if (e.rect->gameObject().name() == name) return e.rect;
  }
  // No graphic of its own (a bare touch area): any laid-out object of that name.
  for (GameObject* o : Engine::Current().FindAllObjects(name)) {
    // The layout walk gives a rectangle its canvas, so an object it has not reached is passed over
    // and the search goes on to the next one of that name.
    if (!o->activeInHierarchy()) continue;
    auto* rt = o->GetComponent<RectTransform>();
    if (rt && rt->canvas()) return rt;
  }
  return nullptr;
}

namespace {

// Gives an empty string when there are enough arguments. They start at args[1], hence the extra
// one: drag asks for 4 and needs 5 entries.
std::string Need(const ScriptLine& line, std::size_t count, const char* usage) {
  if (line.args.size() < count + 1) return std::string("missing argument: usage: ") + usage;
  return {};
}

std::string Describe(const UiSystem& ui, glm::vec2 at) {
  const UiSystem::Element* hit = ui.Raycast(at);
  return hit ? "\"" + hit->graphic->gameObject().name() + "\"" : "nothing";
}

// Logs when a press at `at` would not reach `target`, as a player would find out.
void NoteCover(const UiSystem& ui, const char* command, const std::string& name, glm::vec2 at, const Component* target) {
  // The press target is looked up from the touched graphic upwards, so a press on a label inside
  // the button still counts as reaching the button.
  const UiBehaviour* reached = ui.PressTargetAt(at);
  if (reached == target) return;
  LogWarning(std::string("driver: ") + command + " " + name + ": the press lands on " + Describe(ui, at) +
             ", not on the control");
}

// Phase 0 waits to release and phase 1 waits for the release to be handled; frame is when the last
// step was taken. It is held by a shared pointer so that copies of the step's callback advance the
// same state.
struct TapState {
  int phase = 0;
  std::uint64_t frame = 0;
};

// Down now, up after one frame, done after the next.
ScriptStep Tap(Engine& engine, UiSystem& ui, int id, glm::vec2 at, std::string what) {
  // With the Down queued in frame 10, the Up is queued in frame 11 and the step is done in frame
  // 12.
  ui.QueuePointer({PointerPhase::Down, id, at});
  auto state = std::make_shared<TapState>();
  state->frame = engine.time().frame;
  Engine* e = &engine;
  UiSystem* u = &ui;
  return ScriptStep::Until(std::move(what), [e, u, id, at, state] {
    const std::uint64_t now = e->time().frame;
    // Polls within the same frame do nothing, so the UiSystem gets a frame to handle one input
    // before the next is queued.
    if (now <= state->frame) return false;
    if (state->phase == 0) {
      u->QueuePointer({PointerPhase::Up, id, at});
      // Giving the pointer back before the Up is handled does not free it too early:
      // AcquireScriptPointer also passes over a pointer that is still held.
      u->ReleaseScriptPointer(id);
      state->phase = 1;
      state->frame = now;
      return false;
    }
    return true;
  });
}

// The frame is the last one that queued a move, and start is the real time at which the drag
// began.
struct DragState {
  int phase = 0;  // 0 moving, 1 released
  std::uint64_t frame = 0;
  double start = 0.0;
};


// The visible part of a control: its rectangle cut by the clip it draws in.
UiRect VisibleRect(const UiSystem& ui, const RectTransform& rt) {
  UiRect r = rt.CanvasRect();
  for (const auto& e : ui.elements()) {
    // Unlike DriverVisiblePoint, this returns an empty cut as it is, which lets LayoutJson leave
    // out buttons scrolled out of sight.
    if (e.rect == &rt && e.clip >= 0) return r.Intersect(ui.clips()[static_cast<std::size_t>(e.clip)]);
  }
  return r;
}

// Makes one record for each interactable button with some visible area. Each rectangle is scaled
// to pixels by its own canvas, since canvases may differ in scale, while the safe area uses the
// reference scale it was computed with.
nlohmann::json LayoutJson(const UiSystem& ui, const std::string& label) {
  const glm::vec2 screen(ScreenSize());
  const float reference = ui.ReferenceScale();
  const UiRect safe = SafeRectFor(screen, reference);
  auto pixels = [](const UiRect& r, float scale) {
    return nlohmann::json::array({r.min.x * scale, r.min.y * scale, r.max.x * scale, r.max.y * scale});
  };
  nlohmann::json buttons = nlohmann::json::array();
  for (Button* b : ui.buttons()) {
    if (!b->IsInteractable()) continue;
    auto* rt = b->GetComponent<RectTransform>();
    if (!rt) continue;
    const UiRect r = VisibleRect(ui, *rt);
    if (r.width() <= 0.0f || r.height() <= 0.0f) continue;  // scrolled out of its list
    const float scale = rt->canvas() ? rt->canvas()->ScaleFactor() : reference;
    // What a finger would touch on its middle and near each corner: itself
    // (or a part of it), or what covers it there.
    auto coverAt = [&](glm::vec2 p) -> std::string {
      // The probe points are in canvas units and Raycast takes window pixels. An empty answer
      // means either that nothing there takes touches or that the button itself does.
      const UiSystem::Element* hit = ui.Raycast(p * scale);
      if (!hit) return {};
      for (GameObject* o = &hit->graphic->gameObject(); o; o = o->Parent()) {
        if (o == &b->gameObject()) return {};
      }
      return hit->graphic->gameObject().name();
    };
    const std::string covering = coverAt(r.center());
    std::string cornerCover;
    // The corner probes sit 3 units inside, or a quarter of the side on a small button, so they
    // never cross over: a 200 by 8 button is probed 3 units in from the sides and 2 from the top
    // and bottom.
    const glm::vec2 in = glm::min(glm::vec2(3.0f), r.size() * 0.25f);
    for (glm::vec2 corner : {r.min + in, r.max - in, glm::vec2(r.min.x + in.x, r.max.y - in.y), glm::vec2(r.max.x - in.x, r.min.y + in.y)}) {
      // Only the first covered corner is reported; once one is found the remaining corners are not
      // tested.
      if (cornerCover.empty()) cornerCover = coverAt(corner);
    }
    // A button drawn on another (a lock on its card) belongs to it: the two may overlap.
    std::string within;
    for (GameObject* o = b->gameObject().Parent(); o && within.empty(); o = o->Parent()) {
      if (o->GetComponent<Button>()) within = o->name();
    }
    buttons.push_back({{"name", b->gameObject().name()},
                       {"within", within},
                       {"rect", pixels(r, scale)},
                       {"coveredBy", covering},
                       {"cornerCoveredBy", cornerCover},
                       {"canvas", rt->canvas() ? rt->canvas()->gameObject().name() : std::string()}});
  }
  return {{"layout",
           {{"label", label},
            {"screen", {screen.x, screen.y}},
            {"safe", pixels(safe, reference)},
            {"buttons", std::move(buttons)}}}};
}

}  // namespace

// The UiSystem is looked up when a command runs, not here, so registration does not need it to
// exist yet. The dump section keeps a reference to the driver, which must therefore outlive it.
void RegisterUiDriverCommands(ScriptDriver& driver) {
  auto uiOf = [](ScriptDriver& d) { return d.engine().GetService<UiSystem>(); };
  // Controls held down by pointer-down, by name.
  auto held = std::make_shared<std::map<std::string, std::pair<int, glm::vec2>>>();

  // A phone's notch and rounded corners: controls move clear of these bands from the next layout.
  driver.RegisterCommand("safe-area", [](ScriptDriver&, const ScriptLine& line) {
    if (auto e = Need(line, 1, "safe-area L,T,R,B"); !e.empty()) return ScriptStep::Fail(e);
    auto insets = ParseSafeArea(line.args[1]);
    if (!insets) return ScriptStep::Fail("safe-area takes four pixel counts L,T,R,B, not \"" + line.args[1] + "\"");
    SetSafeArea(*insets);
    return ScriptStep::Done();
  });

  // Where every control a finger can reach is, for the screen-shape checks:
  // one JSON line {"layout": {"screen", "safe", "buttons"}} in window pixels
  // from the bottom left.
  driver.RegisterCommand("dump-layout", [uiOf](ScriptDriver& d, const ScriptLine& line) {
    UiSystem* ui = uiOf(d);
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    ui->Layout();
    // The label is optional and is copied into the output, so a script can tell several dumps
    // apart. The endl flushes the line at once for a program reading along.
    d.out() << LayoutJson(*ui, line.args.size() > 1 ? line.args[1] : std::string()).dump() << std::endl;
    return ScriptStep::Done();
  });

  driver.RegisterCommand("click", [uiOf](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "click NAME"); !e.empty()) return ScriptStep::Fail(e);
    UiSystem* ui = uiOf(d);
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    ui->Layout();
    const std::string& name = line.args[1];
    Button* button = nullptr;
    // The layout above has just refilled this list with active, enabled buttons; the first one
    // with the name is taken.
    for (Button* b : ui->buttons()) {
      if (b->gameObject().name() == name) {
        button = b;
        break;
      }
    }
    if (!button) return ScriptStep::Fail("no active button named \"" + name + "\"");
    auto* rt = button->GetComponent<RectTransform>();
    if (!rt) return ScriptStep::Fail("the button \"" + name + "\" has no RectTransform");
    // The click still goes ahead, so a script can check that a disabled button does nothing.
    if (!button->interactable) LogWarning("driver: click " + name + ": the button is not interactable");
    glm::vec2 at = DriverVisiblePoint(*ui, *rt);
    NoteCover(*ui, "click", name, at, button);
    // The pointer is taken after every check that can fail, so no failure has to give one back.
    int id = ui->AcquireScriptPointer();
    if (id < 0) return ScriptStep::Fail("too many scripted pointers are held down");
    return Tap(d.engine(), *ui, id, at, "the click on \"" + name + "\"");
  });

  driver.RegisterCommand("press", [uiOf](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "press OPERATION"); !e.empty()) return ScriptStep::Fail(e);
    UiSystem* ui = uiOf(d);
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    ui->Layout();
    const std::string& op = line.args[1];
    Button* button = nullptr;
    for (Button* b : ui->buttons()) {
      // Searches by the operation a listener was bound with rather than by object name. Buttons
      // that are not interactable are passed over, so a later one with the same binding can still
      // be found.
      if (b->IsInteractable() && b->onClick.IsBoundTo(op)) {
        button = b;
        break;
      }
    }
    if (!button) return ScriptStep::Fail("no active, interactable button is bound to \"" + op + "\"");
    auto* rt = button->GetComponent<RectTransform>();
    if (!rt) return ScriptStep::Fail("the button bound to \"" + op + "\" has no RectTransform");
    glm::vec2 at = DriverVisiblePoint(*ui, *rt);
    NoteCover(*ui, "press", op, at, button);
    int id = ui->AcquireScriptPointer();
    if (id < 0) return ScriptStep::Fail("too many scripted pointers are held down");
    return Tap(d.engine(), *ui, id, at, "the press of \"" + button->gameObject().name() + "\"");
  });

  driver.RegisterCommand("pointer-down", [uiOf, held](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "pointer-down NAME"); !e.empty()) return ScriptStep::Fail(e);
    UiSystem* ui = uiOf(d);
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    const std::string& name = line.args[1];
    // One pointer per name, because pointer-up has only the name to find it by.
    if (held->count(name)) return ScriptStep::Fail("a pointer is already down on \"" + name + "\"");
    ui->Layout();
    RectTransform* rt = DriverFindControl(*ui, name);
    if (!rt) return ScriptStep::Fail("no active control named \"" + name + "\" on a canvas");
    glm::vec2 at = DriverVisiblePoint(*ui, *rt);
    const UiBehaviour* reached = ui->PressTargetAt(at);
    // The press may be taken by the named object or by something below it. Anything else is
    // logged, including a parent that takes the press on behalf of a plain graphic.
    if (!reached || &reached->gameObject() != &rt->gameObject()) {
      if (!reached || !reached->transform().IsChildOf(rt->transform())) {
        LogWarning("driver: pointer-down " + name + ": the press lands on " + Describe(*ui, at));
      }
    }
    int id = ui->AcquireScriptPointer();
    if (id < 0) return ScriptStep::Fail("too many scripted pointers are held down");
    ui->QueuePointer({PointerPhase::Down, id, at});
    (*held)[name] = {id, at};
    return ScriptStep::Done();
  });

  driver.RegisterCommand("pointer-up", [uiOf, held](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "pointer-up NAME"); !e.empty()) return ScriptStep::Fail(e);
    UiSystem* ui = uiOf(d);
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    const std::string& name = line.args[1];
    auto it = held->find(name);
    if (it == held->end()) return ScriptStep::Fail("pointer-up \"" + name + "\" without a pointer-down on it");
    // The pointer and its point are copied out before the erase, which ends the life of the map
    // entry. The Up goes to the point of the Down, so it counts as a click if the same control
    // still takes presses there.
    auto [id, at] = it->second;
    held->erase(it);
    ui->QueuePointer({PointerPhase::Up, id, at});
    ui->ReleaseScriptPointer(id);
    return ScriptStep::Done();
  });

  driver.RegisterCommand("drag", [uiOf](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 4, "drag NAME DX DY SECONDS"); !e.empty()) return ScriptStep::Fail(e);
    UiSystem* ui = uiOf(d);
    if (!ui) return ScriptStep::Fail("there is no canvas in this run");
    auto dx = ParseNumber(line.args[2]);
    auto dy = ParseNumber(line.args[3]);
    auto seconds = ParseNumber(line.args[4]);
    // Names the first distance that could not be read: DY only when DX was fine.
    if (!dx || !dy) return ScriptStep::Fail("not a distance in reference pixels: \"" + line.args[dx ? 3 : 2] + "\"");
    if (!seconds || *seconds < 0) return ScriptStep::Fail("not a number of seconds: \"" + line.args[4] + "\"");
    const std::string& name = line.args[1];
    ui->Layout();
    RectTransform* rt = DriverFindControl(*ui, name);
    if (!rt) return ScriptStep::Fail("no active control named \"" + name + "\" on a canvas");
    const glm::vec2 from = DriverVisiblePoint(*ui, *rt);
    const float scale = rt->canvas() ? rt->canvas()->ScaleFactor() : ui->ReferenceScale();
    // The offset is given in canvas units and queued in window pixels: a DX of 100 at scale 1.5
    // moves the pointer 150 pixels.
    const glm::vec2 by = glm::vec2(static_cast<float>(*dx), static_cast<float>(*dy)) * scale;
    int id = ui->AcquireScriptPointer();
    if (id < 0) return ScriptStep::Fail("too many scripted pointers are held down");
    ui->QueuePointer({PointerPhase::Down, id, from});
    auto state = std::make_shared<DragState>();
    Engine* engine = &d.engine();
    state->frame = engine->time().frame;
    state->start = engine->time().realTime;
    const double duration = *seconds;
    return ScriptStep::Until("the drag of \"" + name + "\"", [engine, ui, id, from, by, duration, state] {
      const std::uint64_t now = engine->time().frame;
      // One move is queued for each new frame at most, however often the step is polled.
      if (now <= state->frame) return false;
      state->frame = now;
      // The step ends a frame after the Up was queued, so the next script line runs once the
      // UiSystem has had the chance to handle it.
      if (state->phase == 1) return true;
      // Progress follows real time, not a count of frames: 0.1 s into a 0.5 s drag the pointer is
      // a fifth of the way. A duration of 0 jumps to the end on the first frame after the Down.
      const double t = duration > 0.0 ? (engine->time().realTime - state->start) / duration : 1.0;
      const float k = static_cast<float>(std::min(t, 1.0));
      ui->QueuePointer({PointerPhase::Move, id, from + by * k});
      if (k >= 1.0f) {
        // The last move and the Up are queued together and handled in that order, so the drag has
        // reached its end point before it is released.
        ui->QueuePointer({PointerPhase::Up, id, from + by});
        ui->ReleaseScriptPointer(id);
        state->phase = 1;
      }
      return false;
    });
  });

  driver.RegisterCommand("screenshot", [](ScriptDriver& d, const ScriptLine& line) {
    if (auto e = Need(line, 1, "screenshot PATH"); !e.empty()) return ScriptStep::Fail(e);
    Renderer* renderer = d.engine().GetService<Renderer>();
    if (!renderer || !renderer->HasWindow()) {
      return ScriptStep::Fail("screenshot needs a window; this run has none (run without --headless, under Xvfb)");
    }
    std::string error;
    if (!renderer->CaptureScreenshot(line.args[1], 1, error)) return ScriptStep::Fail(error);
    return ScriptStep::Done();
  });

  driver.AddDumpSection("ui", [&driver](nlohmann::json& dump) {
    // Looked up while the dump is written; a run without a UiSystem simply leaves these keys out.
    if (UiSystem* ui = driver.engine().GetService<UiSystem>()) ui->WriteDump(dump);
  });
}

}  // namespace marksman::platform
