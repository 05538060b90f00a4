#include "menus/menu_loading.h"

#include "menus/menu_manger.h"
#include "platform/core/time.h"
#include "platform/ui/slider.h"

namespace marksman {

using namespace platform;

namespace {
constexpr float kFull = 100.0f;
}  // namespace

void MenuLoading::OnStart() {
  Time::SetScale(1.0f);
  if (Loading_Slider.alive()) Loading_Slider->SetValue(0.0f);
}

void MenuLoading::OnFrame() {
  // The game scene may have left time stopped (a pause, a result screen) or slowed.
  Time::SetScale(1.0f);
  if (!Loading_Slider.alive()) return;
  Loading_Slider->SetValue(Loading_Slider->value() + Loading_Speed * Time::Delta());
  if (Loading_Slider->value() < kFull) return;
  if (Loading_Panel.alive()) Loading_Panel->SetActive(false);
  if (auto* menu = GetComponent<MenuManger>()) {
    menu->ALL_Panel_Off();
    if (!menu->ALL_Panel.empty() && menu->ALL_Panel[MenuManger::kMainPanel].alive()) {
      menu->ALL_Panel[MenuManger::kMainPanel]->SetActive(true);
    }
  }
  SetEnabled(false);
}

}  // namespace marksman
