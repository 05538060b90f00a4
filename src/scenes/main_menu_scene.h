// Set-up of "MainMenu": its objects, components and scene values.
#pragma once

namespace marksman::platform {
class Scene;
}

namespace marksman {
void BuildMainMenu(platform::Scene& scene);
}
