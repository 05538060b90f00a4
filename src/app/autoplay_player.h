// The autoplay player: plays the game scene through the same controls a
// person uses. One finger drags the look pad to aim, another presses, holds
// and releases the fire button, and the buttons of the screens between
// levels (the level intro, the ad notice and test creatives, the remove-ads
// offer, the success and failure screens) are pressed where they are drawn.
//
// It sees what a player sees: where each target that still stands is on
// screen, frame after frame, through the main camera, and whether something
// hides it. It learns a target's motion from those sightings (never from the
// level's paths), leads it, and aims with an error in screen pixels that
// grows with distance; through the scope the same pixels are a smaller
// angle, so zooming makes it more precise. It reads the score, the goal and
// the shots left from the labels and bullet icons on screen.
//
// Call Tick() before every frame; it queues pointer events for that frame.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/math/random.h"

namespace marksman::platform {
class Engine;
class GameObject;
class UiSystem;
}  // namespace marksman::platform

namespace marksman {

/// How well the autoplay player plays.
struct AutoplaySkill {
  std::string name = "average";
  /// Spread (one standard deviation) of where the aim ends up, reference pixels
  /// on screen, for a target 10 m away; converted to an angle at the present
  /// zoom, so the scope shrinks it.
  float aimPixels = 6.0f;
  /// Metres over which the spread doubles: far targets are harder to place.
  float distanceMetres = 40.0f;
  /// Relative error of the speed it reads off a moving target (0.3: up to 30% off).
  float leadError = 0.3f;
  /// Seconds before it starts turning towards a newly chosen target.
  float reactionSeconds = 0.35f;
  /// Share of the remaining turn taken each frame (a hand closing in on a point).
  float turnGain = 0.22f;
  /// Fastest drag, reference pixels per frame.
  float maxDragPixels = 60.0f;
  /// Seconds it holds the scope up before it trusts the aim (at least the 0.2 s the gun needs).
  float steadySeconds = 0.35f;
  /// Seconds it waits for a steady aim before it fires anyway.
  float patienceSeconds = 2.5f;
  /// Aim close enough to fire: reference pixels between the crosshair and the point it wants.
  float settlePixels = 3.0f;
  /// Seconds it waits after a shot before the next one (watching what happened).
  float recoverSeconds = 0.6f;

  /// "novice", "average" or "expert".
  static std::optional<AutoplaySkill> Named(std::string_view name);
};

/// One attempt at a level, as the player saw it on screen.
struct AutoplayAttempt {
  int level = 0;             ///< shown number, 1..100
  int run = 0;               ///< 0-based attempt of this level in the run
  bool won = false;
  int score = 0;             ///< the score label's points at the end
  int target = 0;            ///< the score label's target
  int tries = 0;             ///< shots the level gives (the goal on the intro)
  int shots = 0;             ///< tries used (bullet icons emptied)
  int triesLeft = 0;         ///< full bullet icons left at the end
  double seconds = 0.0;      ///< game seconds from PLAY to the result screen
  bool shotgun = false;      ///< no crosshair: a shotgun level
  /// Points by the kind of target they were scored on ("bottle", "crate", "plate", "person").
  std::map<std::string, int> points;
  /// The score label after each try used, one entry a shot (`shots` of them
  /// when every shot was seen): what the attempt would have made with fewer
  /// tries, or scored towards a lower target, since the player's choices do
  /// not depend on either. A shot's entry is the label as it stood when the
  /// game would have called the level had that been the last try (points
  /// that come later, a shelf's bottles landing, are too late then), or
  /// before the next shot; the last entry is the final score. Empty when the
  /// shots could not be followed.
  std::vector<int> scoreByShot;
  /// How each shot released on a target in sight was laid, as the player saw it at the release:
  /// what it aimed at, how far the crosshair's line passed from where the
  /// target showed (metres at the target), the target's half size and the
  /// speed it was seen moving at, and the feel for the drag it aimed with. What a level author looks at to tell a
  /// hand that shakes from a lead that is wrong.
  struct Shot {
    std::string kind;
    float missMetres = 0.0f;
    float radius = 0.0f;
    float speed = 0.0f;
    /// The turn it had learned a pixel of drag makes at the zoom of the
    /// release, degrees per reference pixel per degree of field of view.
    float turnRate = 0.0f;
  };
  std::vector<Shot> aims;
};

struct AutoplayPlan {
  int firstLevel = 1;  ///< shown numbers, 1..100
  int lastLevel = 1;
  int runs = 1;        ///< attempts of each level, >= 1
  /// A lost level is played again up to this many times before the player
  /// skips it (by the failure screen's rewarded skip); the next level needs a
  /// win or a skip. Only used when moving on from a lost level.
  int retries = 0;
};

class AutoplayPlayer {
 public:
  AutoplayPlayer(platform::Engine& engine, AutoplaySkill skill, AutoplayPlan plan, std::uint64_t seed);

  /// Called with every attempt when its result screen opens.
  std::function<void(const AutoplayAttempt&)> onAttempt;

  /// Looks at the screen and queues this frame's pointer events. False once
  /// the plan is done (or the player is stuck and gave up; see error()).
  bool Tick();
  bool finished() const { return finished_; }
  const std::string& error() const { return error_; }
  const std::vector<AutoplayAttempt>& attempts() const { return attempts_; }

 private:
  enum class Phase { Idle, Reacting, Turning, Holding, Recovering };

  struct Sighting {
    double time = 0.0;
    glm::vec3 position{0.0f};
  };
  struct Track {
    std::deque<Sighting> seen;
    std::string kind;
    int points = 0;
    float radius = 0.2f;       ///< metres, half the smaller visible extent
    double lastSeen = -1.0;
    bool visibleNow = false;
    std::uint32_t frame = 0;   ///< frame it was last listed as standing
  };

  // Screens between levels.
  bool HandleScreens();
  bool PressButton(std::string_view objectName);
  void BeginAttempt();
  void FinishAttempt(bool won);
  void AfterResult(bool won);

  // Play.
  void Look();
  void Play();
  std::optional<std::uintptr_t> Choose() const;
  glm::vec3 Predicted(const Track& t, double ahead) const;
  void Drag(glm::vec2 referencePixels);
  void LiftLookFinger();
  void PressFire();
  void ReleaseFire();
  float DegreesPerPixel() const;  ///< the view's turn per reference pixel of drag, learned
  float TurnPerPixelPerFov(float fov) const;
  void LearnTurnRate();

  bool Active(std::string_view name) const;
  std::optional<std::pair<int, int>> ScoreLabel() const;
  int FullBulletIcons() const;
  glm::vec2 Gaussian2();

  platform::Engine& engine_;
  AutoplaySkill skill_;
  AutoplayPlan plan_;
  platform::Random random_;
  std::vector<AutoplayAttempt> attempts_;
  bool finished_ = false;
  std::string error_;

  // Where the plan stands.
  int level_ = 1;
  int run_ = 0;
  int retry_ = 0;
  bool inAttempt_ = false;
  bool resultTaken_ = false;
  AutoplayAttempt current_;
  double playStarted_ = 0.0;
  int lastScore_ = 0;
  std::string lastKind_;
  int iconsSeen_ = -1;             ///< full bullet icons last frame, -1 before the first look
  int scoreAtRelease_ = 0;         ///< the score label when the fire button was last let go
  /// Each shot of the attempt: when it was seen to go off (game seconds) and
  /// the score label since, up to the moment the game would have called the
  /// level had it been the last try, or up to the next shot.
  struct ShotScore {
    double time = 0.0;
    int score = 0;
    bool closed = false;
  };
  std::vector<ShotScore> shotScores_;
  void NoteShots(int shotsGone);
  void FollowShotScores();
  double screenWaitUntil_ = 0.0;
  double stuckSince_ = -1.0;
  std::string lastScene_;
  std::string wantButton_;  ///< the result screen's button it means to press
  int skipPresses_ = 0;

  // Fingers: script pointer ids of the canvas, -1 while not acquired.
  int lookFinger_ = -1;
  int fireFinger_ = -1;
  bool lookDown_ = false;
  bool fireDown_ = false;
  glm::vec2 lookAt_{0.0f};       ///< window pixels of the look finger
  glm::vec2 lookHome_{0.0f};     ///< window pixels of the pad's middle
  std::optional<glm::vec2> pendingUp_;  ///< a button press to lift next frame
  int pendingUpFinger_ = -1;

  // What it sees.
  std::map<std::uintptr_t, Track> tracks_;
  std::uint32_t frame_ = 0;
  glm::vec3 lastForward_{0.0f, 0.0f, 1.0f};
  float lastFov_ = 60.0f;
  float fovChange_ = 0.0f;           ///< field of view change over the last frame, degrees
  float openFov_ = 0.0f;
  glm::vec2 lastDrag_{0.0f};
  double lastShotTime_ = -10.0;     ///< game seconds of the last shot released
  double lastLookTime_ = 0.0;       ///< game seconds the view was last looked at
  /// How far the view turned for the drags made at one zoom: sums over the
  /// frames of turn times drag and drag squared (degrees of turn per degree
  /// of field of view, reference pixels), older frames counting less.
  struct TurnFeel {
    double turnTimesDrag = 0.0;
    double dragSquared = 0.0;
  };
  std::map<int, TurnFeel> turnFeel_;  ///< by zoom step (see ZoomStep)
  TurnFeel turnFeelAll_;              ///< every zoom together, for a zoom not tried yet

  // The shot in hand.
  Phase phase_ = Phase::Idle;
  std::optional<std::uintptr_t> target_;
  glm::vec2 aimOffset_{0.0f};    ///< reference pixels this shot misses by
  float leadFactor_ = 1.0f;
  double phaseStarted_ = 0.0;
  double holdStarted_ = 0.0;
  double zoomSettledSince_ = -1.0;
  int fullIconsAtPress_ = 0;
  double scanDirection_ = 1.0;
};

}  // namespace marksman
