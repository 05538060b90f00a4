#include "platform/ui/presentation.h"

#include <memory>

#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_skins.h"

namespace marksman::platform {

Presentation InstallRenderAndUi(Engine& engine, Window* window) {
  Presentation p;
  p.ui = &engine.AddService(std::make_unique<UiSystem>(engine));
  p.renderer = &engine.AddService(std::make_unique<Renderer>(engine, window));
  p.renderer->SetOverlay(p.ui);
  if (window && window->isOpen()) {
    window->SetPointerSink(p.ui);
    // Paint every picture before the first frame, so no frame stops to paint one.
    if (const WidgetSkins* skins = CurrentWidgetSkins()) skins->PaintAll();
  }
  return p;
}

}  // namespace marksman::platform
