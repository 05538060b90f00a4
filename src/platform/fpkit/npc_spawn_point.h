// Makes NPCs from a template at its own place: the first after `firstDelay`
// seconds, then one every `interval` seconds while fewer than `maxAlive` of its
// NPCs are up, until `totalCount` have been made (0: no limit). Each NPC gets
// the point's settings (hunting, route) before it starts, and is then sent to
// `destination` when one is given.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/fpkit/npc_agent.h"

namespace marksman::platform {

class NpcSpawnPoint : public Component {
 public:
  /// Builds one NPC: its root must carry an NpcAgent.
  std::shared_ptr<const Prefab> npcTemplate;
  NpcSpawnSettings settings;
  /// Seconds before the first NPC, >= 0.
  float firstDelay = 0.0f;
  /// Seconds between NPCs, > 0.
  float interval = 10.0f;
  /// Most of this point's NPCs up at once, >= 1.
  int maxAlive = 1;
  /// NPCs to make in all; 0 makes them for as long as the level runs.
  int totalCount = 1;
  /// Where each new NPC is sent (running when `runToDestination`).
  bool hasDestination = false;
  glm::vec3 destination{0.0f};
  bool runToDestination = true;
  /// Whether the point starts making NPCs on its own (otherwise only Spawn() makes them).
  bool spawnOnStart = true;

  /// Makes one NPC now, whatever the counts. Returns its agent, or nullptr (logged)
  /// without a template or when the template's root has no agent.
  NpcAgent* Spawn();
  /// NPCs made so far.
  int spawnedCount() const { return spawnedCount_; }
  /// This point's NPCs that are up.
  int AliveCount() const;

  void OnStart() override;

 private:
  void Tick();

  int spawnedCount_ = 0;
  std::vector<Ref<NpcAgent>> spawned_;
};

}  // namespace marksman::platform
