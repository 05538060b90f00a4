// The player's weapon inventory, on the weapon root: one child object per
// weapon slot (each with a WeaponUnit and an animator), the current slot, and
// the timed switch between slots (animator triggers, the switch sound, a short
// lowering delay, then the chosen weapon comes up). It also drops weapons as
// thrown copies, serves the camera-toggle request, counts the owned weapons
// and keeps the weapon audio at the saved sound level, pausing channel 1
// while the game is paused.
//
// Slots: 0 is empty hands; the shotgun family starts at slot 1 and the sniper
// family at slot 3, with further guns of each family after them.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace marksman::platform {
class InputMap;
class PlayerMover;
class PlayerStatus;
class SightsControl;
class WeaponUnit;
}  // namespace marksman::platform

namespace marksman {

class CameraControl;

class PlayerWeapons : public platform::Component {
 public:
  /// Seconds a switch blocks further switch input.
  static constexpr float kSwitchWindow = 0.87f;
  /// Seconds a sprint-related weapon move blocks switch input.
  static constexpr float kSprintSwitchWindow = 0.44f;
  /// Seconds after the scene loads before switch input is read.
  static constexpr float kInputGrace = 2.0f;
  /// Seconds after the scene loads before a switch makes its sound and camera move.
  static constexpr float kSoundGrace = 1.0f;
  /// Seconds the old weapon takes to go down before the new one comes up.
  static constexpr float kLowerDelay = 0.2f;
  /// The first slot of each family (the firing control starts on it).
  static constexpr int kFirstShotgunSlot = 1;
  static constexpr int kFirstSniperSlot = 3;

  // Fields in declaration order.
  platform::Ref<platform::GameObject> playerObj;
  platform::Ref<platform::GameObject> cameraObj;
  platform::Ref<platform::InputMap> InputComponent;
  platform::Ref<platform::PlayerMover> PlayerMoverComponent;
  platform::Ref<platform::PlayerStatus> PlayerStatusComponent;
  platform::Ref<platform::WeaponUnit> CurrentWeaponUnitComponent;
  platform::Ref<platform::SightsControl> SightsControlComponent;
  platform::Ref<CameraControl> CameraControlComponent;
  platform::Ref<platform::Animator> WeaponObjAnimatorComponent;
  platform::Ref<platform::Animator> CurWeaponObjAnimatorComponent;
  platform::Ref<platform::Animator> CameraAnimatorComponent;
  int firstWeapon = 0;
  int maxWeapons = 10;
  int backupWeapon = 1;
  int totalWeapons = 0;
  int currentWeapon = 0;
  /// The slots; the index is the slot number. Each carries a WeaponUnit and an animator.
  std::vector<platform::Ref<platform::GameObject>> weaponOrder;
  std::vector<platform::Ref<platform::WeaponUnit>> weaponUnits;
  platform::Transform* myTransform = nullptr;
  /// The main camera's transform (the camera control's object); valid while CameraControlComponent lives.
  platform::Transform* mainCamTransform = nullptr;
  glm::vec4 waterMuzzleFlashColor{1.0f};
  float switchTime = 0.0f;
  float sprintSwitchTime = 0.0f;
  bool switching = false;
  bool cameraToggleState = false;
  float cameraToggleTime = 0.0f;
  platform::AudioClipPtr changesnd;
  platform::Ref<platform::GameObject> sunLightObj;
  glm::vec4 shadeColor{1.0f};
  bool offhandThrowActive = false;
  float shellParentTime = 0.5f;
  float shellDzParentTime = 0.1f;
  float shellBtParentTime = 0.2f;

  /// Switches to slot `index`; started as a timed routine on this component.
  platform::Routine SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow);
  /// The gun panel's switch: starts SelectWeapon and points the firing control at the slot's unit.
  void SelectCustomWeapon(int index);
  /// Drops the weapon of slot `weapon` as a thrown copy.
  void DropWeapon(int weapon);
  /// Counts the owned weapons of slots 1 and up that count towards the total.
  void UpdateTotalWeapons();
  /// Every weapon owned, every spare-ammunition store full.
  void GiveAllWeaponsAndAmmo();

  /// The unit of a slot, nullptr outside the slots or without one.
  platform::WeaponUnit* UnitOfSlot(int slot) const;
  platform::Animator* AnimatorOfSlot(int slot) const;
  int slotCount() const { return static_cast<int>(weaponOrder.size()); }
  bool sprintSwitchingNow() const { return sprintSwitching; }
  bool dropWeaponPending() const { return dropWeapon; }
  bool deadDroppedNow() const { return deadDropped; }
  bool audioPausedNow() const { return audioPaused; }
  float soundVolumeNow() const { return soundVolume; }
  const std::vector<platform::Ref<platform::AudioSource>>& audioSources() const { return aSources; }
  platform::AudioSource* switchAudio() const { return aSource.get(); }

  void OnStart() override;
  void OnFrame() override;
  void OnLateFrame() override;

 private:
  void ServeCameraToggle();
  bool SwitchInputAllowed() const;
  void ReadSwitchInput();
  void UpdateAudio();
  void Select(int index) { StartRoutine("SelectWeapon", SelectWeapon(index, false, false)); }
  bool IsCandidate(int slot) const;

  bool sprintSwitching = false;
  bool dropWeapon = false;
  bool deadDropped = false;
  bool audioPaused = false;
  std::vector<platform::Ref<platform::AudioSource>> aSources;
  platform::Ref<platform::AudioSource> aSource;
  float soundVolume = 1.0f;
  platform::Ref<platform::WeaponUnit> backupUnit_;
};

}  // namespace marksman
