// The game's window: SDL2 with an OpenGL ES 3.0 context and vsync.
#pragma once

#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;
union SDL_Event;

namespace marksman::platform {

class InputSystem;

struct WindowDef {
  std::string title = "Marksman";
  int width = 1280;   ///< pixels
  int height = 720;   ///< pixels
  bool vsync = true;
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Opens the window; false with `error` set when there is no display or no GL ES 3.
  bool Open(const WindowDef& def, std::string& error);
  bool isOpen() const { return window_ != nullptr; }

  /// Drains the window's events into `input`; returns false once the window was closed.
  bool PollEvents(InputSystem& input);
  void Present();
  void ToggleFullscreen();
  glm::ivec2 DrawableSize() const;
  SDL_Window* handle() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
};

/// Feeds one SDL event to the input layer (keys, pointer, wheel).
void FeedSdlEvent(const SDL_Event& event, InputSystem& input, int windowHeight);

}  // namespace marksman::platform
