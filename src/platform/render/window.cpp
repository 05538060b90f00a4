/*
 * Creates an SDL window with an OpenGL ES context, can replace that context, and turns SDL events
 * into game input. Open comes first; contextId_ then follows the context, set from BeginGlContext
 * and zeroed when a reset drops the old one. PollEvents drains the queue along one of two routes:
 * with a sink, pointer events are queued to it in drawable pixels, and without one FeedSdlEvent
 * drives the input layer. Keys and the wheel reach the input layer on both routes.
 */
#include "platform/render/window.h"

#include <string_view>

#include <SDL.h>
#include <GLES3/gl3.h>

#include "platform/core/log.h"
#include "platform/device/app_lifecycle.h"
#include "platform/input/input_system.h"
#include "platform/render/driver_allocations.h"
#include "platform/render/gpu_release.h"

namespace marksman::platform {

// Tears down in reverse order of creation, since the context depends on the window and both on the
// video subsystem. A failed Open has already quit the subsystem and left both pointers null, so it
// isn't quit twice.
Window::~Window() {
  MK_DRIVER_CALLS_SCOPE;
  if (contextId_) ForgetGlContext();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Open(const WindowDef& def, std::string& error) {
  MK_DRIVER_CALLS_SCOPE;
  // Touches come as touches, not also as a pretend mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + "); use --headless";
    return false;
  }
  // SDL falls back to drawing off screen when there is no display at all;
  // that is no window for a player, so say so unless it was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // An unset and an empty SDL_VIDEODRIVER both count as not asked for.
  if (driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") &&
      !(asked && *asked)) {
    error = "no display to open a window on (set DISPLAY, or use --headless)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // With high-DPI allowed, the drawable can have more pixels than the window has coordinates,
  // which is why PixelScale exists.
  window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                             def.height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = std::string("cannot create the window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
    SDL_DestroyWindow(window_);
    // Cleared so that isOpen() reports false and the destructor doesn't destroy the window a
    // second time.
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The swap interval applies to the current context, and SDL_GL_CreateContext has just made the
  // new one current.
  SDL_GL_SetSwapInterval(def.vsync ? 1 : 0);
  // Remembered so that ResetGlContext can give the next context the same setting.
  vsync_ = def.vsync;
  contextId_ = BeginGlContext();
  Log(std::string("window: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
      reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

bool Window::ResetGlContext(std::string& error) {
  MK_DRIVER_CALLS_SCOPE;
  if (!window_ || !context_) {
    error = "there is no window";
    return false;
  }
  // Nothing is deleted through the old context from here on: its names are void.
  ForgetGlContext();
  // Zeroed before the new context is tried, so a failure leaves no stale id behind and the
  // destructor doesn't forget the same context twice.
  contextId_ = 0;
  SDL_GL_DeleteContext(context_);
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("cannot make the OpenGL ES 3.0 context again: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // A new context doesn't inherit the old one's swap interval.
  SDL_GL_SetSwapInterval(vsync_ ? 1 : 0);
  contextId_ = BeginGlContext();
  Log("window: the GL context was made again; every GPU resource is rebuilt from the CPU side");
  return true;
}

namespace {

// Shared by both event routes. Each event must pass through here just once, or a wheel step would
// count double.
void FeedKeysAndWheel(const SDL_Event& e, InputSystem& input) {
  switch (e.type) {
    case SDL_KEYDOWN:
      // A held key sends repeated key-down events; just the first is passed on as a press.
      if (!e.key.repeat) input.PressKey(SDL_GetKeyName(e.key.keysym.sym));
      break;
    case SDL_KEYUP:
      input.ReleaseKey(SDL_GetKeyName(e.key.keysym.sym));
      break;
    case SDL_MOUSEWHEEL:
      input.AddAxisDelta("Mouse Scroll Wheel", static_cast<float>(e.wheel.y) * 0.1f);
      break;
    default:
      break;
  }
}

}  // namespace

void FeedSdlEvent(const SDL_Event& e, InputSystem& input, int windowHeight) {
  FeedKeysAndWheel(e, input);
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        // SDL counts y down from the top and the input layer gets it from the bottom: at height
        // 720, y 20 becomes 700. The position is set before the press, so the press begins where
        // the click was.
        input.SetPointerPosition({static_cast<float>(e.button.x), static_cast<float>(windowHeight - e.button.y)});
        input.SetPointerHeld(true);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) input.SetPointerHeld(false);
      break;
    case SDL_MOUSEMOTION:
      input.SetPointerPosition({static_cast<float>(e.motion.x), static_cast<float>(windowHeight - e.motion.y)});
      // A drag turns the view, as a finger does on the phone.
      if (input.PointerHeld()) {
        input.AddAxisDelta("Mouse X", static_cast<float>(e.motion.xrel) * 0.1f);
        // yrel grows downwards, so it is negated: dragging up by 30 adds 3.0 to the axis.
        input.AddAxisDelta("Mouse Y", static_cast<float>(-e.motion.yrel) * 0.1f);
      }
      break;
    default:
      break;
  }
}

namespace {
// A function of its own, so that the driver-calls scope covers the poll and not the handling of
// the event in PollEvents.
bool PollOne(SDL_Event& e) {
  MK_DRIVER_CALLS_SCOPE;
  return SDL_PollEvent(&e) != 0;
}
}  // namespace

// Gives an SDL finger id a small, steady slot for as long as the finger is down. Returns -1 for an
// unknown finger when `allocate` is false, or when all slots are taken. Freed slots are reused: if
// the finger in slot 0 lifts, the next new one gets slot 0.
int Window::FingerSlot(std::int64_t fingerId, bool allocate) {
  // The search for a known finger covers all slots before a free one is taken, so a finger never
  // holds two.
  for (int i = 0; i < kMaxFingers; ++i) {
    if (fingerUsed_[i] && fingers_[i] == fingerId) return i;
  }
  if (!allocate) return -1;
  for (int i = 0; i < kMaxFingers; ++i) {
    if (!fingerUsed_[i]) {
      fingerUsed_[i] = true;
      fingers_[i] = fingerId;
      return i;
    }
  }
  return -1;
}

bool Window::PollEvents(InputSystem& input) {
  bool open = true;
  SDL_Event e;
  const glm::ivec2 size = DrawableSize();
  const glm::vec2 scale = PixelScale();
  // Scales window coordinates to drawable pixels and flips y. For a 1280x720 window with a
  // 2560x1440 drawable, (100, 20) becomes (200, 1400).
  auto toPixels = [&](int x, int y) {
    return glm::vec2(static_cast<float>(x) * scale.x, static_cast<float>(size.y) - static_cast<float>(y) * scale.y);
  };
  while (PollOne(e)) {
    // A quit doesn't end the loop; the events queued behind it are still handled before false is
    // returned.
    if (e.type == SDL_QUIT) open = false;
    if (lifecycle_) {
      if (e.type == SDL_APP_WILLENTERBACKGROUND) lifecycle_->EnterBackground("will enter background");
      if (e.type == SDL_APP_DIDENTERFOREGROUND) lifecycle_->EnterForeground("did enter foreground");
      if (followFocus_ && e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        lifecycle_->EnterBackground("focus lost");
      }
      if (followFocus_ && e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        lifecycle_->EnterForeground("focus gained");
      }
    }
    // Ignoring repeats keeps a held F11 from flipping back and forth. The key still goes on to the
    // input layer like any other.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullscreen();
    if (e.type == SDL_RENDER_DEVICE_RESET) {
      std::string error;
      if (!ResetGlContext(error)) LogError("window: after a render-device reset: " + error);
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      // Lifting every finger, so nothing stays pressed while the game is away.
      if (sink_) {
        for (int i = 0; i < kMaxFingers; ++i) {
          if (fingerUsed_[i]) sink_->QueuePointer({PointerPhase::Cancel, i + 1, {}});
          // With the slot freed, later motion or lift events from that finger find no slot and are
          // dropped, until it touches down anew.
          fingerUsed_[i] = false;
        }
        // Sent whether or not the button was down, so a sink has to accept a Cancel for a mouse
        // that isn't pressed.
        sink_->QueuePointer({PointerPhase::Cancel, kMousePointer, {}});
      }
    }
    if (!sink_) {
      // FeedSdlEvent handles keys and the wheel itself, so `continue` must skip the second feeding
      // below, as well as the code that uses the null sink.
      FeedSdlEvent(e, input, size.y);
      continue;
    }
    FeedKeysAndWheel(e, input);
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        // SDL marks mouse events it makes up from touches with this id. The finger cases already
        // report those touches, so passing them on would add a second pointer.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          sink_->QueuePointer({PointerPhase::Down, kMousePointer, toPixels(e.button.x, e.button.y)});
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          sink_->QueuePointer({PointerPhase::Up, kMousePointer, toPixels(e.button.x, e.button.y)});
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
          // Moves are sent with no button held too, unlike the route without a sink, where just a
          // drag moves the view axes.
          sink_->QueuePointer({PointerPhase::Move, kMousePointer, toPixels(e.motion.x, e.motion.y)});
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const bool down = e.type == SDL_FINGERDOWN;
        // Only a touch-down may claim a slot; a motion or lift without one is skipped, as is an
        // eleventh finger.
        int slot = FingerSlot(static_cast<std::int64_t>(e.tfinger.fingerId), down);
        if (slot < 0) break;
        // SDL gives finger positions as fractions of the window, so they are multiplied by the
        // drawable size without PixelScale: (0.25, 0.25) on 2560x1440 becomes (640, 1080).
        glm::vec2 p(e.tfinger.x * static_cast<float>(size.x), (1.0f - e.tfinger.y) * static_cast<float>(size.y));
        PointerPhase phase = down ? PointerPhase::Down : e.type == SDL_FINGERUP ? PointerPhase::Up : PointerPhase::Move;
        // Slots start at 0 but that id is the mouse's, hence the 1 added.
        sink_->QueuePointer({phase, slot + 1, p});
        if (e.type == SDL_FINGERUP) fingerUsed_[slot] = false;
        break;
      }
      default:
        break;
    }
  }
  return open;
}

void Window::Present() {
  MK_DRIVER_CALLS_SCOPE;
  if (window_) SDL_GL_SwapWindow(window_);
}

void Window::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  // The desktop kind of fullscreen keeps the display's current mode instead of switching
  // resolution.
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

glm::ivec2 Window::DrawableSize() const {
  // A zero size stands for no window, so callers that divide by it must check first.
  if (!window_) return {0, 0};
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::vec2 Window::PixelScale() const {
  if (!window_) return {1.0f, 1.0f};
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  glm::ivec2 d = DrawableSize();
  // Guards the division below; a scale of 1 leaves coordinates unchanged.
  if (ww <= 0 || wh <= 0) return {1.0f, 1.0f};
  return {static_cast<float>(d.x) / static_cast<float>(ww), static_cast<float>(d.y) / static_cast<float>(wh)};
}

}  // namespace marksman::platform
