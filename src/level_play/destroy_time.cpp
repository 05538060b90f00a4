/*
 * Schedules the removal once, at start, so later changes to Timer have no effect.
 */
#include "level_play/destroy_time.h"

namespace marksman {

using namespace platform;

void DestroyTime::OnStart() { Engine::Current().Destroy(gameObject(), Timer); }

}  // namespace marksman
