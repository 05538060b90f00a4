// Destroying a single component before it has started (or been created) must
// not leave the engine holding a pointer to it.
#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace marksman::platform {
namespace {

class Starter : public Component {
 public:
  explicit Starter(int* starts) : starts_(starts) {}
  void OnStart() override { ++*starts_; }

 private:
  int* starts_;
};

TEST(DestroyComponentTest, ComponentDestroyedBeforeItsStartIsForgotten) {
  Engine engine(EngineConfig{});
  int starts = 0;
  GameObject& o = engine.CreateObject("Object");
  Starter& doomed = o.AddComponent<Starter>(&starts);
  o.AddComponent<Starter>(&starts);
  engine.Destroy(doomed);  // freed at once, while still waiting for its first frame
  engine.Frame();          // ASan: no read of the freed component
  EXPECT_EQ(starts, 1);
}

TEST(DestroyComponentTest, ComponentDestroyedDuringABuildIsForgotten) {
  Engine engine(EngineConfig{});
  int starts = 0;
  {
    Engine::BuildScope build(engine);
    GameObject& o = engine.CreateObject("Object");
    Starter& doomed = o.AddComponent<Starter>(&starts);
    engine.Destroy(doomed);
  }
  engine.Frame();
  EXPECT_EQ(starts, 0);
}

}  // namespace
}  // namespace marksman::platform
