/*
 * Makes NPCs from a template, on a repeating timer or by direct calls to Spawn. Tick applies the
 * total limit first and the limit on living NPCs second. Spawn checks neither, but NPCs made by
 * direct calls raise the same counts that Tick compares.
 */
#include "platform/fpkit/npc_spawn_point.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/fpkit/health_component.h"

namespace marksman::platform {

NpcAgent* NpcSpawnPoint::Spawn() {
  if (!npcTemplate) {
    LogWarning("NPC spawn point \"" + gameObject().name() + "\" has no NPC template: nothing spawned");
    return nullptr;
  }
  // The settings go in while the NPC is being built, before it is enabled, so it
  // knows it was spawned and waits for NpcBeginSpawn instead of starting itself.
  const std::shared_ptr<const Prefab> made = npcTemplate;
  const NpcSpawnSettings given = settings;
  Prefab wrapped{made->name, [made, given](GameObject& root) {
                   // The template's build goes first because the agent has to be on the root
                   // before it can take the settings.
                   if (made->build) made->build(root);
                   if (NpcAgent* agent = root.GetComponent<NpcAgent>()) agent->NpcPrepareSpawn(given);
                 }};
  const Transform& at = transform();
  GameObject& npc = Engine::Current().Instantiate(wrapped, at.Position(), at.Rotation());
  NpcAgent* agent = npc.GetComponent<NpcAgent>();
  if (!agent) {
    LogWarning("NPC spawn point \"" + gameObject().name() + "\": template \"" + made->name +
               "\" has no NPC agent on its root");
    Engine::Current().Destroy(npc);
    return nullptr;
  }
  // Counted only once an agent is found, so a failed attempt does not use up `totalCount`.
  ++spawnedCount_;
  spawned_.emplace_back(*agent);
  agent->NpcBeginSpawn();
  if (hasDestination) agent->NpcGoToPosition(destination, runToDestination);
  return agent;
}

int NpcSpawnPoint::AliveCount() const {
  int n = 0;
  for (const Ref<NpcAgent>& ref : spawned_) {
    const NpcAgent* agent = ref.get();
    if (!agent || !agent->gameObject().activeInHierarchy()) continue;
    const HealthComponent* health = agent->GetComponent<HealthComponent>();
    n += (!health || !health->dead()) ? 1 : 0;
  }
  return n;
}

void NpcSpawnPoint::OnStart() {
  if (!spawnOnStart) return;
  ScheduleRepeating("Spawn", std::max(0.0f, firstDelay), std::max(0.05f, interval), [this] { Tick(); });
}

void NpcSpawnPoint::Tick() {
  if (totalCount > 0 && spawnedCount_ >= totalCount) {
    CancelScheduled("Spawn");
    return;
  }
  // A full point just skips this tick. With an interval of 10 s, an NPC that falls 1 s after a
  // tick is replaced about 9 s later.
  if (AliveCount() >= std::max(1, maxAlive)) return;
  Spawn();
}

}  // namespace marksman::platform
