/*
 * Turns switch and drop input into weapon changes. Each frame it serves a pending camera toggle,
 * reads input when that is allowed, then refreshes the blocking windows and the audio. Choices
 * made here go through Select, which starts SelectWeapon: that routine puts the old slot away, may
 * wait, then activates one slot and hands its unit to the sights, the player status and the camera
 * control. currentWeapon names the old slot until that second phase. DropWeapon can set
 * dropWeapon, which ReadSwitchInput answers by picking the next weapon and SelectWeapon clears.
 */
#include "first_person/player_weapons.h"

#include "first_person/camera_control.h"
#include "level_play/game_manager.h"
#include "progress/saved_keys.h"
#include "platform/fpkit/input_map.h"
#include "platform/fpkit/player_mover.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/sights_control.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/math/random.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/light.h"

namespace marksman {

using namespace platform;

namespace {

// Accepts a null animator, so callers can pass the result of a lookup without testing it first.
void Trigger(Animator* animator, const char* trigger) {
  if (animator) animator->SetTrigger(trigger);
}

}  // namespace

WeaponUnit* PlayerWeapons::UnitOfSlot(int slot) const {
  if (slot < 0 || slot >= slotCount()) return nullptr;
  GameObject* o = weaponOrder[static_cast<std::size_t>(slot)].get();
  return o ? o->GetComponent<WeaponUnit>() : nullptr;
}

// Gives nullptr in the same cases as UnitOfSlot; Trigger ignores it, so a slot without an animator
// still switches, just without the animation.
Animator* PlayerWeapons::AnimatorOfSlot(int slot) const {
  if (slot < 0 || slot >= slotCount()) return nullptr;
  GameObject* o = weaponOrder[static_cast<std::size_t>(slot)].get();
  return o ? o->GetComponent<Animator>() : nullptr;
}

// ---------------------------------------------------------------- start

void PlayerWeapons::OnStart() {
  Engine& engine = Engine::Current();
  myTransform = &transform();
  CameraControlComponent = FindObjectOfType<CameraControl>(true);
  MK_ASSERT(CameraControlComponent, "the weapon inventory needs a CameraControl on the main camera");
  mainCamTransform = &CameraControlComponent->transform();
  playerObj = CameraControlComponent->playerObj;
  if (Transform* parent = mainCamTransform->Parent()) cameraObj = parent->gameObject();

  MK_ASSERT(playerObj, "the camera control has no player object: set its playerObj");
  InputComponent = playerObj->GetComponent<InputMap>();
  PlayerMoverComponent = playerObj->GetComponent<PlayerMover>();
  PlayerStatusComponent = playerObj->GetComponent<PlayerStatus>();
  SightsControlComponent = playerObj->GetComponent<SightsControl>();
  MK_ASSERT(InputComponent && PlayerMoverComponent && PlayerStatusComponent && SightsControlComponent,
            "the player object needs an InputMap, a PlayerMover, a PlayerStatus and a SightsControl");
  // The code below dereferences the units of firstWeapon and backupWeapon with no test of its own
  // and relies on this check.
  MK_ASSERT(UnitOfSlot(0) && UnitOfSlot(firstWeapon) && UnitOfSlot(backupWeapon),
            "weaponOrder must hold slot 0, firstWeapon and backupWeapon, each with a WeaponUnit");

  CurrentWeaponUnitComponent = UnitOfSlot(firstWeapon);
  backupUnit_ = UnitOfSlot(backupWeapon);

  weaponUnits.clear();
  for (WeaponUnit* unit : gameObject().GetComponentsInChildren<WeaponUnit>(true)) weaponUnits.emplace_back(unit);

  aSources.clear();
  for (AudioSource* source : gameObject().GetComponents<AudioSource>()) aSources.emplace_back(source);
  AudioSourceDef def;
  def.spatialBlend = 0.0f;
  def.playOnEnable = false;
  // The switch sound gets its own source on the player object, added after aSources was gathered
  // from the weapon root. A spatialBlend of 0 plays it without a position in the world.
  aSource = playerObj->AddComponent<AudioSource>(def);

  // The unit's number must equal its slot index: ServeCameraToggle uses it to find the animator of
  // the current weapon.
  for (int i = 0; i < slotCount(); ++i) {
    if (WeaponUnit* unit = UnitOfSlot(i)) unit->weaponNumber = i;
  }

  WeaponUnit* first = UnitOfSlot(firstWeapon);
  // SelectWeapon refuses a weapon that is not owned, except slot 0, so an unowned first weapon has
  // to fall back to empty hands here.
  Select(first->haveWeapon ? firstWeapon : 0);

  // The backup weapon cannot be dropped with the drop key and stays out of the total. Both flags
  // are set before the count, which reads addsToTotalWeaps.
  backupUnit_->droppable = false;
  backupUnit_->addsToTotalWeaps = false;
  UpdateTotalWeapons();

  // The sun: the first light of the scene on an active object (every light here is directional).
  if (!sunLightObj) {
    for (Light* light : engine.FindObjectsOfType<Light>(true)) {
      if (light->gameObject().activeInHierarchy()) {
        sunLightObj = light->gameObject();
        break;
      }
    }
  }

  KeyValueStore& store = engine.store();
  const bool haveSound = store.HasKey(keys::kSound);
  const float volume = haveSound ? store.GetFloat(keys::kSound) : 1.0f;
  for (auto& source : aSources) {
    if (source) source->SetVolume(volume);
  }
  aSource->SetVolume(volume);
  if (haveSound) soundVolume = volume;
}

// ---------------------------------------------------------------- every frame

void PlayerWeapons::ServeCameraToggle() {
  // The toggle is a one-shot request: the flag is cleared at the end even when there is no current
  // unit to reset.
  if (!cameraToggleState) return;
  WeaponUnit* unit = CurrentWeaponUnitComponent.get();
  if (unit) {
    CurWeaponObjAnimatorComponent = AnimatorOfSlot(unit->weaponNumber);
    Trigger(CurWeaponObjAnimatorComponent.get(), "IdleForward");
    unit->gunAnglesTarget = glm::vec3(0.0f);
    if (CameraControlComponent) CameraControlComponent->CameraAnglesAnim = glm::vec3(0.0f);
    if (unit->bulletsToReload <= 1 && unit->weaponNumber != 0) Trigger(unit->weaponAnimator.get(), "Neutral");
    if (Animator* cam = unit->cameraAnimator.get()) {
      cam->SetSpeed(1.0f);
      cam->SetTrigger("CamIdle");
    }
  }
  cameraToggleState = false;
}

bool PlayerWeapons::SwitchInputAllowed() const {
  // Input is ignored for the first two seconds of a scene and while time is stopped.
  if (Time::SinceSceneLoad() <= kInputGrace || Time::Scale() <= 0.0f) return false;
  const PlayerMover* mover = PlayerMoverComponent.get();
  const WeaponUnit* unit = CurrentWeaponUnitComponent.get();
  const PlayerStatus* status = PlayerStatusComponent.get();
  const InputMap* input = InputComponent.get();
  // ReadSwitchInput dereferences these four without testing them, so it may run only after this
  // check has passed.
  if (!mover || !unit || !status || !input) return false;
  // Sprinting blocks a switch only in the air. Shooting blocks it too, but not once hit points are
  // below 1, so that the death drop can still go through.
  return (mover->grounded || !mover->sprint) && !switching && !input->toggleCameraHold &&
         (!unit->shooting || status->hitPoints < 1.0f) && !mover->holdingObject && !sprintSwitching;
}

bool PlayerWeapons::IsCandidate(int slot) const {
  if (slot == currentWeapon) return false;
  // While a drop is pending the backup is passed over, so the automatic choice lands on another
  // owned weapon.
  if (dropWeapon && slot == backupWeapon) return false;
  const WeaponUnit* unit = UnitOfSlot(slot);
  return unit && unit->haveWeapon && unit->inCycle;
}

void PlayerWeapons::ReadSwitchInput() {
  const InputMap& input = *InputComponent;
  const PlayerMover& mover = *PlayerMoverComponent;
  const PlayerStatus& status = *PlayerStatusComponent;
  WeaponUnit& unit = *CurrentWeaponUnitComponent;

  // Drop key.
  if ((input.dropPress || input.padDownPress) && currentWeapon != 0 && !mover.sprint && unit.droppable &&
      !unit.dropWillDupe) {
    DropWeapon(currentWeapon);
  }
  // Death drop.
  if (status.hitPoints < 1.0f && !deadDropped) {
    // The backup weapon is normally not droppable; death lifts that.
    unit.droppable = true;
    if (GameObject* flash = unit.muzzleFlash.get()) flash->SetActive(false);
    // Set before DropWeapon, which reads it to choose the throw strength and to end in empty
    // hands. It is not cleared again in this class, so the death drop happens once.
    deadDropped = true;
    DropWeapon(currentWeapon);
  }

  // Wheel, next and previous.
  if (Time::Scale() > 0.0f) {
    // While the camera control is rotating, the wheel does not change weapons; the keys and pad
    // buttons still do.
    const bool wheelFree = !(CameraControlComponent && CameraControlComponent->rotating);
    const int last = slotCount() - 1;
    if ((input.mouseWheel < 0.0f && wheelFree) || input.previousPress || input.padLeftPress) {
      // Two passes make the search wrap round. With slots 0 to 4 and slot 1 current, the first
      // pass tries 0 and the second tries 4, 3, 2 and so on. Setting pass to 2 ends the outer loop
      // after a find; with no candidate nothing is selected.
      for (int pass = 0, i = currentWeapon - 1; pass < 2; ++pass, i = last) {
        for (; i >= 0; --i) {
          if (IsCandidate(i)) {
            Select(i);
            pass = 2;
            break;
          }
        }
      }
    } else if ((input.mouseWheel > 0.0f && wheelFree) || input.nextPress || input.padRightPress ||
               (dropWeapon && totalWeapons != 0)) {
      // Same search upwards, wrapping from the last slot to 0. It also runs with no key pressed
      // when a drop is pending and counted weapons remain, which is how a dropped weapon gets its
      // replacement.
      for (int pass = 0, i = currentWeapon + 1; pass < 2; ++pass, i = 0) {
        for (; i <= last; ++i) {
          if (IsCandidate(i)) {
            Select(i);
            pass = 2;
            break;
          }
        }
      }
    }
  }

  // Number keys; holster wins and hides the weapon keys for the frame.
  if (input.holsterPress) {
    if (currentWeapon != 0) Select(0);
    return;
  }
  // Only the lowest pressed number counts, even when it names no slot. Ownership is not tested
  // here, since SelectWeapon turns down a weapon the player does not have.
  for (int n = 1; n <= 9; ++n) {
    if (!input.weaponPress[static_cast<std::size_t>(n - 1)]) continue;
    if (n <= slotCount() - 1 && currentWeapon != n) Select(n);
    break;
  }
}

void PlayerWeapons::UpdateAudio() {
  AudioSource* channel1 = aSources.size() > 1 ? aSources[1].get() : nullptr;
  if (channel1) {
    // audioPaused records that the pause was made here, so a channel that was silent when time
    // stopped is not started when time resumes.
    if (Time::Scale() > 0.0f && audioPaused) {
      channel1->SetVolume(soundVolume);
      channel1->Play();  // resumes where it was paused
      audioPaused = false;
    }
    if (Time::Scale() <= 0.0f && !audioPaused && channel1->IsPlaying()) {
      channel1->SetVolume(soundVolume);
      channel1->Pause();
      audioPaused = true;
    }
  }
  for (std::size_t i = 0; i < 3 && i < aSources.size(); ++i) {
    if (AudioSource* s = aSources[i].get()) s->SetVolume(soundVolume);
  }
}

void PlayerWeapons::OnFrame() {
  ServeCameraToggle();
  if (SwitchInputAllowed()) ReadSwitchInput();
  const float now = Time::Now();
  // Refreshed after the input is read, so SwitchInputAllowed works with the flags of the previous
  // frame.
  switching = now < switchTime + kSwitchWindow;
  sprintSwitching = now < sprintSwitchTime + kSprintSwitchWindow;
  UpdateAudio();
}

void PlayerWeapons::OnLateFrame() {
  if (!CameraControlComponent || !mainCamTransform) return;
  // Only the position follows the camera; the root's rotation is not touched here.
  myTransform->SetPosition(mainCamTransform->Position());
}

// ---------------------------------------------------------------- switching

Routine PlayerWeapons::SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  CameraAnimatorComponent = CameraControlComponent ? CameraControlComponent->GetComponent<Animator>() : nullptr;
  WeaponObjAnimatorComponent = AnimatorOfSlot(currentWeapon);
  // Cleared before the refusals below, so a refused switch ends a pending drop as well.
  dropWeapon = false;

  WeaponUnit* target = UnitOfSlot(index);
  if (!target) {
    LogWarning("weapon switch to slot " + std::to_string(index) + " refused: there is no such slot");
    co_return;
  }
  // Slot 0 needs no ownership. A unit outside the cycle can come up only for an offhand throw, and
  // hideWeapon refuses every switch.
  if ((!target->haveWeapon && index != 0) || (!target->inCycle && !isOffhandThrow) ||
      (PlayerMoverComponent && PlayerMoverComponent->hideWeapon)) {
    co_return;
  }
  if (index != 0) {
    // Once a real weapon is chosen, the hands no longer count as owned, so IsCandidate keeps next
    // and previous from stopping at slot 0. Holstering still works because of the exemption above.
    if (WeaponUnit* hands = UnitOfSlot(0)) hands->haveWeapon = false;
  }
  if (PlayerStatusComponent) PlayerStatusComponent->zoomed = false;

  WeaponUnit* current = CurrentWeaponUnitComponent.get();
  SightsControl* sights = SightsControlComponent.get();
  if (current && current->useLight) {
    for (const Ref<GameObject>* light : {&current->lightConeMesh, &current->spot, &current->point}) {
      if (GameObject* o = light->get()) o->SetActive(false);
    }
  }
  // An unfinished reload is abandoned. This test reads sights->reloading, so it has to come before
  // the line that clears it.
  if (current && sights && current->bulletsToReload != current->bulletsPerClip && sights->reloading) {
    Trigger(current->weaponAnimator.get(), "Neutral");
    current->bulletsReloaded = 0;
  }
  if (sights) sights->reloading = false;
  if (current) current->StopRoutine(WeaponUnit::kReloadRoutine);

  // Opens the window in which OnFrame reports switching and further switch input is blocked.
  switchTime = Time::Now();
  const float sinceLoad = Time::SinceSceneLoad();
  if (sinceLoad > kSoundGrace) {
    if (!offhandThrowActive && aSource && changesnd) {
      // The switch is a sound effect: it follows the "Sound" level, full while the
      // player has never moved that slider, like the button clicks.
      KeyValueStore& store = Engine::Current().store();
      const float sound = store.HasKey(keys::kSound) ? store.GetFloat(keys::kSound) : 1.0f;
      aSource->PlayOneShot(changesnd, sound);
    }
    if (Animator* cam = CameraAnimatorComponent.get()) {
      cam->SetSpeed(1.0f);
      cam->SetTrigger("CamSwitch");
    }
  }
  GameObject* putAway = currentWeapon >= 0 && currentWeapon < slotCount() ? weaponOrder[static_cast<std::size_t>(currentWeapon)].get() : nullptr;
  const PlayerMover* mover = PlayerMoverComponent.get();
  const bool running = mover && (mover->canRun || mover->proneMove);
  if (putAway && putAway->activeSelf()) {
    if (running) {
      Trigger(WeaponObjAnimatorComponent.get(), "SprintBack");
      if (current) current->sprintAnim = true;
    } else {
      Trigger(WeaponObjAnimatorComponent.get(), "Switch");
    }
  }
  // During the first two seconds of a scene the lowering move and the wait are skipped, so the
  // starting weapon comes up at once.
  if (sinceLoad > kInputGrace) {
    if (sights) sights->switchMove = current && current->verticalWeapon && !isOffhandThrow ? -1.2f : -0.4f;
    co_await WaitSeconds{kLowerDelay};
  }

  // Phase two: every other slot goes away, the chosen one comes up.
  for (int i = 0; i < slotCount(); ++i) {
    GameObject* slot = weaponOrder[static_cast<std::size_t>(i)].get();
    if (!slot) continue;
    CurWeaponObjAnimatorComponent = slot->GetComponent<Animator>();
    WeaponUnit* unit = slot->GetComponent<WeaponUnit>();
    if (i != index) {
      slot->transform().SetPosition(myTransform->Position());
      if (slot->activeSelf()) {
        Trigger(CurWeaponObjAnimatorComponent.get(), "SprintBack");
        if (WeaponUnit* now = CurrentWeaponUnitComponent.get()) now->sprintAnim = true;
      }
      if (unit) unit->sprintState = true;
      slot->SetActive(false);
      continue;
    }
    // The sights, status and camera control are pointed at the new weapon before its object goes
    // active, so code that runs on activation already finds them updated.
    if (sights) {
      sights->gunObj = slot;
      sights->weaponUnit = unit;
    }
    if (PlayerStatusComponent) PlayerStatusComponent->currentWeaponUnit = unit;
    if (CameraControlComponent) CameraControlComponent->gun = slot;
    CurrentWeaponUnitComponent = unit;
    slot->SetActive(true);
    if (endOffhandThrow && unit) {
      unit->offhandThrowActive = true;
      // Backdating the switch shortens the block after a throw: of the 0.87 second window, 0.37
      // seconds remain.
      switchTime = Time::Now() - 0.5f;
    }
    if (unit) unit->Initialize();
    currentWeapon = index;
    const glm::vec3 local = slot->transform().LocalPosition();
    // The new weapon starts 0.3 below its resting height and rises into place.
    slot->transform().SetLocalPosition(local + glm::vec3(0.0f, local.y - 0.3f, 0.0f));
    if (Time::SinceSceneLoad() > kInputGrace) {
      if (sights) sights->switchMove = 0.0f;
      if (running) {
        Trigger(CurWeaponObjAnimatorComponent.get(), "SprintBack");
        if (unit) unit->sprintAnim = true;
      } else {
        Trigger(CurWeaponObjAnimatorComponent.get(), "SwitchReverse");
      }
    } else {
      Trigger(CurWeaponObjAnimatorComponent.get(), "IdleForward");
    }
  }
}

void PlayerWeapons::SelectCustomWeapon(int index) {
  // During the lowering delay currentWeapon is still the old slot, so asking for that slot then is
  // ignored and the switch under way continues.
  if (index == currentWeapon) return;
  Select(index);
  // The firing control follows the choice even when the switch is refused.
  if (GameManager* control = FindObjectOfType<GameManager>()) control->CurrentWeapon = UnitOfSlot(index);
}

// ---------------------------------------------------------------- drops and counts

void PlayerWeapons::DropWeapon(int weapon) {
  WeaponUnit* unit = UnitOfSlot(weapon);
  if (!unit || !unit->haveWeapon) return;
  // Ownership goes first, so the recount below covers only what is left, and a second drop of the
  // same slot returns early.
  unit->haveWeapon = false;

  KeyValueStore& store = Engine::Current().store();
  if (aSources.size() > 1 && aSources[1]) {
    aSources[1]->SetVolume(store.HasKey(keys::kMusic) ? store.GetFloat(keys::kMusic) : 0.0f);
    aSources[1]->Stop();
  }

  const float forwardInput = PlayerMoverComponent ? PlayerMoverComponent->inputY : 0.0f;
  // The throw follows the player's movement: 8 when moving forward, 4 when standing, 2 when moving
  // back. After death it is 4 when moving forward and 2 otherwise.
  float strength = 4.0f;
  if (deadDropped) {
    strength = forwardInput > 0.0f ? 4.0f : 2.0f;
  } else if (forwardInput > 0.0f) {
    strength = 8.0f;
  } else if (forwardInput < 0.0f) {
    strength = 2.0f;
  }
  if (currentWeapon != 0 && (deadDropped || currentWeapon != backupWeapon)) dropWeapon = true;
  UpdateTotalWeapons();

  if (unit->weaponDropObj && playerObj && mainCamTransform) {
    const bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
    const Transform& player = playerObj->transform();
    const glm::vec3 from = thirdPerson ? player.Position() : mainCamTransform->Position();
    const glm::vec3 forward = player.Forward();
    GameObject& copy = Engine::Current().Instantiate(*unit->weaponDropObj, from + 0.25f * forward - 0.25f * kUp,
                                                     mainCamTransform->Rotation());
    if (RigidBody* body = copy.GetComponent<RigidBody>()) {
      Random& random = Random::Global();
      body->AddForce(strength * forward, ForceMode::Impulse);
      // Each axis picks its spin direction at random, so dropped copies do not all tumble the same
      // way.
      body->AddRelativeTorque(kUp * (random.Value() > 0.5f ? 7.0f : -7.0f), ForceMode::Impulse);
      body->AddRelativeTorque(kRight * (random.Value() > 0.5f ? 7.0f : -7.0f), ForceMode::Impulse);
    }
  }

  if (deadDropped) {
    Select(0);
    return;
  }
  if (totalWeapons != 0) return;  // the next frame's next-selection picks a weapon
  if (currentWeapon == 0 || currentWeapon == backupWeapon) return;
  const bool backupOwned = backupUnit_ && backupUnit_->haveWeapon;
  const float hitPoints = PlayerStatusComponent ? PlayerStatusComponent->hitPoints : 0.0f;
  // Reached when no counted weapon is left. The backup is outside that count, so it is checked
  // separately; without it, or with hit points at 1 or less, the player ends with empty hands.
  Select(backupOwned && hitPoints > 1.0f ? backupWeapon : 0);
}

void PlayerWeapons::UpdateTotalWeapons() {
  totalWeapons = 0;
  // Starts at 1 to leave out the empty hands. Owning the backup and two other counted weapons
  // gives 2.
  for (int i = 1; i < slotCount(); ++i) {
    const WeaponUnit* unit = UnitOfSlot(i);
    if (unit && unit->haveWeapon && unit->addsToTotalWeaps) ++totalWeapons;
  }
}

void PlayerWeapons::GiveAllWeaponsAndAmmo() {
  for (auto& ref : weaponUnits) {
    if (WeaponUnit* unit = ref.get()) {
      unit->haveWeapon = true;
      unit->ammo = unit->maxAmmo;
    }
  }
}

}  // namespace marksman
