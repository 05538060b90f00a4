// The game's icons and widget skins, painted by code into the sprite atlas
// once something draws from it (each takes its place there the first time it
// is asked for; a run that draws nothing paints nothing). Coloured icons (coin, lock, tick, ...)
// are drawn in their colours; the symbols (pause, home, ...) and the skins
// (panel, button, pill) are white, to be tinted by the image's colour.
// The skins are also what the engine's widgets are built from: InstallWidgetSkins
// hands them over.
#pragma once

#include "platform/render/sprite_atlas.h"

namespace marksman::Icons {

using platform::Sprite;

// Skins (nine-sliced).
const Sprite* Panel();        ///< rounded panel, corner radius 28
const Sprite* PanelShadow();  ///< soft shadow to lay under a panel (extends 24 beyond it)
const Sprite* Button();       ///< rounded button with a darker lower lip
const Sprite* Pill();         ///< fully rounded bar (slider tracks, progress bars)
const Sprite* Outline();      ///< rounded outline, 4 px

// Shapes.
const Sprite* Circle();
const Sprite* Ring();
const Sprite* Glow();  ///< soft round light, bright centre

// The game's icons.
const Sprite* Coin();
const Sprite* Lock();
const Sprite* NoInternet();
const Sprite* NoAds();
const Sprite* PurchaseTick();
const Sprite* Bullet();
const Sprite* BulletSlot();     ///< the empty place of a used bullet
const Sprite* ScopeReticle();   ///< black around a clear lens with a reticle; square
const Sprite* Crosshair();
const Sprite* SniperRifle();    ///< side view, muzzle to the right
const Sprite* Shotgun();
const Sprite* Star();

// Symbols (white).
const Sprite* Pause();
const Sprite* Play();
const Sprite* Home();
const Sprite* Restart();
const Sprite* Next();
const Sprite* Back();
const Sprite* Close();
const Sprite* Settings();
const Sprite* Music();
const Sprite* Sound();
const Sprite* Shop();

/// Paints every icon now, and every other sprite waiting to be painted (the
/// first frame then has nothing left to paint).
void PaintAll();

/// Makes the skins above the engine widgets' pictures (panel, shadow, button,
/// pill, circle as the slider knob) and PaintAll their painting before the
/// first frame. Call once at start, before any widget is made; calling again does nothing more.
void InstallWidgetSkins();

}  // namespace marksman::Icons
