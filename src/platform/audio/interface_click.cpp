/*
 * Holds one process-wide callback, empty until SetInterfaceClick stores one; PlayInterfaceClick
 * runs it, or does nothing while it is empty.
 */
#include "platform/audio/interface_click.h"

#include <utility>

namespace marksman::platform {

namespace {
std::function<void()>& Click() {
  static std::function<void()> click;
  return click;
}
}  // namespace

void SetInterfaceClick(std::function<void()> click) { Click() = std::move(click); }

void PlayInterfaceClick() {
  if (const auto& click = Click()) click();
}

}  // namespace marksman::platform
