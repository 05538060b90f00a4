/*
 * Spawns one NPC that is left to stand watch and one that is sent walking, then checks the first
 * one's loops, its player reference and the live count; the walker's state and the log are only
 * printed.
 */
#include "first_person/ai_fixture.h"

namespace marksman::testing {
namespace {

class AiSmokeTest : public NpcFixture {};

TEST_F(AiSmokeTest, SpawnsAndStandsWatch) {
  BuildWorld();
  AI& ai = Npc({0, 0, 10});
  AI* walker = &Npc({3, 0, 10});
  Bake();
  walker->GoToPosition({3, 0, 20}, false);
  Run(1.5f);
  EXPECT_TRUE(ai.IsRoutineRunning("StandWatch"));
  EXPECT_TRUE(ai.IsRoutineRunning("PlayFootSteps"));
  EXPECT_EQ(ai.playerObj.get(), rig.body);
  EXPECT_EQ(roster->LiveCount(), 2);
  std::printf("walker at %f state %d anim %s\n", walker->transform().Position().z, AnimState(*walker),
              std::string(walker->AnimatorComponent->CurrentStateInfo().name).c_str());
  for (const auto& l : platform::RecentLog(20)) std::printf("%s\n", l.c_str());
}

}  // namespace
}  // namespace marksman::testing
