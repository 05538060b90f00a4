#include "first_person/ai_fixture.h"

namespace marksman::testing {
namespace {

class AiSmokeTest : public NpcFixture {};

TEST_F(AiSmokeTest, SpawnsAndStandsWatch) {
  BuildWorld();
  AI& ai = Npc({0, 0, 10});
  Bake();
  Run(0.5f);
  EXPECT_TRUE(ai.IsRoutineRunning("StandWatch"));
  EXPECT_TRUE(ai.IsRoutineRunning("PlayFootSteps"));
  EXPECT_EQ(ai.playerObj.get(), rig.body);
  EXPECT_EQ(roster->LiveCount(), 1);
  for (const auto& l : platform::RecentLog(20)) std::printf("%s\n", l.c_str());
}

}  // namespace
}  // namespace marksman::testing
