#include "props/cart_mover.h"

#include <algorithm>

namespace marksman {

using namespace platform;

void CartMover::OnStart() { StartRoutine("CartMover", Shuttle()); }

Routine CartMover::Shuttle() {
  if (PropCatergory != PropType::Cart) co_return;
  if (!P1 || !P2) {
    LogWarning("cart \"" + gameObject().name() + "\": P1 or P2 is not set, the cart stays put");
    co_return;
  }
  for (;;) {
    // Each leg reads the end points as they are when it starts, so moving P2
    // mid-leg changes only the next leg.
    if (!P1 || !P2) co_return;
    co_await Leg(P1->transform().Position(), P2->transform().Position(), 3.0f, false);
    if (!P1 || !P2) co_return;
    co_await Leg(P2->transform().Position(), P1->transform().Position(), 3.0f, true);
  }
}

Routine CartMover::Leg(glm::vec3 start, glm::vec3 end, float d, bool clockwise) {
  float progress = 0.0f;
  const float rate = speed / d;
  const float turn = clockwise ? Tirespeed : -Tirespeed;
  for (;;) {
    progress += Time::Delta() * rate;
    transform().SetPosition(start + (end - start) * std::clamp(progress, 0.0f, 1.0f));
    // Tyres turn a fixed amount per frame, whatever the frame time.
    for (std::size_t i = 0; i < tires.size() && i < 4; ++i) {
      if (!tires[i]) continue;
      tires[i]->transform().Rotate(glm::vec3(turn, 0.0f, 0.0f));
      tires[i]->transform().Rotate(glm::vec3(turn, 0.0f, 0.0f));
    }
    co_await NextFrame{};
    if (progress >= 1.0f) co_return;
  }
}

}  // namespace marksman
