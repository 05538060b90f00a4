/*
 * Draws the game's interface pictures from shapes in code instead of loading image files. Each
 * picture function hands the shared atlas a name, a pixel size and a paint function, and returns a
 * sprite pointer at once; the painting itself waits until a first draw or until PaintAll asks for
 * it. Shapes are laid down in call order, so later ones cover or erase earlier ones. Coordinates
 * are design units with y growing downward, 100 across the width unless a picture passes its own
 * width. At the end, an adapter offers some of these pictures to the platform's widgets as their
 * skins.
 */
#include "assets/icons.h"

#include <cmath>
#include <vector>

#include "platform/ui/widget_skins.h"

namespace marksman::Icons {

using namespace platform;

namespace {

using glm::vec2;
using glm::vec4;

constexpr float kPi = 3.14159265f;

const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// `paint` is a plain function pointer, so the lambdas passed here must capture nothing; it is
// copied into the deferred call, which therefore holds no reference to this function's locals.
// `designWidth` sets the scale: 128 pixels over 100 units gives 1.28 pixels a unit, and the height
// in units is h * designWidth / w, so 512 by 160 at 320 is 100 units high.
const Sprite* Get(const char* name, int w, int h, void (*paint)(SpritePainter&), glm::vec4 border = glm::vec4(0.0f),
                  float designWidth = 100.0f) {
  // Painted when something first draws from the atlas: a headless run never paints.
  return SpriteAtlas::Shared().GetOrAddDeferred(name, w, h, [paint](SpritePainter& p) { paint(p); }, border,
                                                designWidth);
}

// The point at distance `r` from `c`. With y growing downward, angles turn clockwise on screen: 0
// is right, 90 is down, -90 is up. Polar({50, 50}, 25, -90) gives (50, 25).
vec2 Polar(vec2 c, float r, float degrees) {
  float a = degrees * kPi / 180.0f;
  return c + r * vec2(std::cos(a), std::sin(a));
}

}  // namespace

// ---------------------------------------------------------------- skins

const Sprite* Panel() {
  // Design width and pixel width are both 96, so one unit is one pixel. The corners end 29 units
  // in (inset 1 plus radius 28), inside the 32-unit border, so stretching the middle leaves the
  // curves unbent.
  return Get("Panel", 96, 96, [](SpritePainter& p) { p.RoundedRect({1, 1}, {95, 95}, 28, kWhite); },
             glm::vec4(32.0f), 96.0f);
}

const Sprite* PanelShadow() {
  return Get("PanelShadow", 144, 144, [](SpritePainter& p) {
    // The 24-unit margin gives the blur of 16 room to fade out before the sprite's edge would cut
    // it off.
    p.RoundedRect({24, 24}, {120, 120}, 30, Paint(vec4(0, 0, 0, 1.0f)).Blur(16));
  }, glm::vec4(42.0f), 144.0f);  // slices just wide enough for the blur
}

const Sprite* Button() {
  return Get("Button", 96, 96, [](SpritePainter& p) {
    // A darker lip under the face reads as a button that can be pushed in.
    p.RoundedRect({1, 8}, {95, 95}, 26, vec4(0.62f, 0.62f, 0.62f, 1.0f));
    // The face stops at y 88 and the lip beneath it runs on to 95, so 7 units of lip stay visible.
    // Drawing the face first would hide its lower edge.
    p.RoundedRect({1, 1}, {95, 88}, 26, Paint(vec4(1, 1, 1, 1), vec4(0.86f, 0.86f, 0.86f, 1), {0, 1}, {0, 88}));
    p.RoundedRect({8, 5}, {88, 30}, 14, vec4(1, 1, 1, 0.28f));
  }, glm::vec4(34.0f, 36.0f, 34.0f, 32.0f), 96.0f);
}

const Sprite* Pill() {
  // A radius of 31 on a box 62 units wide makes a full circle. The borders take 31 from each side
  // and leave a 2-unit middle to stretch, which is what turns the circle into a pill.
  return Get("Pill", 64, 64, [](SpritePainter& p) { p.RoundedRect({1, 1}, {63, 63}, 31, kWhite); },
             glm::vec4(31.0f), 64.0f);
}

const Sprite* Outline() {
  // Same box, corner radius and border as Panel, so the two line up when drawn at the same size;
  // change them together.
  return Get("Outline", 96, 96, [](SpritePainter& p) { p.RoundedRectOutline({1, 1}, {95, 95}, 28, 4, kWhite); },
             glm::vec4(32.0f), 96.0f);
}

// ---------------------------------------------------------------- shapes

const Sprite* Circle() {
  return Get("Circle", 128, 128, [](SpritePainter& p) { p.Circle({50, 50}, 49, kWhite); });
}

const Sprite* Ring() {
  return Get("Ring", 128, 128, [](SpritePainter& p) { p.Ring({50, 50}, 45, 8, kWhite); });
}

const Sprite* Glow() {
  return Get("Glow", 128, 128, [](SpritePainter& p) {
    // The disc stops 22 units short of the sprite's edge, the same figure as the blur.
    p.Circle({50, 50}, 28, Paint(vec4(1, 1, 1, 0.8f)).Blur(22));
  });
}

// ---------------------------------------------------------------- icons

const Sprite* Coin() {
  return Get("Coin", 128, 128, [](SpritePainter& p) {
    const vec4 dark(0.72f, 0.45f, 0.05f, 1.0f);
    const vec4 gold(1.0f, 0.8f, 0.2f, 1.0f);
    const vec4 light(1.0f, 0.93f, 0.55f, 1.0f);
    // The dark disc sits 5 units lower than the face drawn over it, so it shows as a rim along the
    // bottom.
    p.Circle({50, 53}, 46, dark);
    p.Circle({50, 48}, 46, Paint(light, gold, {30, 5}, {70, 95}));
    p.Ring({50, 48}, 37, 4, vec4(0.85f, 0.55f, 0.08f, 1.0f));
    // A star pressed into the middle: a light edge below it, a deeper gold face.
    std::vector<vec2> star;
    // Ten points 36 degrees apart, starting straight up, alternate between the outer radius 25 and
    // the inner 11: i = 0 gives (50, 25), i = 1 about (56.5, 41.1).
    for (int i = 0; i < 10; ++i) star.push_back(Polar({50, 50}, i % 2 ? 11.0f : 25.0f, -90.0f + 36.0f * i));
    p.Polygon(star, vec4(1.0f, 0.95f, 0.7f, 1.0f));
    // The same points are moved up and drawn again, which leaves 2.5 units of the first star
    // showing below.
    for (auto& s : star) s.y -= 2.5f;
    p.Polygon(star, vec4(0.9f, 0.58f, 0.08f, 1.0f));
    // Angles 200 to 250 lie between left (180) and up (270), so the glint is at the upper left.
    p.Arc({50, 48}, 40, 5, 200, 250, vec4(1, 1, 1, 0.6f));
  });
}

const Sprite* Lock() {
  return Get("Lock", 128, 128, [](SpritePainter& p) {
    // The half circle runs over the top from x 29 to x 71, where the two lines carry it down to y
    // 52. The body starts at y 46 and is painted later, hiding their ends.
    p.Arc({50, 42}, 21, 10, 180, 360, vec4(0.55f, 0.58f, 0.63f, 1.0f));
    p.Line({29, 42}, {29, 52}, 10, vec4(0.55f, 0.58f, 0.63f, 1.0f));
    p.Line({71, 42}, {71, 52}, 10, vec4(0.55f, 0.58f, 0.63f, 1.0f));
    p.RoundedRect({17, 48}, {83, 96}, 10, vec4(0.7f, 0.43f, 0.04f, 1.0f));
    p.RoundedRect({17, 46}, {83, 92}, 10, Paint(vec4(1.0f, 0.83f, 0.25f, 1), vec4(0.93f, 0.62f, 0.1f, 1), {0, 46}, {0, 92}));
    p.Circle({50, 64}, 7, vec4(0.35f, 0.2f, 0.02f, 1.0f));
    p.Line({50, 66}, {50, 80}, 6, vec4(0.35f, 0.2f, 0.02f, 1.0f));
  });
}

const Sprite* NoInternet() {
  return Get("NoInternet", 128, 128, [](SpritePainter& p) {
    const vec4 wave(0.85f, 0.88f, 0.92f, 1.0f);
    const vec2 c(50, 78);
    // Radii 16, 33 and 50 round the dot; 225 to 315 degrees is a quarter turn centred on straight
    // up.
    for (int i = 0; i < 3; ++i) p.Arc(c, 16.0f + 17.0f * i, 8, 225, 315, wave);
    p.Circle(c, 7, wave);
    const vec4 red(0.92f, 0.2f, 0.17f, 1.0f);
    // Erasing a 16-wide band before the 9-wide red stroke leaves a clear gap of 3.5 units on each
    // side. It has to come after the waves and before the red.
    p.Line({16, 14}, {84, 86}, 16, Paint(kWhite).Erase());
    p.Line({16, 14}, {84, 86}, 9, red);
  });
}

const Sprite* NoAds() {
  return Get("NoAds", 128, 128, [](SpritePainter& p) {
    const vec4 red(0.92f, 0.2f, 0.17f, 1.0f);
    p.Circle({50, 50}, 47, kWhite);
    // "AD" drawn in strokes.
    const vec4 ink(0.15f, 0.17f, 0.22f, 1.0f);
    p.Line({22, 68}, {33, 32}, 8, ink);
    p.Line({33, 32}, {44, 68}, 8, ink);
    p.Line({26, 56}, {40, 56}, 7, ink);
    p.Line({55, 32}, {55, 68}, 8, ink);
    // Radius 18 round y 50 spans y 32 to 68, matching the upright of the D; the two short lines
    // below bridge x 55 to 60.
    p.Arc({60, 50}, 18, 8, -90, 90, ink);
    p.Line({55, 32}, {60, 32}, 8, ink);
    p.Line({55, 68}, {60, 68}, 8, ink);
    p.Ring({50, 50}, 43, 9, red);
    // The ends lie about 42.4 units from the centre, so the slash meets the ring of radius 43.
    // Both are drawn after the letters in order to cross them.
    p.Line({20, 20}, {80, 80}, 9, red);
  });
}

const Sprite* PurchaseTick() {
  return Get("PurchaseTick", 128, 128, [](SpritePainter& p) {
    p.Circle({50, 53}, 46, vec4(0.1f, 0.5f, 0.18f, 1.0f));
    p.Circle({50, 48}, 46, Paint(vec4(0.45f, 0.9f, 0.4f, 1), vec4(0.16f, 0.68f, 0.26f, 1), {0, 5}, {0, 95}));
    p.Line({28, 50}, {44, 66}, 12, kWhite);
    p.Line({44, 66}, {74, 34}, 12, kWhite);
  });
}

const Sprite* Bullet() {
  return Get("Bullet", 48, 128, [](SpritePainter& p) {
    // Design units: 100 across the 48-pixel width, so the height is about 267.
    const vec4 brass(0.95f, 0.72f, 0.22f, 1.0f);
    const vec4 brassDark(0.7f, 0.47f, 0.1f, 1.0f);
    // The tip's base reaches y 92 while the case starts at 88, so the case covers the join. Both
    // gradients run across the width, shading the round from side to side.
    p.Polygon({{22, 92}, {30, 40}, {50, 6}, {70, 40}, {78, 92}}, Paint(vec4(0.9f, 0.5f, 0.3f, 1), vec4(0.62f, 0.3f, 0.15f, 1), {20, 0}, {80, 0}));
    p.RoundedRect({14, 88}, {86, 250}, 10, Paint(brass, brassDark, {14, 0}, {86, 0}));
    p.RoundedRect({8, 240}, {92, 262}, 6, brassDark);
    p.RoundedRect({24, 96}, {36, 236}, 6, vec4(1, 0.95f, 0.7f, 0.5f));
  }, glm::vec4(0.0f), 100.0f);
}

const Sprite* BulletSlot() {
  return Get("BulletSlot", 48, 128, [](SpritePainter& p) {
    const vec4 c(1.0f, 1.0f, 1.0f, 0.28f);
    // These three shapes repeat the coordinates in Bullet, so a slot and a round line up at the
    // same size; a change to one needs the same change in the other.
    p.Polygon({{22, 92}, {30, 40}, {50, 6}, {70, 40}, {78, 92}}, c);
    p.RoundedRect({14, 88}, {86, 250}, 10, c);
    p.RoundedRect({8, 240}, {92, 262}, 6, c);
  }, glm::vec4(0.0f), 100.0f);
}

const Sprite* ScopeReticle() {
  return Get("ScopeReticle", 512, 512, [](SpritePainter& p) {
    const vec4 black(0.0f, 0.0f, 0.0f, 1.0f);
    // The black runs 5 units past each edge so no pale border is left. The next call then erases a
    // round hole for the lens, so the marks must be drawn after it.
    p.RoundedRect({-5, -5}, {105, 105}, 0, black);
    p.Circle({50, 50}, 47, Paint(kWhite).Erase());
    // A dark rim inside the lens, as the eye sees the tube.
    p.Ring({50, 50}, 47, 5, Paint(vec4(0, 0, 0, 0.7f)).Blur(3));
    // Every mark is drawn twice: a pale halo, then the dark ink on it, so the
    // marks read against a dark dusk sky and against bright snow alike.
    const vec4 halo(1.0f, 1.0f, 1.0f, 0.38f);
    const vec4 ink(0.02f, 0.02f, 0.02f, 0.95f);
    // The halo pass must finish first, or its pale lines would lie over ink already drawn where
    // marks cross. `grow` widens the fine line from 0.3 to 0.65 units, about 1.5 to 3.3 pixels at
    // 5.12 pixels a unit.
    for (int pass = 0; pass < 2; ++pass) {
      const vec4& c = pass == 0 ? halo : ink;
      const float grow = pass == 0 ? 0.35f : 0.0f;
      // The fine cross, open at the middle so the target stays in sight.
      const float fine = 0.3f + grow;
      p.Line({3, 50}, {46.5f, 50}, fine, c);
      p.Line({53.5f, 50}, {97, 50}, fine, c);
      p.Line({50, 3}, {50, 46.5f}, fine, c);
      p.Line({50, 53.5f}, {50, 97}, fine, c);
      // The heavy posts outside, leading the eye in.
      const float post = 1.4f + grow;
      p.Line({3, 50}, {30, 50}, post, c);
      p.Line({70, 50}, {97, 50}, post, c);
      // There are posts at the left, right and bottom only; the top keeps just the fine line.
      p.Line({50, 70}, {50, 97}, post, c);
      // Hold-over ticks along the fine cross, every 4 units, longer every 8.
      for (int i = 1; i <= 4; ++i) {
        // Ticks fall 4, 8, 12 and 16 units from the centre, with half lengths 0.7, 1.1, 0.7 and
        // 1.1 in the ink pass.
        const float d = 4.0f * static_cast<float>(i);
        const float t = (i % 2 == 0 ? 1.1f : 0.7f) + grow;
        const float w = 0.26f + grow;
        p.Line({50 + d, 50 - t}, {50 + d, 50 + t}, w, c);
        p.Line({50 - d, 50 - t}, {50 - d, 50 + t}, w, c);
        p.Line({50 - t, 50 + d}, {50 + t, 50 + d}, w, c);
        // Above the centre only the ticks at 4 and 8 are drawn.
        if (i <= 2) p.Line({50 - t, 50 - d}, {50 + t, 50 - d}, w, c);
      }
    }
    // The aim point: a small red dot with a dark edge.
    p.Circle({50, 50}, 0.55f, ink);
    p.Circle({50, 50}, 0.38f, vec4(0.98f, 0.12f, 0.05f, 1.0f));
  });
}

const Sprite* Crosshair() {
  return Get("Crosshair", 128, 128, [](SpritePainter& p) {
    const vec4 dark(0.0f, 0.0f, 0.0f, 0.55f);
    // The wide dark strokes go down first and the narrower white ones over them, leaving 2 units
    // of dark along each side (9 against 5).
    for (int pass = 0; pass < 2; ++pass) {
      float t = pass == 0 ? 9.0f : 5.0f;
      vec4 c = pass == 0 ? dark : kWhite;
      p.Line({50, 8}, {50, 34}, t, c);
      p.Line({50, 66}, {50, 92}, t, c);
      p.Line({8, 50}, {34, 50}, t, c);
      p.Line({66, 50}, {92, 50}, t, c);
      p.Circle({50, 50}, pass == 0 ? 5.0f : 3.0f, c);
    }
  });
}

namespace {

// The coordinates rely on the caller passing a design width of 320; at the default 100 most of the
// gun would fall outside the sprite.
void PaintRifle(SpritePainter& p, bool shotgun) {
  // Side views in design units 0..320 x 0..100, muzzle to the right.
  const vec4 metal(0.2f, 0.22f, 0.25f, 1.0f);
  const vec4 metalLight(0.38f, 0.41f, 0.46f, 1.0f);
  const vec4 wood(0.5f, 0.3f, 0.14f, 1.0f);
  const vec4 woodLight(0.66f, 0.42f, 0.2f, 1.0f);
  if (!shotgun) {
    p.Polygon({{6, 50}, {20, 44}, {96, 46}, {112, 52}, {112, 66}, {88, 66}, {70, 84}, {40, 90}, {8, 86}},
              Paint(woodLight, wood, {0, 44}, {0, 90}));
    p.RoundedRect({100, 44}, {190, 60}, 3, metal);
    p.RoundedRect({186, 48}, {314, 55}, 2, metal);
    p.RoundedRect({296, 45}, {316, 58}, 2, metalLight);
    // The telescopic sight on top.
    p.RoundedRect({112, 24}, {196, 36}, 6, metal);
    p.RoundedRect({98, 20}, {120, 40}, 5, metalLight);
    p.RoundedRect({188, 18}, {214, 42}, 5, metalLight);
    // The two mounts span y 36 to 46, joining the sight's tube, which ends at 36, to the receiver,
    // which starts at 44.
    p.RoundedRect({136, 36}, {146, 46}, 2, metal);
    p.RoundedRect({164, 36}, {174, 46}, 2, metal);
    p.Line({122, 28}, {186, 28}, 2, vec4(1, 1, 1, 0.3f));
    // Bolt, trigger and guard.
    p.Line({150, 52}, {160, 68}, 5, metalLight);
    p.Circle({161, 70}, 4, metalLight);
    // With y downward, 0 to 180 degrees is the lower half circle, so the guard hangs below the
    // receiver.
    p.Arc({124, 66}, 10, 3, 0, 180, metal);
    p.Line({124, 62}, {122, 72}, 3, metal);
  } else {
    p.Polygon({{8, 52}, {24, 44}, {88, 46}, {104, 52}, {104, 64}, {84, 64}, {66, 82}, {38, 88}, {10, 84}},
              Paint(woodLight, wood, {0, 44}, {0, 88}));
    p.RoundedRect({96, 42}, {168, 62}, 4, metal);
    p.RoundedRect({164, 42}, {300, 52}, 3, metal);
    // This lighter tube under the barrel spans y 53 to 60; the pump, 51 to 64, is painted after it
    // and wraps round it.
    p.RoundedRect({168, 53}, {280, 60}, 3, metalLight);
    // The pump.
    p.RoundedRect({196, 51}, {256, 64}, 5, Paint(woodLight, wood, {0, 51}, {0, 64}));
    p.RoundedRect({292, 40}, {304, 54}, 2, metalLight);
    p.Circle({120, 41}, 3, metalLight);
    p.Arc({118, 64}, 10, 3, 0, 180, metal);
    p.Line({118, 60}, {116, 70}, 3, metal);
  }
}

}  // namespace

const Sprite* SniperRifle() {
  return Get("SniperRifle", 512, 160, [](SpritePainter& p) { PaintRifle(p, false); }, glm::vec4(0.0f), 320.0f);
}

const Sprite* Shotgun() {
  return Get("Shotgun", 512, 160, [](SpritePainter& p) { PaintRifle(p, true); }, glm::vec4(0.0f), 320.0f);
}

const Sprite* Star() {
  return Get("Star", 128, 128, [](SpritePainter& p) {
    std::vector<vec2> star;
    // Built like the star on the coin, with radii 46 and 20. The dark copy stays 3 units below the
    // bright one as its edge.
    for (int i = 0; i < 10; ++i) star.push_back(Polar({50, 54}, i % 2 ? 20.0f : 46.0f, -90.0f + 36.0f * i));
    p.Polygon(star, vec4(0.8f, 0.5f, 0.03f, 1.0f));
    for (auto& s : star) s.y -= 3.0f;
    p.Polygon(star, Paint(vec4(1.0f, 0.95f, 0.5f, 1), vec4(1.0f, 0.72f, 0.1f, 1), {0, 8}, {0, 90}));
  });
}

// ---------------------------------------------------------------- symbols

const Sprite* Pause() {
  return Get("Pause", 128, 128, [](SpritePainter& p) {
    p.RoundedRect({24, 16}, {42, 84}, 6, kWhite);
    p.RoundedRect({58, 16}, {76, 84}, 6, kWhite);
  });
}

const Sprite* Play() {
  return Get("Play", 128, 128, [](SpritePainter& p) { p.Polygon({{30, 14}, {84, 50}, {30, 86}}, kWhite); });
}

const Sprite* Home() {
  return Get("Home", 128, 128, [](SpritePainter& p) {
    p.Polygon({{50, 10}, {94, 48}, {84, 48}, {84, 90}, {16, 90}, {16, 48}, {6, 48}}, kWhite);
    // The door is cut out, not painted, and runs 1 unit past the wall's foot at y 90 so no white
    // sliver closes it off.
    p.RoundedRect({41, 60}, {59, 91}, 4, Paint(kWhite).Erase());
  });
}

const Sprite* Restart() {
  return Get("Restart", 128, 128, [](SpritePainter& p) {
    // The sweep covers 270 degrees through the bottom and leaves a quarter open at the top.
    p.Arc({50, 52}, 32, 12, -30, 240, kWhite);
    // `tip` is the arc's starting end, about (77.7, 36). The arrowhead's corners are offsets round
    // it, so it follows if the centre, radius and angle here are changed along with the arc's.
    vec2 tip = Polar({50, 52}, 32, -30);
    p.Polygon({tip + vec2(-18, -6), tip + vec2(12, -14), tip + vec2(6, 16)}, kWhite);
  });
}

const Sprite* Next() {
  return Get("Next", 128, 128, [](SpritePainter& p) {
    // The shaft ends at x 70, inside the head that starts at 56, so no seam shows. Back is this
    // picture mirrored, with x replaced by 100 - x.
    p.Line({16, 50}, {70, 50}, 14, kWhite);
    p.Polygon({{56, 20}, {90, 50}, {56, 80}}, kWhite);
  });
}

const Sprite* Back() {
  return Get("Back", 128, 128, [](SpritePainter& p) {
    p.Line({30, 50}, {84, 50}, 14, kWhite);
    p.Polygon({{44, 20}, {10, 50}, {44, 80}}, kWhite);
  });
}

const Sprite* Close() {
  return Get("Close", 128, 128, [](SpritePainter& p) {
    p.Line({22, 22}, {78, 78}, 14, kWhite);
    p.Line({78, 22}, {22, 78}, 14, kWhite);
  });
}

const Sprite* Settings() {
  return Get("Settings", 128, 128, [](SpritePainter& p) {
    const vec2 c(50, 50);
    for (int i = 0; i < 8; ++i) {
      float a = 45.0f * i;
      // Each of the eight teeth starts at radius 30, inside the disc of radius 33, so it joins the
      // wheel without a gap.
      p.Line(Polar(c, 30, a), Polar(c, 42, a), 14, kWhite);
    }
    p.Circle(c, 33, kWhite);
    // The hole comes last because the disc would fill it in again.
    p.Circle(c, 13, Paint(kWhite).Erase());
  });
}

const Sprite* Music() {
  return Get("Music", 128, 128, [](SpritePainter& p) {
    p.Ellipse({32, 76}, {14, 11}, kWhite);
    p.Ellipse({74, 66}, {14, 11}, kWhite);
    p.Line({44, 74}, {44, 20}, 7, kWhite);
    p.Line({86, 64}, {86, 12}, 7, kWhite);
    p.Polygon({{41, 16}, {89, 6}, {89, 22}, {41, 32}}, kWhite);
  });
}

const Sprite* Sound() {
  return Get("Sound", 128, 128, [](SpritePainter& p) {
    p.Polygon({{10, 38}, {28, 38}, {52, 16}, {52, 84}, {28, 62}, {10, 62}}, kWhite);
    // Both waves are centred on the cone's mouth at x 52 and open to the right, 50 degrees either
    // way.
    p.Arc({52, 50}, 16, 7, -50, 50, kWhite);
    p.Arc({52, 50}, 30, 7, -50, 50, kWhite);
  });
}

const Sprite* Shop() {
  return Get("Shop", 128, 128, [](SpritePainter& p) {
    p.Line({6, 18}, {20, 18}, 7, kWhite);
    p.Polygon({{18, 26}, {92, 26}, {82, 62}, {28, 62}}, kWhite);
    p.Line({20, 20}, {32, 70}, 7, kWhite);
    p.Line({32, 72}, {84, 72}, 7, kWhite);
    p.Circle({38, 86}, 8, kWhite);
    p.Circle({76, 86}, 8, kWhite);
  });
}

void PaintAll() {
  // Calling a picture function only registers its paint, so the loop makes them all known before
  // PaintPending paints what is waiting. Add a new picture to this list too, or it may stay
  // unpainted until its first draw.
  const Sprite* (*all[])() = {Panel,      PanelShadow, Button,    Pill,        Outline,      Circle,   Ring,
                              Glow,       Coin,        Lock,      NoInternet,  NoAds,        PurchaseTick,
                              Bullet,     BulletSlot,  ScopeReticle, Crosshair, SniperRifle, Shotgun, Star,
                              Pause,      Play,        Home,      Restart,     Next,         Back,     Close,
                              Settings,   Music,       Sound,     Shop};
  for (auto fn : all) fn();
  SpriteAtlas::Shared().PaintPending();
}

namespace {

// Hands the pictures to the platform through its WidgetSkins interface. The `Icons::` prefix
// matters: inside the class a bare Panel() would name the member itself and recurse without end.
class GameWidgetSkins : public WidgetSkins {
 public:
  const Sprite* Panel() const override { return Icons::Panel(); }
  const Sprite* PanelShadow() const override { return Icons::PanelShadow(); }
  const Sprite* Button() const override { return Icons::Button(); }
  const Sprite* Pill() const override { return Icons::Pill(); }
  const Sprite* Knob() const override { return Icons::Circle(); }
  void PaintAll() const override { Icons::PaintAll(); }
};

}  // namespace

void InstallWidgetSkins() {
  // Static, so the object outlives this call and the pointer passed on stays valid; calling again
  // hands over the same object.
  static const GameWidgetSkins skins;
  SetWidgetSkins(&skins);
}

}  // namespace marksman::Icons
