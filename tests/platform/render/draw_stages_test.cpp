// The renderer's choosing stages on a small scene, without a window: a camera
// at the origin looking along +Z and a few boxes around it.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/draw_stages.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"

namespace marksman::platform {
namespace {

class DrawStagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<Engine>(EngineConfig{});
    engine_->scenes().Register("Test", [](Scene&) {});
    engine_->StartWithScene(0);
    camera_ = &engine_->CreateObject("Camera").AddComponent<Camera>();
    camera_->cullingMask = 1u << 0 | 1u << 3;
  }

  MeshRenderer& Box(const char* name, glm::vec3 at, std::shared_ptr<Material> material = nullptr,
                    std::shared_ptr<Mesh> mesh = nullptr) {
    GameObject& o = engine_->CreateObject(name);
    o.transform().SetPosition(at);
    return AddMeshRenderer(o, mesh ? mesh : box_, material ? material : grey_);
  }

  /// Gather, cull and pick detail as the renderer does for one camera.
  int Choose(std::vector<DrawItem>& opaque, std::vector<DrawItem>& transparent) {
    view_ = MakeCameraView(*camera_, {1280, 720});
    GatherRenderers(*engine_, view_.cullingMask, ++frame_, visible_);
    int culled = CullRenderers(view_.frustum, visible_);
    culled += PickDetail(view_, visible_, opaque, transparent);
    return culled;
  }

  std::unique_ptr<Engine> engine_;
  Camera* camera_ = nullptr;
  CameraView view_;
  std::uint64_t frame_ = 0;
  std::vector<MeshRenderer*> visible_;
  std::shared_ptr<Mesh> box_ = MakeBox();
  std::shared_ptr<Material> grey_ = MakeMaterial({0.5f, 0.5f, 0.5f, 1.0f});
};

TEST_F(DrawStagesTest, OnlyRenderersOnASeenLayerAndInsideTheViewAreKept) {
  MeshRenderer& ahead = Box("ahead", {0, 0, 10});
  Box("behind", {0, 0, -10});
  Box("far left", {-200, 0, 10});
  Box("hidden layer", {0, 0, 12}).gameObject().SetLayer(5);
  MeshRenderer& seenLayer = Box("seen layer", {0, 1, 14});
  seenLayer.gameObject().SetLayer(3);
  Box("switched off", {0, -1, 10}).SetEnabled(false);
  GameObject& empty = engine_->CreateObject("no mesh");
  AddMeshRenderer(empty, nullptr, grey_);

  std::vector<DrawItem> opaque, transparent;
  EXPECT_EQ(Choose(opaque, transparent), 2);  // behind and far left, one part each
  EXPECT_EQ(visible_, (std::vector<MeshRenderer*>{&ahead, &seenLayer}));
  ASSERT_EQ(opaque.size(), 2u);
  EXPECT_TRUE(transparent.empty());
  EXPECT_EQ(opaque[0].renderer, &ahead);
  EXPECT_NEAR(opaque[0].distance, 10.0f, 1e-4f);
  // A box straddling the side of the view is still drawn: 16:9 at 60 degrees
  // tall sees 10.26 m to either side at 10 m.
  Box("on the edge", {10.76f, 0, 10});
  Choose(opaque, transparent);
  EXPECT_EQ(visible_.size(), 3u);
}

TEST_F(DrawStagesTest, AFarRendererDrawsItsSimplerMesh) {
  auto detailed = MakeSphere(0.5f, 24, 48);
  detailed->lowDetail = MakeSphere(0.5f, 4, 6);
  detailed->lowDetailBelow = 40.0f;  // pixels across
  Box("near", {0, 0, 5}, nullptr, detailed);
  Box("far", {0, 0, 80}, nullptr, detailed);
  std::vector<DrawItem> opaque, transparent;
  Choose(opaque, transparent);
  ASSERT_EQ(opaque.size(), 2u);
  EXPECT_EQ(opaque[0].mesh, detailed.get());
  EXPECT_EQ(opaque[1].mesh, detailed->lowDetail.get());
}

TEST_F(DrawStagesTest, TheGroundIsDrawnAfterWhatStandsOnIt) {
  // The ground's material is made before the red crate's (a lower id), as a level builds it.
  auto soil = MakeMaterial({0.4f, 0.3f, 0.2f, 1});
  auto red = MakeMaterial({1, 0, 0, 1});
  TerrainDef def;
  def.size = {400.0f, 400.0f};
  def.resolution = 32;
  Box("ground", {0, -1, 0}, soil, MakeTerrain(def));
  Box("crate", {0, 0, 10}, red);
  Box("grey crate", {1, 0, 12});
  std::vector<DrawItem> opaque, transparent;
  Choose(opaque, transparent);
  SortDrawItems(opaque, transparent);
  ASSERT_GT(opaque.size(), 2u);
  EXPECT_FALSE(opaque[0].mesh->ground);
  EXPECT_FALSE(opaque[1].mesh->ground);
  for (std::size_t i = 2; i < opaque.size(); ++i) EXPECT_TRUE(opaque[i].mesh->ground) << i;
  // Still grouped by material on each side of the split.
  EXPECT_LE(opaque[0].material->id(), opaque[1].material->id());
}

TEST_F(DrawStagesTest, SortingGroupsOpaqueByMaterialAndDrawsGlassFarthestFirst) {
  auto red = MakeMaterial({1, 0, 0, 1});
  auto blue = MakeMaterial({0, 0, 1, 1});
  auto glass = MakeGlassMaterial({1, 1, 1, 0.3f});
  // Interleaved in the scene; three of one material and mesh should become one draw.
  Box("red 1", {0, 0, 10}, red);
  Box("blue 1", {1, 0, 11}, blue);
  Box("red 2", {2, 0, 12}, red);
  Box("glass near", {0, 1, 6}, glass);
  Box("red 3", {-1, 0, 13}, red);
  Box("glass far", {0, 1, 30}, glass);
  Box("glass middle", {0, 1, 15}, glass);

  std::vector<DrawItem> opaque, transparent;
  Choose(opaque, transparent);
  SortDrawItems(opaque, transparent);
  ASSERT_EQ(opaque.size(), 4u);
  ASSERT_EQ(transparent.size(), 3u);
  for (std::size_t i = 1; i < opaque.size(); ++i) EXPECT_LE(opaque[i - 1].material->id(), opaque[i].material->id());
  EXPECT_EQ(transparent[0].renderer->gameObject().name(), "glass far");
  EXPECT_EQ(transparent[1].renderer->gameObject().name(), "glass middle");
  EXPECT_EQ(transparent[2].renderer->gameObject().name(), "glass near");

  std::vector<RenderInstance> instances;
  std::vector<DrawRun> runs;
  const std::size_t opaqueRuns = BatchDrawItems(opaque, transparent, instances, runs);
  // Opaque: red x3 and blue x1 as two draws. Glass: same mesh and material, but
  // the order by distance must hold, so neighbours share one draw of three.
  EXPECT_EQ(opaqueRuns, 2u);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(instances.size(), 7u);
  std::size_t redRun = opaque[runs[0].item].material == red.get() ? 0 : 1;
  EXPECT_EQ(runs[redRun].count, 3u);
  EXPECT_EQ(runs[1 - redRun].count, 1u);
  EXPECT_TRUE(runs[2].blended);
  EXPECT_EQ(runs[2].count, 3u);
  // Each run's instances are its items' world matrices, in draw order.
  for (const DrawRun& run : runs) {
    const auto& items = run.blended ? transparent : opaque;
    for (std::size_t k = 0; k < run.count; ++k) {
      const glm::mat4& world = items[run.item + k].renderer->cachedWorld;
      EXPECT_EQ(instances[run.firstInstance + k].model[12], world[3][0]);
      EXPECT_EQ(instances[run.firstInstance + k].model[14], world[3][2]);
    }
  }
}

}  // namespace
}  // namespace marksman::platform
