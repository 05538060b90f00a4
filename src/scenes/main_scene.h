// Set-up of "MainScene": the level being played, its player and its screens.
#pragma once

namespace marksman::platform {
class Scene;
}

namespace marksman {
void BuildMainScene(platform::Scene& scene);
}
