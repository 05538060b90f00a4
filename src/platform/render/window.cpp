#include "platform/render/window.h"

#include <string_view>

#include <SDL.h>
#include <GLES3/gl3.h>

#include "platform/core/log.h"
#include "platform/input/input_system.h"

namespace marksman::platform {

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Open(const WindowDef& def, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + "); use --headless";
    return false;
  }
  // SDL falls back to drawing off screen when there is no display at all;
  // that is no window for a player, so say so unless it was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") &&
      !(asked && *asked)) {
    error = "no display to open a window on (set DISPLAY, or use --headless)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                             def.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!window_) {
    error = std::string("cannot create the window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_SetSwapInterval(def.vsync ? 1 : 0);
  Log(std::string("window: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
      reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

void FeedSdlEvent(const SDL_Event& e, InputSystem& input, int windowHeight) {
  switch (e.type) {
    case SDL_KEYDOWN:
      if (!e.key.repeat) input.PressKey(SDL_GetKeyName(e.key.keysym.sym));
      break;
    case SDL_KEYUP:
      input.ReleaseKey(SDL_GetKeyName(e.key.keysym.sym));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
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
        input.AddAxisDelta("Mouse Y", static_cast<float>(-e.motion.yrel) * 0.1f);
      }
      break;
    case SDL_MOUSEWHEEL:
      input.AddAxisDelta("Mouse Scroll Wheel", static_cast<float>(e.wheel.y) * 0.1f);
      break;
    default:
      break;
  }
}

bool Window::PollEvents(InputSystem& input) {
  bool open = true;
  SDL_Event e;
  int h = DrawableSize().y;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) open = false;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullscreen();
    FeedSdlEvent(e, input, h);
  }
  return open;
}

void Window::Present() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void Window::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

glm::ivec2 Window::DrawableSize() const {
  if (!window_) return {0, 0};
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

}  // namespace marksman::platform
