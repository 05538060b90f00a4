// Puts the window, the drawing and the canvas together for a run of the game.
#pragma once

namespace marksman::platform {

class Engine;
class Renderer;
class UiSystem;
class Window;

struct Presentation {
  UiSystem* ui = nullptr;
  Renderer* renderer = nullptr;
};

/// Adds the canvas service and the renderer to `engine`, in that order, and
/// routes the window's pointers to the canvas. `window` may be nullptr
/// (headless: the canvas still lays out and takes clicks); it must outlive the engine.
Presentation InstallRenderAndUi(Engine& engine, Window* window);

}  // namespace marksman::platform
