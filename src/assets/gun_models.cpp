/*
 * Builds the game's guns out of plain boxes, cylinders and balls, then turns that list into meshes
 * or flat side outlines. DescribeGun chooses one recipe by category and look; the recipe adds its
 * parts through Parts and sets colours, muzzle and action on the GunModel. BuildGunMeshes and
 * SideOutlines only read the finished model, so both show the same shapes. Shared colours go in
 * before the recipe runs, because a recipe overwrites some of them. ActionPoseAt and
 * MakeMuzzleFlashMesh stand apart: one times the bolt or pump stroke, the other makes the flash
 * around its own origin.
 */
#include "assets/gun_models.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh_shapes.h"

namespace marksman {

using namespace platform;

namespace {

constexpr float kPi = 3.14159265f;
// Gun space: X points to the gun's right, Y up and Z forward to the muzzle. Receivers are centred
// at z = 0, so stocks have negative z and barrels positive.
const glm::vec3 kAlongX{1.0f, 0.0f, 0.0f};
const glm::vec3 kAlongY{0.0f, 1.0f, 0.0f};
const glm::vec3 kAlongZ{0.0f, 0.0f, 1.0f};

// The parts of one model, written the way a gunsmith lists them.
class Parts {
 public:
  // Keeps a reference and appends straight into the model, so the model has to outlive this
  // object.
  explicit Parts(GunModel& model) : model_(model) {}

  // The size is the full extent along each axis, and the pitch is in degrees about X through the
  // box's centre. A positive pitch tips the top forward and the front end down, which is how a
  // grip gets its foot behind its top.
  void Box(const char* name, GunPartKind kind, GunSurface surface, glm::vec3 centre, glm::vec3 size, float pitch = 0.0f,
           GunGroup group = GunGroup::Frame) {
    GunPart p = Make(name, kind, GunShape::Box, surface, centre, group);
    p.size = size;
    p.pitch = pitch;
    model_.parts.push_back(std::move(p));
  }
  void Tube(const char* name, GunPartKind kind, GunSurface surface, glm::vec3 centre, glm::vec3 axis, float radius,
            float length, GunGroup group = GunGroup::Frame) {
    GunPart p = Make(name, kind, GunShape::Cylinder, surface, centre, group);
    // Callers pass rough directions such as {0.15, -0.2, 1}. SurfacePoints steps along the axis by
    // half the length and builds its ring from it, so it must have length one here. A zero axis
    // has no direction and would spoil the part with NaNs.
    p.axis = glm::normalize(axis);
    p.radius = radius;
    p.length = length;
    model_.parts.push_back(std::move(p));
  }
  void Ball(const char* name, GunPartKind kind, GunSurface surface, glm::vec3 centre, float radius,
            GunGroup group = GunGroup::Frame) {
    GunPart p = Make(name, kind, GunShape::Ball, surface, centre, group);
    p.radius = radius;
    model_.parts.push_back(std::move(p));
  }
  // A barrel along Z from `breech` forward, `length` long; returns the muzzle.
  glm::vec3 Barrel(float y, float breech, float radius, float length) {
    // Tubes are placed by their middle, hence the half length. For the bolt rifle, breech 0.12 and
    // length 0.6 put the centre at z = 0.42 and the returned muzzle at 0.72.
    Tube("Barrel", GunPartKind::Barrel, GunSurface::Steel, {0.0f, y, breech + length * 0.5f}, kAlongZ, radius, length);
    return {0.0f, y, breech + length};
  }
  // A scope on two rings over the receiver: tube, objective bell, eyepiece,
  // turrets and the two lenses (the front one catches the sky, the rear one
  // faces the player's eye).
  void Scope(float y, float middle, float tube, float length, float bell) {
    // The two ends of the main tube, from which the bell, eyepiece and lenses are placed. With
    // middle 0 and length 0.26 they lie at z = 0.13 and -0.13.
    const float front = middle + length * 0.5f;
    const float back = middle - length * 0.5f;
    // The centre and height are chosen so that a ring runs from y = 0.02 up to the scope's axis.
    // With y = 0.07 the centre is 0.045 and the height 0.05. The scope's y must therefore stay
    // above 0.02, or the height turns zero or negative.
    Box("ScopeRingRear", GunPartKind::Fitting, GunSurface::Steel, {0.0f, (y + 0.02f) * 0.5f, middle - length * 0.22f},
        {tube * 1.6f, y - 0.02f, 0.018f});
    Box("ScopeRingFront", GunPartKind::Fitting, GunSurface::Steel, {0.0f, (y + 0.02f) * 0.5f, middle + length * 0.2f},
        {tube * 1.6f, y - 0.02f, 0.018f});
    Tube("ScopeTube", GunPartKind::Scope, GunSurface::Steel, {0.0f, y, middle}, kAlongZ, tube, length);
    // The bell begins where the tube ends and reaches 0.06 further. The taper that follows is a
    // short ring of the mean radius laid across that joint, softening the step between the two
    // widths.
    Tube("ScopeBell", GunPartKind::Scope, GunSurface::Steel, {0.0f, y, front + 0.03f}, kAlongZ, bell, 0.06f);
    Tube("ScopeBellTaper", GunPartKind::Scope, GunSurface::Steel, {0.0f, y, front - 0.005f}, kAlongZ, (bell + tube) * 0.5f,
         0.02f);
    Tube("ScopeEyepiece", GunPartKind::Scope, GunSurface::Steel, {0.0f, y, back - 0.025f}, kAlongZ, tube * 1.3f, 0.05f);
    Tube("ScopeTurret", GunPartKind::Scope, GunSurface::Steel, {0.0f, y + tube + 0.008f, middle}, kAlongY, tube * 0.6f, 0.02f);
    Tube("ScopeWindage", GunPartKind::Scope, GunSurface::Steel, {tube + 0.008f, y, middle}, kAlongX, tube * 0.6f, 0.02f);
    // Each lens disc is centred 0.001 beyond the end of its housing, so its outer face stands
    // 0.0025 proud and does not share a plane with the housing's cap. Its radius stays below the
    // housing's, which leaves a rim around the glass.
    Tube("LensFront", GunPartKind::Lens, GunSurface::Lens, {0.0f, y, front + 0.061f}, kAlongZ, bell * 0.86f, 0.003f);
    Tube("LensRear", GunPartKind::Lens, GunSurface::Lens, {0.0f, y, back - 0.051f}, kAlongZ, tube * 1.1f, 0.003f);
  }
  // The bolt: its body along the right of the receiver and the handle out to
  // the right, ending in a knob. Turns about `pivot`.
  void Bolt(glm::vec3 pivot, float handleZ, float handleLength, float knob) {
    // The pivot is kept on the model because BuildGunMeshes subtracts it from the bolt's parts.
    // The parts listed here stay in ordinary gun space, which is what SideOutlines needs.
    model_.boltPivot = pivot;
    Tube("BoltBody", GunPartKind::Bolt, GunSurface::Steel, {pivot.x, pivot.y, handleZ + 0.03f}, kAlongZ, 0.009f, 0.12f,
         GunGroup::Bolt);
    // Points right, a little down and slightly back. The handle's centre lies half its length
    // along this line and the knob at its full length, so changing the length moves the knob with
    // it.
    const glm::vec3 out = glm::normalize(glm::vec3(1.0f, -0.35f, -0.15f));
    const glm::vec3 root{pivot.x + 0.005f, pivot.y, handleZ};
    Tube("BoltHandle", GunPartKind::Bolt, GunSurface::Steel, root + out * (handleLength * 0.5f), out, 0.0045f, handleLength,
         GunGroup::Bolt);
    Ball("BoltKnob", GunPartKind::Bolt, GunSurface::Steel, root + out * handleLength, knob, GunGroup::Bolt);
  }
  // The right hand in a glove round the grip at `grip` (the middle of the
  // palm), the index finger along the trigger guard, the sleeve running back
  // out of the view.
  void RightHand(glm::vec3 grip, float pitch) {
    // The palm takes the same pitch as the stock part it holds (22 degrees on the bolt rifle's
    // wrist, for example). The grip point and pitch given here must follow any change to that
    // part.
    Box("RightPalm", GunPartKind::Hand, GunSurface::Glove, grip + glm::vec3(0.014f, 0.0f, 0.0f), {0.034f, 0.085f, 0.082f}, pitch);
    // Three fingers lie across the front of the grip, at 0.016, 0.036 and 0.056 below its middle.
    // Each is also 0.008 further back than the one above, to follow the grip's rake.
    for (int i = 0; i < 3; ++i) {
      const float down = -0.016f - 0.02f * static_cast<float>(i);
      Tube("RightFinger", GunPartKind::Hand, GunSurface::Glove, grip + glm::vec3(-0.004f, down, 0.046f - 0.008f * i), kAlongX,
           0.0095f, 0.056f);
    }
    Tube("RightTrigger", GunPartKind::Hand, GunSurface::Glove, grip + glm::vec3(-0.004f, 0.016f, 0.062f),
         {0.15f, -0.2f, 1.0f}, 0.0085f, 0.05f);
    Tube("RightThumb", GunPartKind::Hand, GunSurface::Glove, grip + glm::vec3(-0.022f, 0.038f, 0.02f), {0.0f, 0.25f, 1.0f},
         0.009f, 0.052f);
    // The forearm runs back, down and to the right from the wrist. Along it the cuff covers 0 to
    // 0.1 and the sleeve 0.09 to 0.47, and the overlap of 0.01 hides the joint.
    const glm::vec3 arm = glm::normalize(glm::vec3(0.25f, -0.55f, -1.0f));
    const glm::vec3 wrist = grip + glm::vec3(0.016f, -0.03f, -0.05f);
    Tube("RightCuff", GunPartKind::Hand, GunSurface::Glove, wrist + arm * 0.05f, arm, 0.029f, 0.1f);
    Tube("RightSleeve", GunPartKind::Hand, GunSurface::Sleeve, wrist + arm * 0.28f, arm, 0.042f, 0.38f);
  }
  // The left hand under the fore-end at `at`, fingers up its left side and
  // the thumb along its right; on a shotgun it rides the pump.
  void LeftHand(glm::vec3 at, float width, GunGroup group) {
    // The width is that of the fore-end being held, and the palm, fingers and thumb are spaced
    // from it. All of the hand goes into the given group, so on a shotgun it belongs with the
    // moving pump rather than the frame.
    Box("LeftPalm", GunPartKind::Hand, GunSurface::Glove, at + glm::vec3(0.0f, -0.012f, 0.0f), {width + 0.018f, 0.026f, 0.086f},
        0.0f, group);
    for (int i = 0; i < 4; ++i) {
      Tube("LeftFinger", GunPartKind::Hand, GunSurface::Glove,
           at + glm::vec3(-width * 0.5f - 0.007f, 0.014f, -0.03f + 0.02f * static_cast<float>(i)), {0.3f, 1.0f, 0.0f}, 0.0085f,
           0.05f, group);
    }
    Tube("LeftThumb", GunPartKind::Hand, GunSurface::Glove, at + glm::vec3(width * 0.5f + 0.007f, 0.012f, 0.0f),
         {0.0f, 0.3f, 1.0f}, 0.009f, 0.055f, group);
    // Mirrors the right arm's layout but leads off to the left and more steeply down. Cuff and
    // sleeve overlap by the same 0.01.
    const glm::vec3 arm = glm::normalize(glm::vec3(-0.3f, -0.8f, -0.55f));
    const glm::vec3 wrist = at + glm::vec3(-0.01f, -0.03f, -0.02f);
    Tube("LeftCuff", GunPartKind::Hand, GunSurface::Glove, wrist + arm * 0.05f, arm, 0.028f, 0.1f, group);
    Tube("LeftSleeve", GunPartKind::Hand, GunSurface::Sleeve, wrist + arm * 0.28f, arm, 0.041f, 0.38f, group);
  }

 private:
  // Fills what all shapes share. Size, pitch, axis, radius and length keep GunPart's defaults
  // until the calling method sets those its shape uses.
  static GunPart Make(const char* name, GunPartKind kind, GunShape shape, GunSurface surface, glm::vec3 centre, GunGroup group) {
    GunPart p;
    p.name = name;
    p.kind = kind;
    p.shape = shape;
    p.surface = surface;
    p.centre = centre;
    p.group = group;
    return p;
  }
  GunModel& model_;
};

// The surface's enum value is the index into the colour table, so the table must have an entry for
// each surface.
void Colour(GunModel& m, GunSurface s, glm::vec4 c) { m.colors[static_cast<std::size_t>(s)] = c; }

// Shared by every gun: blued steel, a glove and a sleeve, the lens.
void CommonColours(GunModel& m) {
  // Wood is left out here because each of the five guns sets its own. Any other entry is a default
  // that a gun may replace, as the auto shotgun does with Polymer and Accent.
  Colour(m, GunSurface::Steel, {0.13f, 0.145f, 0.17f, 1.0f});
  Colour(m, GunSurface::Glove, {0.2f, 0.17f, 0.13f, 1.0f});
  Colour(m, GunSurface::Sleeve, {0.27f, 0.3f, 0.2f, 1.0f});
  Colour(m, GunSurface::Lens, {0.4f, 0.7f, 0.95f, 0.7f});
  Colour(m, GunSurface::Polymer, {0.07f, 0.075f, 0.08f, 1.0f});
  Colour(m, GunSurface::Accent, {0.05f, 0.05f, 0.05f, 1.0f});
}

// The hunting rifle: a walnut stock with a raised cheek piece, a slim barrel,
// a classic scope.
void BoltRifle(GunModel& m, Parts& p) {
  // The rifles leave action, travel and hold at GunModel's defaults; only the two shotguns set
  // them.
  Colour(m, GunSurface::Wood, {0.43f, 0.24f, 0.11f, 1.0f});
  Colour(m, GunSurface::Accent, {0.08f, 0.07f, 0.06f, 1.0f});
  // A round action on a flat-bottomed body.
  p.Tube("Receiver", GunPartKind::Receiver, GunSurface::Steel, {0.0f, 0.01f, 0.0f}, kAlongZ, 0.018f, 0.24f);
  // Overlaps the round receiver on purpose: this box spans y from -0.017 to 0.009 and the tube
  // from -0.008 to 0.028, so no gap shows between them.
  p.Box("ReceiverBody", GunPartKind::Receiver, GunSurface::Steel, {0.0f, -0.004f, 0.0f}, {0.034f, 0.026f, 0.24f});
  // The breech value equals half the receiver's length, so the barrel starts exactly at its front
  // face. A change to the receiver's length has to be carried over here.
  m.muzzle = p.Barrel(0.008f, 0.12f, 0.0105f, 0.6f);
  p.Tube("Crown", GunPartKind::Barrel, GunSurface::Steel, m.muzzle - glm::vec3(0.0f, 0.0f, 0.01f), kAlongZ, 0.012f, 0.02f);
  p.Box("ForeStock", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.018f, 0.27f}, {0.044f, 0.04f, 0.32f}, -1.0f);
  p.Box("ForeTip", GunPartKind::Stock, GunSurface::Accent, {0.0f, -0.016f, 0.435f}, {0.042f, 0.036f, 0.014f});
  p.Box("StockBody", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.026f, 0.0f}, {0.048f, 0.05f, 0.26f});
  p.Box("Wrist", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.05f, -0.17f}, {0.04f, 0.066f, 0.12f}, 22.0f);
  p.Box("Butt", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.06f, -0.37f}, {0.044f, 0.12f, 0.3f}, 6.0f);
  p.Box("CheekPiece", GunPartKind::Stock, GunSurface::Wood, {-0.006f, -0.004f, -0.34f}, {0.036f, 0.034f, 0.2f}, 3.0f);
  p.Box("ButtPad", GunPartKind::Stock, GunSurface::Accent, {0.0f, -0.072f, -0.526f}, {0.046f, 0.13f, 0.016f}, 6.0f);
  p.Box("TriggerGuard", GunPartKind::Fitting, GunSurface::Steel, {0.0f, -0.062f, -0.06f}, {0.012f, 0.008f, 0.08f});
  p.Box("Trigger", GunPartKind::Fitting, GunSurface::Steel, {0.0f, -0.046f, -0.05f}, {0.006f, 0.026f, 0.006f}, -15.0f);
  p.Box("Floorplate", GunPartKind::Fitting, GunSurface::Steel, {0.0f, -0.052f, 0.03f}, {0.036f, 0.006f, 0.09f});
  p.Scope(0.07f, 0.0f, 0.0155f, 0.26f, 0.024f);
  p.Bolt({0.017f, 0.018f, 0.0f}, -0.085f, 0.06f, 0.011f);
  p.RightHand({0.0f, -0.072f, -0.165f}, 22.0f);
  // The last width repeats the fore-stock's 0.044, which keeps the fingers and thumb just outside
  // its sides.
  p.LeftHand({0.0f, -0.03f, 0.3f}, 0.044f, GunGroup::Frame);
}

// The marksman rifle: a tan polymer stock with a thumb-hole grip, a longer
// fluted barrel with a brake, a detachable box magazine, a longer scope.
void MarksmanRifle(GunModel& m, Parts& p) {
  // Wood is simply the slot for a gun's furniture; since colours belong to the model, this gun can
  // make it tan without touching the others.
  Colour(m, GunSurface::Wood, {0.6f, 0.5f, 0.34f, 1.0f});  // tan polymer furniture
  Colour(m, GunSurface::Steel, {0.16f, 0.165f, 0.17f, 1.0f});
  p.Tube("Receiver", GunPartKind::Receiver, GunSurface::Steel, {0.0f, 0.01f, 0.0f}, kAlongZ, 0.019f, 0.26f);
  p.Box("ReceiverRail", GunPartKind::Receiver, GunSurface::Steel, {0.0f, 0.03f, 0.0f}, {0.022f, 0.008f, 0.26f});
  p.Box("ReceiverBody", GunPartKind::Receiver, GunSurface::Steel, {0.0f, -0.006f, 0.0f}, {0.036f, 0.026f, 0.26f});
  m.muzzle = p.Barrel(0.008f, 0.13f, 0.0115f, 0.64f);
  for (int i = 0; i < 3; ++i) {
    // The flutes are thin dark strips laid on the barrel, not cuts in it. The barrel's top is at y
    // = 0.0195 and a strip reaches 0.0202, enough to stay visible. They are 0.08 long at steps of
    // 0.1, which leaves gaps of 0.02.
    p.Box("Flute", GunPartKind::Barrel, GunSurface::Polymer, {0.0f, 0.008f + 0.0112f, 0.3f + 0.1f * static_cast<float>(i)},
          {0.004f, 0.002f, 0.08f});
  }
  // Centred half its own length behind the muzzle, so its front face ends level with the barrel at
  // z = 0.77 and the muzzle point needs no correction.
  p.Box("MuzzleBrake", GunPartKind::Barrel, GunSurface::Steel, m.muzzle - glm::vec3(0.0f, 0.0f, 0.025f), {0.03f, 0.03f, 0.05f});
  p.Box("ForeStock", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.02f, 0.29f}, {0.05f, 0.048f, 0.34f});
  p.Box("StockBody", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.028f, 0.0f}, {0.05f, 0.054f, 0.27f});
  p.Box("Grip", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.075f, -0.14f}, {0.038f, 0.1f, 0.05f}, 18.0f);
  p.Box("ThumbHoleBridge", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.012f, -0.2f}, {0.04f, 0.03f, 0.12f});
  p.Box("Butt", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.062f, -0.37f}, {0.046f, 0.13f, 0.27f}, 3.0f);
  p.Box("CheekRest", GunPartKind::Stock, GunSurface::Polymer, {0.0f, 0.012f, -0.36f}, {0.038f, 0.02f, 0.17f});
  p.Box("ButtPad", GunPartKind::Stock, GunSurface::Polymer, {0.0f, -0.066f, -0.512f}, {0.048f, 0.14f, 0.018f}, 3.0f);
  p.Box("Magazine", GunPartKind::Magazine, GunSurface::Polymer, {0.0f, -0.08f, 0.03f}, {0.028f, 0.07f, 0.07f}, -8.0f);
  p.Box("TriggerGuard", GunPartKind::Fitting, GunSurface::Polymer, {0.0f, -0.066f, -0.075f}, {0.012f, 0.008f, 0.07f});
  p.Box("Trigger", GunPartKind::Fitting, GunSurface::Steel, {0.0f, -0.05f, -0.068f}, {0.006f, 0.024f, 0.006f}, -15.0f);
  p.Scope(0.072f, 0.0f, 0.016f, 0.31f, 0.027f);
  p.Bolt({0.019f, 0.018f, 0.0f}, -0.095f, 0.065f, 0.012f);
  p.RightHand({0.0f, -0.08f, -0.14f}, 18.0f);
  p.LeftHand({0.0f, -0.036f, 0.33f}, 0.05f, GunGroup::Frame);
}

// The heavy rifle: a black chassis, a thick barrel with a slotted brake, a
// big scope with a wide bell, a folded bipod.
void HeavyRifle(GunModel& m, Parts& p) {
  Colour(m, GunSurface::Wood, {0.2f, 0.22f, 0.17f, 1.0f});  // olive chassis
  Colour(m, GunSurface::Steel, {0.1f, 0.105f, 0.11f, 1.0f});
  p.Box("Receiver", GunPartKind::Receiver, GunSurface::Steel, {0.0f, 0.006f, 0.0f}, {0.046f, 0.054f, 0.3f});
  m.muzzle = p.Barrel(0.008f, 0.15f, 0.017f, 0.68f);
  // Unlike the marksman rifle's brake, this one reaches past the barrel: the muzzle is at z = 0.83
  // and the brake spans 0.825 to 0.895.
  p.Box("MuzzleBrake", GunPartKind::Barrel, GunSurface::Steel, m.muzzle + glm::vec3(0.0f, 0.0f, 0.03f), {0.05f, 0.04f, 0.07f});
  for (int i = 0; i < 3; ++i) {
    // The ports are 0.002 wider than the brake, so they show as dark slots 0.001 proud on either
    // side, while their smaller height hides them from above and below.
    p.Box("BrakePort", GunPartKind::Barrel, GunSurface::Accent, m.muzzle + glm::vec3(0.0f, 0.0f, 0.01f + 0.02f * i),
          {0.052f, 0.03f, 0.008f});
  }
  // Moves the muzzle to the brake's front face, 0.83 + 0.065 = 0.895. It must come after the brake
  // and its ports, which are placed from the barrel's own end.
  m.muzzle.z += 0.065f;
  p.Box("Handguard", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.004f, 0.32f}, {0.06f, 0.064f, 0.36f});
  p.Box("Chassis", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.03f, 0.0f}, {0.056f, 0.06f, 0.3f});
  p.Box("Grip", GunPartKind::Stock, GunSurface::Polymer, {0.0f, -0.085f, -0.13f}, {0.036f, 0.1f, 0.048f}, 16.0f);
  p.Box("StockTube", GunPartKind::Stock, GunSurface::Steel, {0.0f, -0.01f, -0.27f}, {0.03f, 0.03f, 0.18f});
  p.Box("Butt", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.05f, -0.42f}, {0.044f, 0.14f, 0.16f});
  p.Box("Monopod", GunPartKind::Fitting, GunSurface::Steel, {0.0f, -0.135f, -0.43f}, {0.012f, 0.05f, 0.012f});
  p.Box("CheekRest", GunPartKind::Stock, GunSurface::Polymer, {0.0f, 0.03f, -0.41f}, {0.04f, 0.026f, 0.14f});
  p.Box("Magazine", GunPartKind::Magazine, GunSurface::Polymer, {0.0f, -0.095f, 0.04f}, {0.034f, 0.1f, 0.09f}, -6.0f);
  p.Box("TriggerGuard", GunPartKind::Fitting, GunSurface::Steel, {0.0f, -0.07f, -0.07f}, {0.014f, 0.009f, 0.07f});
  p.Box("BipodLeft", GunPartKind::Fitting, GunSurface::Steel, {-0.024f, -0.05f, 0.6f}, {0.01f, 0.012f, 0.2f}, 4.0f);
  p.Box("BipodRight", GunPartKind::Fitting, GunSurface::Steel, {0.024f, -0.05f, 0.6f}, {0.01f, 0.012f, 0.2f}, 4.0f);
  p.Box("BipodFoot", GunPartKind::Fitting, GunSurface::Polymer, {0.0f, -0.05f, 0.71f}, {0.07f, 0.014f, 0.02f});
  p.Scope(0.085f, 0.01f, 0.02f, 0.34f, 0.034f);
  p.Bolt({0.024f, 0.02f, 0.0f}, -0.11f, 0.075f, 0.014f);
  p.RightHand({0.0f, -0.09f, -0.13f}, 16.0f);
  p.LeftHand({0.0f, -0.04f, 0.32f}, 0.06f, GunGroup::Frame);
}

// The pump shotgun: walnut stock and ribbed fore-end, a long barrel over a
// magazine tube, a brass bead at the muzzle.
void PumpShotgun(GunModel& m, Parts& p) {
  Colour(m, GunSurface::Wood, {0.5f, 0.29f, 0.13f, 1.0f});
  Colour(m, GunSurface::Accent, {0.8f, 0.62f, 0.25f, 1.0f});  // brass bead
  m.action = GunAction::Pump;
  // Chosen to fit the geometry below: the fore-end's rear is at z = 0.185 and the receiver's front
  // at 0.1, so a full stroke of 0.085 just closes the gap. Lengthening either part means checking
  // this value again.
  m.actionTravel = 0.085f;
  m.hold = {0.17f, -0.2f, 0.72f};
  // The receiver's flat sides under a rounded top, with the loading port beneath.
  p.Box("Receiver", GunPartKind::Receiver, GunSurface::Steel, {0.0f, -0.008f, 0.0f}, {0.044f, 0.05f, 0.2f});
  p.Tube("ReceiverTop", GunPartKind::Receiver, GunSurface::Steel, {0.0f, 0.016f, 0.0f}, kAlongZ, 0.022f, 0.2f);
  p.Box("LoadingPort", GunPartKind::Fitting, GunSurface::Polymer, {0.0f, -0.033f, 0.03f}, {0.026f, 0.002f, 0.08f});
  m.muzzle = p.Barrel(0.014f, 0.1f, 0.0125f, 0.52f);
  p.Box("Rib", GunPartKind::Barrel, GunSurface::Steel, {0.0f, 0.028f, 0.36f}, {0.008f, 0.004f, 0.5f});
  // The bead's centre is at y = 0.032 with a radius of 0.0035, so it sits slightly sunk into the
  // rib, whose top is at 0.03.
  p.Ball("Bead", GunPartKind::Fitting, GunSurface::Accent, m.muzzle + glm::vec3(0.0f, 0.018f, -0.008f), 0.0035f);
  p.Tube("MagazineTube", GunPartKind::Magazine, GunSurface::Steel, {0.0f, -0.017f, 0.3f}, kAlongZ, 0.011f, 0.4f);
  p.Tube("TubeCap", GunPartKind::Magazine, GunSurface::Steel, {0.0f, -0.017f, 0.505f}, kAlongZ, 0.012f, 0.014f);
  // The parts that slide on this gun all carry GunGroup::Pump: fore-end, ribs, action bar and left
  // hand. One left in the default Frame group would end up in a mesh that stays behind during the
  // stroke.
  p.Tube("ForeEnd", GunPartKind::Pump, GunSurface::Wood, {0.0f, -0.017f, 0.27f}, kAlongZ, 0.024f, 0.17f, GunGroup::Pump);
  for (int i = 0; i < 5; ++i) {
    p.Tube("ForeEndRib", GunPartKind::Pump, GunSurface::Wood, {0.0f, -0.017f, 0.21f + 0.03f * static_cast<float>(i)}, kAlongZ,
           0.0255f, 0.008f, GunGroup::Pump);
  }
  // Lies against the right side of the receiver, from z = 0.06 to 0.22, so it joins the fore-end
  // and still overlaps the receiver when forward.
  p.Box("ActionBar", GunPartKind::Pump, GunSurface::Steel, {0.024f, -0.012f, 0.14f}, {0.004f, 0.008f, 0.16f}, 0.0f,
        GunGroup::Pump);
  p.Box("Wrist", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.05f, -0.15f}, {0.042f, 0.07f, 0.13f}, 24.0f);
  p.Box("Butt", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.075f, -0.35f}, {0.046f, 0.13f, 0.28f}, 8.0f);
  p.Box("ButtPad", GunPartKind::Stock, GunSurface::Polymer, {0.0f, -0.09f, -0.497f}, {0.048f, 0.14f, 0.02f}, 8.0f);
  p.Box("TriggerGuard", GunPartKind::Fitting, GunSurface::Steel, {0.0f, -0.05f, -0.045f}, {0.012f, 0.03f, 0.07f});
  // A plate 0.002 thick centred just outside the receiver's side at x = 0.022, so that 0.0015 of
  // it stands clear of the steel.
  p.Box("EjectionPort", GunPartKind::Fitting, GunSurface::Polymer, {0.0225f, 0.01f, 0.01f}, {0.002f, 0.022f, 0.07f});
  p.RightHand({0.0f, -0.07f, -0.15f}, 24.0f);
  p.LeftHand({0.0f, -0.03f, 0.27f}, 0.048f, GunGroup::Pump);
}

// The auto shotgun: black polymer, a vented heat shield over a short barrel,
// a drum under the receiver, a pistol grip and a red-dot sight.
void AutoShotgun(GunModel& m, Parts& p) {
  Colour(m, GunSurface::Wood, {0.17f, 0.18f, 0.19f, 1.0f});  // dark grey polymer furniture
  Colour(m, GunSurface::Polymer, {0.1f, 0.105f, 0.11f, 1.0f});
  Colour(m, GunSurface::Accent, {0.55f, 0.12f, 0.08f, 1.0f});
  // This gun also uses the pump action, with a shorter stroke, so its fore-end, grooves and left
  // hand go into the Pump group.
  m.action = GunAction::Pump;
  m.actionTravel = 0.06f;
  m.hold = {0.17f, -0.2f, 0.7f};
  p.Box("Receiver", GunPartKind::Receiver, GunSurface::Polymer, {0.0f, -0.008f, 0.0f}, {0.05f, 0.06f, 0.26f});
  p.Tube("ReceiverTop", GunPartKind::Receiver, GunSurface::Polymer, {0.0f, 0.02f, 0.0f}, kAlongZ, 0.025f, 0.26f);
  p.Box("ChargingHandle", GunPartKind::Fitting, GunSurface::Steel, {0.03f, 0.01f, 0.05f}, {0.012f, 0.01f, 0.018f});
  m.muzzle = p.Barrel(0.014f, 0.13f, 0.016f, 0.4f);
  p.Box("HeatShield", GunPartKind::Barrel, GunSurface::Steel, {0.0f, 0.034f, 0.33f}, {0.036f, 0.012f, 0.32f});
  for (int i = 0; i < 6; ++i) {
    // The vents are dark plates whose top, y = 0.0415, lies 0.0015 above the shield's. Level with
    // it, the two surfaces would compete for the same depth.
    p.Box("ShieldVent", GunPartKind::Barrel, GunSurface::Accent, {0.0f, 0.0405f, 0.2f + 0.05f * static_cast<float>(i)},
          {0.026f, 0.002f, 0.018f});
  }
  p.Tube("Choke", GunPartKind::Barrel, GunSurface::Steel, m.muzzle - glm::vec3(0.0f, 0.0f, 0.012f), kAlongZ, 0.019f, 0.024f);
  p.Box("ForeEnd", GunPartKind::Pump, GunSurface::Wood, {0.0f, -0.018f, 0.26f}, {0.054f, 0.05f, 0.18f}, 0.0f, GunGroup::Pump);
  for (int i = 0; i < 4; ++i) {
    p.Box("ForeEndGroove", GunPartKind::Pump, GunSurface::Polymer, {0.0f, -0.018f, 0.2f + 0.04f * static_cast<float>(i)},
          {0.056f, 0.04f, 0.008f}, 0.0f, GunGroup::Pump);
  }
  p.Tube("Drum", GunPartKind::Magazine, GunSurface::Steel, {0.0f, -0.085f, 0.05f}, kAlongX, 0.06f, 0.05f);
  // Longer than the drum by 0.006 along X, so the cap shows 0.003 on both sides.
  p.Tube("DrumCap", GunPartKind::Magazine, GunSurface::Polymer, {0.0f, -0.085f, 0.05f}, kAlongX, 0.03f, 0.056f);
  p.Box("Grip", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.075f, -0.1f}, {0.036f, 0.1f, 0.048f}, 16.0f);
  p.Box("StockArm", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.01f, -0.25f}, {0.036f, 0.04f, 0.18f});
  p.Box("Butt", GunPartKind::Stock, GunSurface::Wood, {0.0f, -0.045f, -0.37f}, {0.044f, 0.13f, 0.09f});
  p.Box("ButtPad", GunPartKind::Stock, GunSurface::Polymer, {0.0f, -0.045f, -0.42f}, {0.046f, 0.136f, 0.018f});
  p.Box("TriggerGuard", GunPartKind::Fitting, GunSurface::Polymer, {0.0f, -0.055f, -0.045f}, {0.012f, 0.03f, 0.07f});
  p.Box("SightBase", GunPartKind::Fitting, GunSurface::Steel, {0.0f, 0.045f, -0.03f}, {0.03f, 0.014f, 0.06f});
  // The hood counts as a Scope part, so Has(GunPartKind::Scope) is true for this shotgun and false
  // for the pump shotgun, which has a bead alone.
  p.Box("SightHood", GunPartKind::Scope, GunSurface::Steel, {0.0f, 0.068f, -0.03f}, {0.034f, 0.034f, 0.05f});
  p.Tube("LensRear", GunPartKind::Lens, GunSurface::Lens, {0.0f, 0.068f, -0.056f}, kAlongZ, 0.013f, 0.003f);
  p.Tube("LensFront", GunPartKind::Lens, GunSurface::Lens, {0.0f, 0.068f, -0.004f}, kAlongZ, 0.013f, 0.003f);
  p.RightHand({0.0f, -0.085f, -0.1f}, 16.0f);
  p.LeftHand({0.0f, -0.034f, 0.26f}, 0.054f, GunGroup::Pump);
}

// Points on a part's surface (its corners or rings), gun space.
void SurfacePoints(const GunPart& part, std::vector<glm::vec3>& out) {
  // The caller hands in the same buffer for one part after another, so the previous part's points
  // must go first.
  out.clear();
  if (part.shape == GunShape::Box) {
    // The same turn about X that BuildGunMeshes gives a box, so outline and mesh agree. The two
    // have to change together.
    const glm::mat3 turn(glm::rotate(glm::mat4(1.0f), glm::radians(part.pitch), kAlongX));
    // The three low bits of i choose the side on X, Y and Z: i = 5 gives right, bottom, front. The
    // corner is scaled before it is turned, since the size is measured along the box's own axes.
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      out.push_back(part.centre + turn * (corner * part.size));
    }
    return;
  }
  // A cross product with a nearly parallel vector is close to zero and cannot be normalised. A
  // part along Y, such as the scope's turret, is therefore crossed with X instead.
  glm::vec3 side = std::abs(part.axis.y) < 0.9f ? glm::cross(part.axis, kAlongY) : glm::cross(part.axis, kAlongX);
  side = glm::normalize(side);
  // Already of length one, because the axis and side are unit vectors at right angles; together
  // they span the circle around the part.
  const glm::vec3 other = glm::cross(part.axis, side);
  constexpr int kRing = 16;
  for (int i = 0; i < kRing; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / kRing;
    const glm::vec3 round = (side * std::cos(a) + other * std::sin(a)) * part.radius;
    // A ball gets only its circle in the YZ plane, which is its full silhouette when seen along X.
    // These points are not enough for a view from another side.
    if (part.shape == GunShape::Ball) {
      out.push_back(part.centre + glm::vec3(0.0f, std::cos(a), std::sin(a)) * part.radius);
    } else {
      out.push_back(part.centre + part.axis * (part.length * 0.5f) + round);
      out.push_back(part.centre - part.axis * (part.length * 0.5f) + round);
    }
  }
}

// Positive when the path from o through a to b turns left, negative when it turns right and zero
// on a straight line. For (0,0), (1,0), (0,1) it gives 1.
float Cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull of `points`, counter-clockwise.
std::vector<glm::vec2> Hull(std::vector<glm::vec2> points) {
  // The sweep below depends on this order: by x, then by y. The points are taken by value, so the
  // caller's list is not reordered.
  std::sort(points.begin(), points.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (points.size() < 3) return points;
  // Room for both sweeps, which between them store fewer than twice the number of points at once.
  std::vector<glm::vec2> hull(points.size() * 2);
  std::size_t k = 0;
  // The lower edge, from left to right: a point that makes the path turn right or run straight is
  // dropped, which also removes repeats. For the unit square this leaves (0,0), (1,0), (1,1).
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
    hull[k++] = points[i];
  }
  // The upper edge, back from right to left. The bound t keeps this sweep from removing points of
  // the finished lower edge; for the square it adds (0,1) and then (0,0) again.
  for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0f) --k;
    hull[k++] = points[i - 1];
  }
  // The second sweep ends on the starting point, so the last entry is a repeat and is cut off. The
  // square keeps four corners.
  hull.resize(k - 1);
  return hull;
}

// Eases from 0 to 1 between the edges, with no slope at either end, and holds outside them. A
// quarter of the way gives about 0.16, halfway 0.5. The edges must differ, as their distance is
// the divisor.
float Smooth(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

bool GunModel::Has(GunPartKind kind) const {
  return std::any_of(parts.begin(), parts.end(), [kind](const GunPart& p) { return p.kind == kind; });
}

GunModel DescribeGun(const std::string& name, int category, int look) {
  GunModel m;
  m.name = name;
  // Any category but 0 counts as a shotgun. The look is clamped by this corrected value, so
  // category 7 with look 5 becomes 1 and 1, the auto shotgun. After that exactly one recipe below
  // matches, and the model is never left without parts.
  m.category = category == 0 ? 0 : 1;
  m.look = std::clamp(look, 0, m.category == 0 ? 2 : 1);
  CommonColours(m);
  Parts parts(m);
  if (m.category == 0) {
    if (m.look == 0) BoltRifle(m, parts);
    if (m.look == 1) MarksmanRifle(m, parts);
    if (m.look == 2) HeavyRifle(m, parts);
  } else {
    if (m.look == 0) PumpShotgun(m, parts);
    if (m.look == 1) AutoShotgun(m, parts);
  }
  return m;
}

// Makes one mesh for each pairing of group and surface that has parts, so a group can move on its
// own and a surface can take its own colour. A gun without a bolt or pump simply yields no mesh
// for that group.
std::vector<GunMesh> BuildGunMeshes(const GunModel& model) {
  std::vector<GunMesh> out;
  for (std::size_t g = 0; g < kGunGroupCount; ++g) {
    for (std::size_t s = 0; s < kGunSurfaceCount; ++s) {
      const auto group = static_cast<GunGroup>(g);
      const auto surface = static_cast<GunSurface>(s);
      auto mesh = NewMesh((model.name + " part").c_str());
      MeshBuilder b(*mesh);
      b.BeginSubMesh();
      bool any = false;
      for (const GunPart& part : model.parts) {
        if (part.group != group || part.surface != surface) continue;
        any = true;
        // The bolt turns about its pivot, so its parts are placed from it.
        const glm::vec3 at = part.centre - (group == GunGroup::Bolt ? model.boltPivot : glm::vec3(0.0f));
        // Bolt parts are now relative to the pivot, the others still in gun space, so whoever
        // places the bolt's mesh must add the pivot back. On the bolt rifle the body's centre
        // (0.017, 0.018, -0.055) becomes (0, 0, -0.055).
        switch (part.shape) {
          case GunShape::Box:
            b.AddBox(at, part.size, 0xFFFFFFFFu, glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(part.pitch), kAlongX)));
            break;
          case GunShape::Cylinder:
            // Thicker tubes show their facets sooner, so they get more sides: the bolt rifle's
            // scope bell at 0.024 has 20, its bolt handle at 0.0045 has 12.
            b.AddCylinder(at, part.axis, part.radius, part.length, part.radius > 0.015f ? 20 : 12);
            break;
          case GunShape::Ball: {
            std::vector<glm::vec2> profile;
            constexpr int kRings = 6;
            // Walks a half circle from the bottom pole (0, -r) through (r, 0) to the top pole (0,
            // r). The loop includes kRings so that both poles are present and the ball closes.
            for (int i = 0; i <= kRings; ++i) {
              const float a = kPi * static_cast<float>(i) / kRings;
              profile.emplace_back(part.radius * std::sin(a), -part.radius * std::cos(a));
            }
            b.AddLathe(profile, 10, 0xFFFFFFFFu, at);
            break;
          }
        }
      }
      // No part matched this pair, so the mesh begun above is dropped unfinished and the result
      // holds no empty entries.
      if (!any) continue;
      b.Finish();
      out.push_back({group, surface, std::move(mesh)});
    }
  }
  return out;
}

std::shared_ptr<Mesh> MakeMuzzleFlashMesh() {
  auto mesh = NewMesh("Muzzle flash");
  MeshBuilder b(*mesh);
  b.BeginSubMesh();
  // The two colours carry the fade: the core is opaque and the tip has alpha 0, so a spike or
  // blade thins out towards its end when drawn with blending.
  const std::uint32_t core = PackColor({1.0f, 0.97f, 0.8f, 1.0f});
  const std::uint32_t tip = PackColor({1.0f, 0.55f, 0.12f, 0.0f});
  // A star seen from behind the gun: spikes out from the muzzle, long and short in turn.
  constexpr int kSpikes = 8;
  const std::uint32_t centre = b.AddVertex({0.0f, 0.0f, 0.01f}, {0.0f, 0.0f, -1.0f}, {0.5f, 0.5f}, core);
  for (int i = 0; i < kSpikes; ++i) {
    // Spikes stand 45 degrees apart. Each base spans 0.22 radians to either side, about 25 degrees
    // in all, which leaves gaps between neighbours and gives the star its shape.
    const float a = 2.0f * kPi * static_cast<float>(i) / kSpikes;
    const float reach = (i % 2 == 0) ? 0.11f : 0.06f;
    const float half = 0.22f;
    const glm::vec3 left(std::cos(a - half) * 0.018f, std::sin(a - half) * 0.018f, 0.012f);
    const glm::vec3 right(std::cos(a + half) * 0.018f, std::sin(a + half) * 0.018f, 0.012f);
    const glm::vec3 end(std::cos(a) * reach, std::sin(a) * reach, 0.03f);
    const std::uint32_t l = b.AddVertex(left, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f}, core);
    const std::uint32_t r = b.AddVertex(right, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f}, core);
    const std::uint32_t e = b.AddVertex(end, {0.0f, 0.0f, -1.0f}, {0.5f, 1.0f}, tip);
    // One triangle fills the wedge from the centre to the base, the other runs from the base to
    // the tip. Both are wound the same way, so they face the same side.
    b.AddTriangle(centre, l, r);
    b.AddTriangle(l, e, r);
  }
  // The flame along the shot: crossed blades, bright at the muzzle, fading at the end.
  for (int i = 0; i < 3; ++i) {
    // Three blades at 0, 60 and 120 degrees are enough, since each extends to both sides of the
    // axis and one at 180 would lie on the first. A blade is widest at z = 0.06 and fades from
    // there to its point at 0.2.
    const float a = kPi * static_cast<float>(i) / 3.0f;
    const glm::vec3 side(std::cos(a) * 0.03f, std::sin(a) * 0.03f, 0.0f);
    const std::uint32_t base = b.AddVertex({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.5f, 0.0f}, core);
    const std::uint32_t s0 = b.AddVertex(side + glm::vec3(0.0f, 0.0f, 0.06f), {0.0f, 0.0f, -1.0f}, {0.0f, 0.5f}, core);
    const std::uint32_t s1 = b.AddVertex(-side + glm::vec3(0.0f, 0.0f, 0.06f), {0.0f, 0.0f, -1.0f}, {1.0f, 0.5f}, core);
    const std::uint32_t end = b.AddVertex({0.0f, 0.0f, 0.2f}, {0.0f, 0.0f, -1.0f}, {0.5f, 1.0f}, tip);
    b.AddTriangle(base, s0, s1);
    b.AddTriangle(s0, end, s1);
  }
  b.Finish();
  return mesh;
}

ActionPose ActionPoseAt(GunAction action, float seconds, float start, float length) {
  ActionPose pose;
  // Without a duration there is no stroke to show, and the division below would fail.
  if (length <= 0.0f) return pose;
  const float u = (seconds - start) / length;
  // Outside the cycle the gun rests in the default pose. With start 0.3 and length 0.5, a time of
  // 0.55 gives u = 0.5, the middle of the stroke.
  if (u <= 0.0f || u >= 1.0f) return pose;
  // Each value is a rising curve times a falling one. This works because the fall starts only once
  // the rise is complete, so one factor is 1 while the other moves.
  if (action == GunAction::Bolt) {
    // Up, back, forward, down: a fifth, three tenths, three tenths, a fifth of the cycle.
    pose.lift = Smooth(0.0f, 0.2f, u) * (1.0f - Smooth(0.8f, 1.0f, u));
    // Travel begins at 0.2, when the lift is complete, and is back at 0 by 0.8, when the lift
    // starts to fall. The bolt thus never slides while it turns: u = 0.1 gives lift 0.5 and travel
    // 0, u = 0.65 gives lift 1 and travel 0.5.
    pose.travel = Smooth(0.2f, 0.5f, u) * (1.0f - Smooth(0.5f, 0.8f, u));
    return pose;
  }
  // Back, a moment at the end of the stroke, forward again.
  pose.travel = Smooth(0.0f, 0.45f, u) * (1.0f - Smooth(0.55f, 1.0f, u));
  // The pump is fully back from u = 0.45 to 0.55, and its lift keeps the default because nothing
  // turns.
  return pose;
}

std::vector<GunOutline> SideOutlines(const GunModel& model) {
  // Pointers into the model's own list, valid for this call because the model is not changed.
  // Sorting them leaves the parts in place, and parts at the same x keep the order in which the
  // recipe listed them.
  std::vector<const GunPart*> order;
  for (const GunPart& part : model.parts) {
    if (part.kind != GunPartKind::Hand) order.push_back(&part);
  }
  // Seen from the right: the far side first.
  std::stable_sort(order.begin(), order.end(), [](const GunPart* a, const GunPart* b) { return a->centre.x < b->centre.x - 1e-4f; });
  std::vector<GunOutline> out;
  std::vector<glm::vec3> points;
  // Outlines come out in drawing order: a later one is meant to cover those before it.
  for (const GunPart* part : order) {
    SurfacePoints(*part, points);
    std::vector<glm::vec2> flat;
    flat.reserve(points.size());
    // Drops X, so the first coordinate grows towards the muzzle and the second upwards. Boxes,
    // cylinders and balls are convex, so the hull of their projected points is the silhouette,
    // with round parts approximated by 16 points to a ring.
    for (const glm::vec3& p : points) flat.emplace_back(p.z, p.y);
    out.push_back({Hull(std::move(flat)), part->surface, part->kind});
  }
  return out;
}

}  // namespace marksman
