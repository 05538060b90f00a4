/*
 * Runs a countdown in real seconds that Show refills and OnFrame drains, turning the time left
 * into the cross's opacity and size and hiding its object at zero.
 */
#include "level_play/hit_marker.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace marksman {

using namespace platform;

Ref<HitMarker> HitMarker::Instance;

void HitMarker::OnCreate() { Instance = *this; }

void HitMarker::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

void HitMarker::Show() {
  remaining_ = kShowSeconds;
  const std::uint64_t frame = Time::FrameCount();
  // A second hit in the same frame has refilled the countdown above but must not start the tick
  // again.
  if (frame == shownFrame_) return;
  shownFrame_ = frame;
  if (AudioSource* a = audio.get(); a && tick) a->PlayOneShot(tick);
  if (Image* m = mark.get()) {
    if (!m->gameObject().activeSelf()) m->gameObject().SetActive(true);
  }
}

void HitMarker::OnFrame() {
  Image* m = mark.get();
  if (!m || remaining_ <= 0.0f) return;
  remaining_ = std::max(0.0f, remaining_ - Time::UnscaledDelta());
  const float t = remaining_ / kShowSeconds;
  // Full strength for the first third, then fading; it starts a little large and settles.
  m->color.w = std::min(1.0f, t * 1.5f);
  // The size runs from 110 down to 70. With 0.15 s left, t is 0.5, the alpha 0.75 and the size 80.
  const float size = 70.0f + 40.0f * t * t;
  if (RectTransform* rt = m->GetComponent<RectTransform>()) rt->SetSizeDelta({size, size});
  if (remaining_ <= 0.0f) m->gameObject().SetActive(false);
}

}  // namespace marksman
