// The game's window: SDL2 with an OpenGL ES 3.0 context and vsync, 1280x720
// by default, resizable, F11 for fullscreen. Its mouse and touch events go
// to a PointerSink (the canvas), which decides per pointer whether the
// interface takes it or the view turns; without a sink a drag feeds the
// "Mouse X" and "Mouse Y" axes directly.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;
union SDL_Event;

namespace marksman::platform {

class AppLifecycle;
class InputSystem;

struct WindowDef {
  std::string title = "Marksman";
  int width = 1280;   ///< pixels
  int height = 720;   ///< pixels
  bool vsync = true;
};

enum class PointerPhase : std::uint8_t { Down, Move, Up, Cancel };

/// Pointer ids: the mouse is 0, fingers 1..kMaxFingers, scripted pointers above that.
inline constexpr int kMousePointer = 0;
inline constexpr int kMaxFingers = 10;

struct PointerInput {
  PointerPhase phase = PointerPhase::Down;
  int id = kMousePointer;
  glm::vec2 position{0.0f};  ///< drawable pixels, origin bottom left
};

/// Takes the window's pointer events (between frames, on the main thread).
class PointerSink {
 public:
  virtual ~PointerSink() = default;
  virtual void QueuePointer(const PointerInput& input) = 0;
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

  /// Where pointer events go; nullptr feeds the input layer directly.
  void SetPointerSink(PointerSink* sink) { sink_ = sink; }
  /// Who hears that the app goes to the background and comes back (SDL's
  /// app events; with `followFocus`, the window losing and gaining focus too).
  void SetLifecycle(AppLifecycle* lifecycle, bool followFocus) {
    lifecycle_ = lifecycle;
    followFocus_ = followFocus;
  }

  /// Drains the window's events into `input` (and the sink); returns false once the window was closed.
  bool PollEvents(InputSystem& input);
  void Present();
  void ToggleFullscreen();
  glm::ivec2 DrawableSize() const;
  /// Drawable pixels per window coordinate (above 1 on high-density screens).
  glm::vec2 PixelScale() const;
  SDL_Window* handle() const { return window_; }
  /// Drops the GL context and makes a new one, as a phone does when the app
  /// comes back from the background or SDL reports a render-device reset.
  /// Everything made in the old context is gone; the renderer, meshes,
  /// textures, the icon atlas and the fonts make theirs again from the CPU side
  /// on the next frame (each keeps the id of the context it was made in).
  /// False, with `error`, when there is no window or no new context.
  bool ResetGlContext(std::string& error);
  /// The id of this window's GL context (0 when closed).
  std::uint64_t contextId() const { return contextId_; }

 private:
  int FingerSlot(std::int64_t fingerId, bool allocate);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::uint64_t contextId_ = 0;
  bool fullscreen_ = false;
  bool vsync_ = false;
  PointerSink* sink_ = nullptr;
  AppLifecycle* lifecycle_ = nullptr;
  bool followFocus_ = false;
  std::int64_t fingers_[kMaxFingers] = {};
  bool fingerUsed_[kMaxFingers] = {};
};

/// Feeds one SDL event to the input layer (keys, pointer, wheel), the old way
/// without a sink: a drag with the left button turns the view.
void FeedSdlEvent(const SDL_Event& event, InputSystem& input, int windowHeight);

}  // namespace marksman::platform
