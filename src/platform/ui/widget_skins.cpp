/*
 * Holds one unowned pointer to the installed skins, which widget builders read through
 * CurrentWidgetSkins.
 */
#include "platform/ui/widget_skins.h"

namespace marksman::platform {

namespace {
const WidgetSkins* installed = nullptr;
}  // namespace

void SetWidgetSkins(const WidgetSkins* skins) { installed = skins; }

const WidgetSkins* CurrentWidgetSkins() { return installed; }

}  // namespace marksman::platform
