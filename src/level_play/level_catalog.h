// The authored content of the game: environments and the 100 levels, read
// from data/levels.json at start and checked before anything plays.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "progress/level_count.h"
#include "level_play/level_manager.h"
#include "level_play/npc_group_def.h"

namespace marksman {


/// What a place's range is built of: the colours of its dressing and of the
/// backdrops behind its bottles.
struct RangeStyle {
  glm::vec3 wood{0.55f, 0.38f, 0.22f};
  glm::vec3 earth{0.45f, 0.38f, 0.28f};
  glm::vec3 stone{0.5f, 0.48f, 0.45f};
  glm::vec3 foliage{0.2f, 0.38f, 0.2f};
  glm::vec3 board{0.86f, 0.83f, 0.76f};  ///< a backdrop's face
  glm::vec3 frame{0.33f, 0.22f, 0.13f};  ///< a backdrop's frame
  glm::vec3 post{0.33f, 0.22f, 0.13f};   ///< stand legs, plate, shelf and board posts
  glm::vec3 plate{0.92f, 0.9f, 0.86f};   ///< a steel plate's painted face
};

/// The sky, fog, ambient light and sun of an environment at dusk.
struct DuskLook {
  glm::vec3 skyTop{0.17f, 0.2f, 0.4f};
  glm::vec3 skyHorizon{0.94f, 0.56f, 0.32f};
  glm::vec3 fogColor{0.6f, 0.45f, 0.42f};
  glm::vec3 ambient{0.45f, 0.4f, 0.45f};
  glm::vec3 sunDirection{0.7f, -0.28f, 0.65f};
  glm::vec3 sunColor{1.0f, 0.72f, 0.5f};
  float sunIntensity = 0.9f;
};

struct EnvironmentDef {
  std::string name;
  glm::vec3 skyTop{0.3f, 0.5f, 0.8f};
  glm::vec3 skyHorizon{0.8f, 0.85f, 0.9f};
  glm::vec3 fogColor{0.8f};
  float fogStart = 80.0f;  ///< metres
  float fogEnd = 300.0f;   ///< metres
  glm::vec3 ground{0.5f};
  glm::vec3 ambient{0.4f};
  glm::vec3 sunDirection{0.0f, -1.0f, 0.3f};
  glm::vec3 sunColor{1.0f};
  float sunIntensity = 1.0f;
  float hillHeight = 10.0f;  ///< metres, beyond the flat shooting ground
  float hillScale = 0.02f;   ///< 1 / metres
  int hillSeed = 1;
  std::string decor;         ///< "cactus", "tree", "pine", "crate-stack", "farm"
  /// Clouds: 0 a clear sky, 1 overcast.
  float cloudCover = 0.0f;
  glm::vec3 cloudColor{1.0f};
  /// A second ground colour mixed in by large patches, 0..1 of it; the
  /// parser starts `groundAlt` at `ground`.
  glm::vec3 groundAlt{0.5f};
  float groundVariation = 0.0f;
  /// A sea beyond the quay: its surface `waterLevel` metres (below 0), the
  /// ground dropping under it from `quayZ` metres on.
  bool water = false;
  float waterLevel = -1.2f;
  glm::vec3 waterColor{0.12f, 0.29f, 0.36f};
  float quayZ = 205.0f;
  /// Basins of the same water beside the range: each the rectangle x0, z0,
  /// x1, z1 (metres, x0 < x1, z0 < z1) where the ground drops under it.
  std::vector<glm::vec4> basins;
  RangeStyle style;
  DuskLook dusk;
};

/// A piece of set dressing of a level: scenery that no shot needs and that
/// covers no target from the shooting position.
struct DressingDef {
  enum class Kind {
    Bench, Sandbags, Berm, Fence, Rock, Cactus, Pine, Tree, Log, Table, Crates, Bollard, Lamp, Hay, Tractor
  };
  Kind kind = Kind::Rock;
  glm::vec3 position{0.0f};  ///< world position of its foot
  float yaw = 0.0f;          ///< degrees about the vertical
  float scale = 1.0f;        ///< size over the standard one, 0.25..4
};
/// The level file's name of a dressing kind ("bench", "sandbags", ...).
const char* DressingKindName(DressingDef::Kind kind);

enum class TimeOfDay { Day, Dusk };

struct LevelWeather {
  enum class Kind { None, Snow, Rain, Dust };
  Kind kind = Kind::None;
  float density = 0.5f;  ///< 0..1
};

/// One prop of a level's props group.
struct PropDef {
  enum class Kind { Bottle, Crate, Plate, Shelf, Cart, Windmill, TurningBoard };
  Kind kind = Kind::Bottle;
  glm::vec3 position{0.0f};   ///< world position of its foot (bottles: of their base)
  int points = 0;             ///< points per hit (targets)
  std::string name;           ///< object name ("Destroy" for wreckables)
  glm::vec3 color{0.2f, 0.5f, 0.3f};
  std::vector<PropDef> targets;  ///< shelves, carts, boards: the targets they carry
  glm::vec3 offset{0.0f};        ///< carried targets: position relative to the carrier
  glm::vec3 endPosition{0.0f};   ///< carts: the far end of the track
  float speed = 1.0f;            ///< carts: leg-time scale; boards and rotors: degrees per second
  /// Targets: size over the standard one, 1..6. Far targets are built larger so
  /// they read on screen as a standard one does at a middling distance.
  float scale = 1.0f;
  bool IsTarget() const { return kind == Kind::Bottle || kind == Kind::Crate || kind == Kind::Plate; }
  /// Breaks on its first hit (bottles, wreckable crates); plates score on every hit.
  bool BreaksOnHit() const { return kind == Kind::Bottle || kind == Kind::Crate; }
};

struct LevelDef {
  LevelManager record;
  glm::vec3 shootingPosition{0.0f};
  float yaw = 0.0f;    ///< degrees
  float pitch = 0.0f;  ///< degrees
  std::vector<PropDef> props;
  /// The people of the level (props entries of kinds "npc_patrol", "npc_guards",
  /// "npc_fight"); a malformed one is logged and left out, the rest of the level kept.
  std::vector<NpcGroupDef> npcGroups;
  /// Optional "timeOfDay" ("day" or "dusk") and "weather" ({"kind": "none",
  /// "snow", "rain" or "dust", "density": 0..1}); a bad value is logged and
  /// the level plays in the day without weather.
  TimeOfDay timeOfDay = TimeOfDay::Day;
  LevelWeather weather;
  /// The level's set dressing; a piece of an unknown kind or with a bad field
  /// is logged and left out.
  std::vector<DressingDef> dressing;
};

struct LevelCatalog {
  std::vector<EnvironmentDef> environments;
  std::vector<LevelDef> levels;

  /// Reads and checks the file; nothing, with `error` naming the file, the level
  /// and the field, when anything is missing or out of range.
  static std::optional<LevelCatalog> Load(const std::filesystem::path& file, std::string& error);
  static std::optional<LevelCatalog> Parse(const std::string& text, const std::string& source, std::string& error);

  /// The catalog the game runs on (set once at start). Waits for a parse
  /// started by ParseInBackground; that parse must have been found sound by
  /// FinishBackgroundParse first.
  static const LevelCatalog& Current();
  /// A catalog is set, or is being read by ParseInBackground.
  static bool HasCurrent();
  static void SetCurrent(LevelCatalog catalog);

  /// Starts reading and checking `text` (as Parse does) on a thread of its
  /// own; the result becomes the current catalog. The app starts it before
  /// the menu is built: the menu needs none of the levels, so its first frame
  /// does not wait for them.
  static void ParseInBackground(std::string text, std::string source);
  /// Waits for the parse ParseInBackground started, if any: false, with
  /// `error` naming the file, the level and the field, when it failed (the
  /// catalog is then not set). True at once when none was started.
  static bool FinishBackgroundParse(std::string& error);
};

/// Whether `kind` names an NPC group of the level file ("npc_patrol", "npc_guards", "npc_fight").
bool IsNpcGroupKind(const std::string& kind);
/// Reads one NPC group from its props entry; nothing, with `error` saying which
/// field is wrong, when it is malformed.
std::optional<NpcGroupDef> ParseNpcGroup(const nlohmann::json& entry, std::string& error);

/// The most points `shots` shots can book in a level, if every shot hits one
/// target: each breaking target once, the best non-breaking target as often as
/// wanted, and each NPC as many times as it surely takes the player's hits.
int BestReachableScore(const LevelDef& level, int shots);

}  // namespace marksman
