// A burst drawn as one mesh: small thin shards that fly out, fall, bounce and
// fade, glint flecks on them where they catch the sun, and soft puffs (a splash,
// dust, a fireball, smoke) that swell and fade. Nothing of it is in the physics
// world: the pieces are moved here, each frame, against one floor height found
// by a single ray when the burst starts, so a bottle breaking costs the shot
// nothing and the shards never get in the way of the next bullet.
//
// The burst runs on game seconds (it pauses with the game) and draws with the
// object's MeshRenderer, which it adds: sub-mesh 0 the shards (glass or wood,
// lit, see-through), 1 the glints (unlit white), 2 the puffs (unlit, soft rim).
// Its own random stream, seeded from `seed` and where it starts, keeps the
// game's shared one (which the guns draw their spread from) untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace marksman::platform {

class Camera;
class Mesh;
class MeshRenderer;

/// One kind of puff in a burst: `count` soft balls that leave the centre at up
/// to `speed`, swell from `startSize` to `endSize` and fade over `lifetime`.
struct PuffDef {
  int count = 8;                          ///< 0..48
  glm::vec4 startColor{1.0f, 1.0f, 1.0f, 0.6f};  ///< RGBA 0..1; alpha the opacity at its middle
  glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
  float startSize = 0.08f;               ///< metres across
  float endSize = 0.3f;
  float speed = 1.0f;                    ///< metres per second
  float lifetime = 0.6f;                 ///< seconds, > 0
  float rise = 0.0f;                     ///< metres per second upwards (smoke, a fireball)
  float gravity = 0.0f;                  ///< metres per second squared down (droplets of a splash)
  float delay = 0.0f;                    ///< seconds after the burst starts that it appears
};

struct ShardBurstDef {
  /// Shards, 0..96.
  int shardCount = 40;
  /// Longest edge of a shard, metres (a bottle's glass: about 0.04).
  float shardSize = 0.04f;
  /// Thin shards (glass) are flat triangles; thick ones (splinters) are boxes.
  bool thickShards = false;
  /// Colour of the shards; alpha below 1 makes them see-through.
  glm::vec4 shardColor{0.25f, 0.6f, 0.35f, 0.55f};
  /// Speed the shards leave at, metres per second, and the height of their start.
  float speed = 3.0f;
  float startHeight = 0.3f;  ///< metres above the object's origin the shards fill
  /// Seconds the shards last; they fade over the last third.
  float lifetime = 1.6f;
  /// Share of the shards that glint, 0..1.
  float glintShare = 0.4f;
  /// Metres across of a glint fleck at its brightest.
  float glintSize = 0.07f;
  std::vector<PuffDef> puffs;
  /// The whole burst is drawn this much larger, 1..4.
  float scale = 1.0f;
  /// When > 0, the burst is drawn larger the farther it is from the main camera:
  /// scale = clamp(distance / growFrom, 1, maxScale), so a far burst still reads.
  float growFrom = 0.0f;
  float maxScale = 2.5f;
  std::uint64_t seed = 1;
};

class ShardBurst : public Component {
 public:
  ShardBurstDef def;
  /// The camera the puffs and glints turn to; none: the main camera.
  const Camera* viewer = nullptr;

  void OnStart() override;
  /// Plays the burst on by this frame's game seconds.
  void OnLateFrame() override;
  /// Plays the burst on by `seconds` (a replay in slow motion drives it while
  /// the game's clock is held); steps over 0.1 s are cut to 0.1 s.
  void Advance(float seconds);

  /// Seconds since the burst started (game time).
  float age() const { return age_; }
  /// The scale the burst settled on at its start.
  float appliedScale() const { return scale_; }
  int liveShards() const;
  int livePuffs() const;
  /// The mesh drawn (rebuilt every frame while the burst lives).
  const Mesh* mesh() const { return mesh_.get(); }
  /// Whether it has played out.
  bool finished() const { return finished_; }

 private:
  struct Shard {
    glm::vec3 position;
    glm::vec3 velocity;
    glm::vec3 axis;
    float angle;
    float spin;
    glm::vec2 shape;  // width, length
    float tint;
    bool glints;
    bool resting;
  };
  struct Puff {
    glm::vec3 position;
    glm::vec3 velocity;
    int kind;
    float age;
  };

  void Rebuild();

  std::vector<Shard> shards_;
  std::vector<Puff> puffs_;
  std::shared_ptr<Mesh> mesh_;
  MeshRenderer* renderer_ = nullptr;
  float floor_ = -1e9f;
  float age_ = 0.0f;
  float scale_ = 1.0f;
  bool finished_ = false;
};

/// Makes a burst on `object` (which stays where it is placed) and returns it.
ShardBurst& AddShardBurst(GameObject& object, ShardBurstDef def);

}  // namespace marksman::platform
