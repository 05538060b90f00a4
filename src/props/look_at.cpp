/*
 * Cycles through stored positions, wrapping after the last, and re-aims after any move.
 */
#include "props/look_at.h"

namespace marksman {

using namespace platform;

void lookAt::OnStart() {
  // Keeps the list non-empty for the indexing below and the modulo in OnFrame.
  if (positions.empty()) positions.push_back(transform().Position());
  transform().SetPosition(positions[static_cast<std::size_t>(indx)]);
}

void lookAt::OnFrame() {
  if (Input().GetKeyDown("C")) {
    indx = (indx + 1) % static_cast<int>(positions.size());
    transform().SetPosition(positions[static_cast<std::size_t>(indx)]);
  }
  if (target) transform().LookAt(target->transform().Position());
}

}  // namespace marksman
