// A viewpoint that hops between preset positions on C and always faces its target.
#pragma once

#include <vector>

#include "platform/core/engine.h"

namespace marksman {

class lookAt : public platform::Component {
 public:
  platform::Ref<platform::GameObject> target;
  std::vector<glm::vec3> positions;

  void OnStart() override;
  void OnFrame() override;
  int index() const { return indx; }

 private:
  int indx = 0;
};

}  // namespace marksman
