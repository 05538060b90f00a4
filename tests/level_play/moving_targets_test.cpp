// Levels with a shuttling cart stay winnable while the cart moves: at every
// moment of both legs each bottle still on the cart is the first thing a ray
// from the player's eye meets.
#include <gtest/gtest.h>

#include "game_scene_world.h"
#include "level_play/bullet_detecte.h"
#include "level_play/level_catalog.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/physics/physics_world.h"
#include "props/cart_mover.h"
#include "scenes/level_builder.h"

namespace marksman {
namespace {

using namespace platform;

std::vector<int> CartLevels() {
  std::vector<int> out;
  const auto& levels = LevelCatalog::Current().levels;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (const PropDef& p : levels[i].props) {
      if (p.kind == PropDef::Kind::Cart) {
        out.push_back(static_cast<int>(i));
        break;
      }
    }
  }
  return out;
}

TEST(MovingTargetsTest, CartBottlesStayInPlainSightThroughBothLegs) {
  testing::GameWorld w({.level = 0});
  w.Frames(1);
  std::vector<int> carts = CartLevels();
  ASSERT_GE(carts.size(), 10u) << "a good share of the levels should have a cart";
  ASSERT_GE(carts.front(), 7);
  // The first, a middle and the last cart level: near and far, both weapons.
  for (int index : {carts.front(), carts[carts.size() / 2], carts.back()}) {
    Manger& director = w.director();
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, index));
    GameObject& group = *director.L_Props[static_cast<std::size_t>(index)];
    group.SetActive(true);
    w.Frames(1);
    CartMover* mover = group.GetComponentInChildren<CartMover>();
    ASSERT_NE(mover, nullptr) << "level " << index + 1;
    glm::vec3 eye = director.P_Position[static_cast<std::size_t>(index)]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f);
    std::vector<BulletDetecte*> riders = mover->gameObject().GetComponentsInChildren<BulletDetecte>();
    ASSERT_EQ(riders.size(), 3u) << "level " << index + 1;
    glm::vec3 start = mover->transform().Position();
    float farthest = 0.0f;
    // Two full round trips at the slowest speed are under 2 * 6 / 0.5 s; sample every 0.4 s.
    const float roundTrip = 6.0f / mover->speed;
    int samples = static_cast<int>(roundTrip / 0.4f) + 2;
    for (int s = 0; s < samples; ++s) {
      w.Run(0.4);
      farthest = std::max(farthest, glm::distance(start, mover->transform().Position()));
      for (BulletDetecte* target : riders) {
        Collider* collider = target->GetComponent<Collider>();
        ASSERT_NE(collider, nullptr);
        glm::vec3 aim = target->transform().TransformPoint(collider->center());
        auto hit = Physics::Raycast(eye, aim - eye, 2000.0f, kShotMask);
        ASSERT_TRUE(hit) << "level " << index + 1 << " at " << 0.4f * static_cast<float>(s + 1) << " s";
        EXPECT_TRUE(hit->collider == collider)
            << "level " << index + 1 << " at " << 0.4f * static_cast<float>(s + 1) << " s: a cart bottle is hidden behind "
            << hit->collider->gameObject().name();
        // The collider rides with the bottle: the ray meets it where the bottle
        // is now (a far bottle is built larger, its surface farther from its middle).
        EXPECT_LT(glm::distance(hit->point, aim), 0.2f * target->transform().LossyScale().x) << "level " << index + 1;
      }
    }
    // The cart really crossed its track, and came back near its start.
    const PropDef* cart = nullptr;
    for (const PropDef& p : LevelCatalog::Current().levels[static_cast<std::size_t>(index)].props) {
      if (p.kind == PropDef::Kind::Cart) cart = &p;
    }
    ASSERT_NE(cart, nullptr);
    EXPECT_GT(farthest, 0.8f * glm::distance(cart->position, cart->endPosition)) << "level " << index + 1;
    group.SetActive(false);
  }
}

// A turning board's two bottles line up with the eye twice a turn; the rest
// of the turn each is in the open, so it can be hit by waiting a moment.
TEST(MovingTargetsTest, TurningBoardBottlesAreInTheOpenMostOfEachTurn) {
  testing::GameWorld w({.level = 0});
  w.Frames(1);
  const auto& levels = LevelCatalog::Current().levels;
  int index = -1;
  float speed = 0.0f;
  for (std::size_t i = 0; i < levels.size() && index < 0; ++i) {
    for (const PropDef& p : levels[i].props) {
      if (p.kind == PropDef::Kind::TurningBoard) {
        index = static_cast<int>(i);
        speed = p.speed;
      }
    }
  }
  ASSERT_GE(index, 7);
  ASSERT_GT(speed, 0.0f);
  Manger& director = w.director();
  ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, index));
  GameObject& group = *director.L_Props[static_cast<std::size_t>(index)];
  group.SetActive(true);
  w.Frames(1);
  Transform* boardTransform = group.transform().Find("BoardPost/TurningBoard");
  ASSERT_NE(boardTransform, nullptr);
  GameObject* board = &boardTransform->gameObject();
  std::vector<BulletDetecte*> riders = board->GetComponentsInChildren<BulletDetecte>();
  ASSERT_EQ(riders.size(), 2u);
  glm::vec3 eye = director.P_Position[static_cast<std::size_t>(index)]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f);
  glm::quat start = board->transform().Rotation();
  const int samples = 40;
  std::vector<int> open(riders.size(), 0);
  float turned = 0.0f;
  for (int s = 0; s < samples; ++s) {
    w.Run(360.0 / speed / samples);
    turned = std::max(turned, glm::degrees(glm::angle(board->transform().Rotation() * glm::inverse(start))));
    for (std::size_t k = 0; k < riders.size(); ++k) {
      Collider* collider = riders[k]->GetComponent<Collider>();
      glm::vec3 aim = riders[k]->transform().TransformPoint(collider->center());
      auto hit = Physics::Raycast(eye, aim - eye, 2000.0f, kShotMask);
      if (hit && hit->collider == collider) ++open[k];
    }
  }
  EXPECT_GT(turned, 90.0f) << "the board should turn";
  for (std::size_t k = 0; k < riders.size(); ++k) EXPECT_GE(open[k], samples * 3 / 4) << "bottle " << k;
}

// The catalog counts what the carts carry: each cart level's goal is in reach.
TEST(MovingTargetsTest, CartLevelsCountTheirCarriedBottles) {
  testing::GameWorld w({.level = 0});
  for (int index : CartLevels()) {
    const LevelDef& level = LevelCatalog::Current().levels[static_cast<std::size_t>(index)];
    int carried = 0;
    for (const PropDef& p : level.props) {
      if (p.kind == PropDef::Kind::Cart) {
        for (const PropDef& t : p.targets) carried += t.points;
      }
    }
    EXPECT_GT(carried, 0);
    EXPECT_GE(BestReachableScore(level, level.record.L_Try_No), level.record.L_Score) << "level " << index + 1;
  }
}

}  // namespace
}  // namespace marksman
