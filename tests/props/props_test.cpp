// Moving, spinning and hopping props, the utility cameras and the screenshot writer.
#include <gtest/gtest.h>

#include "props/cam_move.h"
#include "props/camera_behaviour.h"
#include "props/cart_mover.h"
#include "props/look_at.h"
#include "props/position_setting.h"
#include "props/rotate.h"
#include "props/rotatr.h"
#include "props/rotor.h"
#include "props/screen.h"
#include "support/engine_fixture.h"

namespace marksman {
namespace {

using namespace platform;

// Steps the prop and camera components frame by frame and compares their transforms with values
// worked out from their speeds, at 1/60 s a frame unless a test passes its own step. Most tests
// set a component's fields after adding it and before the first frame. The cart tests share a
// builder that already runs one frame, so their frame counts allow for it. Positions and
// directions are compared per axis within a small tolerance, since they build up rounding over
// many steps.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Builds a cart that shuttles between two points 6 units apart on X, and keeps a pointer to it for
// the tests to read and destroy.
class CartTest : public testing::EngineTest {
 protected:
  // Returns with the first frame of the first leg already run, so a caller needs one frame fewer
  // to reach the leg's end.
  CartMover& MakeCart(float speed, int tyres) {
    GameObject& p1 = engine.CreateObject("P1");
    GameObject& p2 = engine.CreateObject("P2");
    p1.transform().SetPosition({0, 0, 0});
    p2.transform().SetPosition({6, 0, 0});
    cart = &engine.CreateObject("cart");
    CartMover* mover;
    {
      // The scope closes before the first frame, by which time the points, speed and tyres are all
      // set.
      Engine::BuildScope build(engine);
      mover = &cart->AddComponent<CartMover>();
      mover->P1 = p1;
      mover->P2 = p2;
      mover->speed = speed;
      mover->Tirespeed = 3.0f;
      for (int i = 0; i < tyres; ++i) {
        // The tyres are the cart's children in the same order as in the list, so Child(i) is tyre
        // i.
        GameObject& t = engine.CreateObject("tyre", &cart->transform());
        mover->tires.push_back(t);
      }
    }
    engine.Frame();  // starts the shuttle, with its first step
    return *mover;
  }
  GameObject* cart = nullptr;
};

TEST_F(CartTest, LegsLastThreeSecondsOverSpeed) {
  struct Case {
    float speed;
    int framesPerLeg;
  };
  // A leg takes 3 / speed seconds: 3 s x 60 = 180 frames at speed 1, and 90 at speed 2.
  for (Case c : {Case{1.0f, 180}, Case{2.0f, 90}}) {
    CartMover& m = MakeCart(c.speed, 4);
    // With the builder's frame this makes 179 of 180 at speed 1, so the cart must still be short
    // of P2; the next frame has to land on it.
    engine.Frames(c.framesPerLeg - 2);
    EXPECT_LT(cart->transform().Position().x, 6.0f - 1e-3f) << "speed " << c.speed;
    engine.Frame();
    ExpectNear(cart->transform().Position(), m.P2->transform().Position());
    // One full leg later the cart is back at P1, so it turns round without a pause.
    engine.Frames(c.framesPerLeg);
    ExpectNear(cart->transform().Position(), m.P1->transform().Position());
    engine.Destroy(*cart);
    engine.Frame();
  }
}

TEST_F(CartTest, MovingTheEndMidLegChangesOnlyTheNextLeg) {
  CartMover& m = MakeCart(1.0f, 4);
  engine.Frames(60);
  // P2 moves 61 frames into the leg. The 119 frames after that complete the 180, and the cart
  // still arrives at the old place because a leg keeps the end it started with.
  m.P2->transform().SetPosition({0, 0, 9});
  engine.Frames(119);
  ExpectNear(cart->transform().Position(), {6, 0, 0});
  // The way back starts from where the cart is, towards P1; the leg after
  // that goes to P2's new place.
  engine.Frames(180);
  ExpectNear(cart->transform().Position(), {0, 0, 0});
  engine.Frames(180);
  ExpectNear(cart->transform().Position(), {0, 0, 9});
}

TEST_F(CartTest, OnlyTheFirstFourTyresTurnTwoStepsAFrame) {
  // Two tyres check that a list shorter than four is accepted; six check that tyres 4 and 5 are
  // left alone.
  for (int tyres : {2, 6}) {
    MakeCart(1.0f, tyres);
    engine.Frames(9);  // ten frames of the first leg in all
    for (int i = 0; i < tyres; ++i) {
      float turned = AngleBetween(cart->Child(i)->transform().LocalRotation(), glm::quat(1, 0, 0, 0));
      // Ten frames x 2 steps x 3 degrees = 60 degrees; a single step a frame would give 30.
      EXPECT_NEAR(turned, i < 4 ? 60.0f : 0.0f, 0.05f) << tyres << " tyres, tyre " << i;
    }
    engine.Destroy(*cart);
    engine.Frame();
  }
}

TEST_F(CartTest, BottlesCategoryStaysStill) {
  GameObject& o = engine.CreateObject("bottles");
  auto& m = o.AddComponent<CartMover>();
  // P1 and P2 are never set here, and the mover still gets through 30 frames without starting a
  // routine.
  m.PropCatergory = CartMover::PropType::Bottles;
  engine.Frames(30);
  EXPECT_EQ(m.RunningRoutineCount(), 0);
}

class PropsTest : public testing::EngineTest {};

TEST_F(PropsTest, PositionSettingAppliesTheEndPoseOnce) {
  GameObject& o = engine.CreateObject("gate");
  auto& p = o.AddComponent<PositionSetting>();
  p.EndPoint = {1, 2, 3};
  p.EndRotation = QuatFromEuler({0, 90, 0});
  p.Move = true;
  p.Move = true;
  engine.Frame();
  ExpectNear(o.transform().Position(), {1, 2, 3});
  // The component clears Move once the pose is applied. That is why the object, put back at the
  // origin, stays there on the next frame.
  EXPECT_FALSE(p.Move);
  o.transform().SetPosition({0, 0, 0});
  engine.Frame();
  ExpectNear(o.transform().Position(), {0, 0, 0});
}

TEST_F(PropsTest, SpinRates) {
  GameObject& a = engine.CreateObject("sign");
  a.transform().SetEulerAngles({10, 0, 0});
  a.AddComponent<Rotate>();
  GameObject& b = engine.CreateObject("board");
  auto& r = b.AddComponent<Rotatr>();
  r.Rotation_Value = glm::quat(0.0f, 0.0f, 45.0f, 0.0f);  // w, x, y, z: 45 degrees a second about Y
  r.y = true;
  GameObject& c = engine.CreateObject("sails");
  auto& ro = c.AddComponent<rotor>();
  ro.setPower(0.1f);
  ro.counterclockwise = true;
  // 31 frames of 1/60 s: the first one starts them and turns them too.
  engine.Frames(31);
  // 100 degrees a second for 31/60 s is about 51.7 degrees, and the starting tilt of 10 about X
  // must survive the spin.
  EXPECT_NEAR(a.transform().EulerAngles().y, 100.0f * 31 / 60, 0.1f);
  EXPECT_NEAR(a.transform().EulerAngles().x, 10.0f, 0.1f);
  // Physics steps of 0.02 s: 31 frames of 1/60 s hold 25 steps.
  EXPECT_NEAR(b.transform().EulerAngles().y, 45.0f * 25 * 0.02f, 0.1f);
  // The power of 0.1 gives 0.1 x 700 = 70 degrees a second, about 36.2 in all. The turn is
  // negative about Z, and Euler angles read back from 0 to 360, hence about 323.8.
  EXPECT_NEAR(c.transform().EulerAngles().z, 360.0f - 0.1f * 700.0f * 31 / 60, 0.1f);
  EXPECT_FLOAT_EQ(ro.getPower(), 0.1f);
}

TEST_F(PropsTest, LookAtCyclesItsPositionsOnC) {
  GameObject& t = engine.CreateObject("target");
  t.transform().SetPosition({0, 0, 20});
  GameObject& cam = engine.CreateObject("viewpoint");
  auto& l = cam.AddComponent<lookAt>();
  l.target = t;
  l.positions = {{0, 1, 0}, {5, 1, 0}, {-5, 1, 0}};
  engine.Frame();
  std::vector<int> seen{l.index()};
  for (int press = 0; press < 3; ++press) {
    // The key is released for a frame between presses, so each one counts as a new press. Three
    // presses go 1, 2 and back to 0.
    Input().PressKey("C");
    engine.Frame();
    Input().ReleaseKey("C");
    engine.Frame();
    seen.push_back(l.index());
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
  ExpectNear(cam.transform().Position(), {0, 1, 0});
  // From (0, 1, 0) to the target at (0, 0, 20) the direction is (0, -1, 20).
  ExpectNear(cam.transform().Forward(), glm::normalize(glm::vec3(0, -1, 20)));
}

TEST_F(PropsTest, OrbitRadiusBelowZeroSwingsToTheOtherSideAndBelow) {
  GameObject& centre = engine.CreateObject("centre");
  GameObject& cam = engine.CreateObject("orbit");
  auto& o = cam.AddComponent<cameraBehaviour>();
  o.followThis = centre;
  o.radius = 1.0f;
  Input().PressKey("Keypad 8");
  RunFor(1.0);
  // One second of holding the key takes the radius from 1 past zero; it is not stopped at 0.
  EXPECT_LT(o.radius, 0.0f);
  EXPECT_LT(cam.transform().Position().x, 0.0f) << "angle 0 with a negative radius lies on -X";
  EXPECT_LT(cam.transform().Position().y, 0.0f);
  Input().ReleaseKey("Keypad 8");
  Input().PressKey("Keypad 6");
  float before = o.angle;
  RunFor(0.5);
  // 2.5 in half a second is 5 a second, or about 0.083 a frame, so the tolerance allows for one
  // frame more or less.
  EXPECT_NEAR(o.angle - before, 2.5f, 0.1f);
}

TEST_F(PropsTest, FollowCameraSnapsWhenDampingCoversTheFrame) {
  GameObject& t = engine.CreateObject("cart");
  GameObject& cam = engine.CreateObject("follow");
  auto& f = cam.AddComponent<CamMove>();
  f.target = t;
  f.damping = 60.0f;  // 1/60 s x 60 = 1
  f.smoothRotation = false;
  t.transform().SetPosition({10, 0, 0});
  engine.Frame();
  // The camera's place is the target plus (0, 3, -3), and a blend factor of 1 reaches it in a
  // single frame.
  ExpectNear(cam.transform().Position(), {10, 3, -3});
  ExpectNear(cam.transform().Forward(), glm::normalize(glm::vec3(0, -3, 3)));
  f.damping = 6.0f;
  t.transform().SetPosition({20, 0, 0});
  engine.Frame();
  // Now the factor is 6 / 60 = 0.1, so X covers a tenth of the way from 10 to 20 and reaches 11.
  ExpectNear(cam.transform().Position(), {11, 3, -3});
}

TEST_F(PropsTest, ScreenWritesNumberedShotsAtItsIntervalAndStopsAtTimeScaleZero) {
  std::vector<std::string> written;
  // Stands in for the real writer, so the test collects file names and no picture is saved.
  Device().SetScreenshotWriter([&](const std::filesystem::path& file, int supersize) {
    EXPECT_EQ(supersize, 2);
    written.push_back(file.filename().string());
    return true;
  });
  // The frame that writes does not count down, so each interval is one
  // frame longer than `tic`: with fine frames that is four shots a second.
  GameObject& o = engine.CreateObject("capture");
  auto& s = o.AddComponent<screen>();
  s.supersize = 2;
  s.outputFolder = "/tmp/shots";
  for (int i = 0; i < 10000; ++i) engine.Frame(0.001);
  // Ten seconds in steps of 1 ms, with 250 + 1 frames to a shot, give 10000 / 251, about 39.8, so
  // 39 or 40 shots are right.
  ASSERT_GE(written.size(), 39u);
  ASSERT_LE(written.size(), 40u);
  EXPECT_EQ(written.front(), "A_Screenshot0.png");
  EXPECT_EQ(written.back(), "A_Screenshot" + std::to_string(written.size() - 1) + ".png");
  Time::SetScale(0.0f);
  std::size_t before = written.size();
  // At normal scale these 2000 frames would bring about 8 more shots; at scale zero the countdown
  // stands still.
  for (int i = 0; i < 2000; ++i) engine.Frame(0.001);
  EXPECT_EQ(written.size(), before);
}

}  // namespace
}  // namespace marksman
