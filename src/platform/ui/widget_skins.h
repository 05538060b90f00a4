// The pictures the engine's widgets are built from: the nine-sliced panel,
// button and bar, the round slider knob and the soft shadow laid under
// panels. The engine draws none of its own; the game installs its set once at
// start, before any widget is made. Without one, widgets are plain
// rectangles and panels cast no shadow.
#pragma once

namespace marksman::platform {

struct Sprite;

class WidgetSkins {
 public:
  virtual ~WidgetSkins() = default;
  /// Nine-sliced panel (CreatePanel).
  virtual const Sprite* Panel() const = 0;
  /// Soft shadow under a panel; its edge lies 24 of its pixels inside it (Image's drop shadow).
  virtual const Sprite* PanelShadow() const = 0;
  /// Nine-sliced button face (CreateButton, CreateIconButton).
  virtual const Sprite* Button() const = 0;
  /// Nine-sliced fully rounded bar (slider tracks and fills, scrollbars, progress bars).
  virtual const Sprite* Pill() const = 0;
  /// Round knob (a slider's handle).
  virtual const Sprite* Knob() const = 0;
  /// Paints every picture the game uses now, so that no frame stops to paint one.
  virtual void PaintAll() const = 0;
};

/// The set the widgets use from now on; `skins` must outlive every widget (a
/// static of the game). nullptr goes back to plain rectangles.
void SetWidgetSkins(const WidgetSkins* skins);
/// The installed set, or nullptr.
const WidgetSkins* CurrentWidgetSkins();

}  // namespace marksman::platform
