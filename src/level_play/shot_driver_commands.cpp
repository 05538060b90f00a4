/*
 * Lets a script aim and shoot as a player would, and reports the state that results. Each command
 * looks the scene up afresh, so scripts keep working when objects come and go between steps.
 * Choosing a target, testing that it is visible and turning the view all use the same aim point,
 * so the line tested is the line looked along. Firing goes through queued pointer events instead
 * of calling the weapon, so a covered control blocks it. The list of targets that can score serves
 * both the choice of the next target and the dump's count.
 */
#include "level_play/shot_driver_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "first_person/player_weapons.h"
#include "level_play/bullet_detecte.h"
#include "level_play/game_manager.h"
#include "platform/core/engine.h"
#include "platform/driver/script_driver.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/fpkit/health_component.h"
#include "platform/fpkit/look_control.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/sights_control.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace marksman {

using namespace platform;

namespace {

// The middle of what can be hit of an object: its collider's centre.
glm::vec3 AimPoint(const GameObject& o) {
  // The collider's centre is in the object's own space, so it has to be transformed to a world
  // point. An object without a collider is aimed at by its position.
  if (const Collider* c = o.GetComponent<Collider>()) return o.transform().TransformPoint(c->center());
  return o.transform().Position();
}

// A collider component alone is not enough: one that is no longer in the physics world gives null
// here, and its object then drops out as a target.
Collider* LiveCollider(const GameObject& o) {
  Collider* c = o.GetComponent<Collider>();
  return c && c->inWorld() ? c : nullptr;
}

struct View {
  LookControl* look = nullptr;
  glm::vec3 eye{0.0f};
};

// Empty when the scene has no LookControl. The eye is a copy of the position at this moment, so
// take a new view for each command.
std::optional<View> PlayerView() {
  LookControl* look = FindObjectOfType<LookControl>();
  if (!look) return std::nullopt;
  View v;
  v.look = look;
  // The camera is the look root's child; its place is the eye.
  Transform& root = look->transform();
  v.eye = root.ChildCount() > 0 ? root.GetChild(0)->Position() : root.Position();
  return v;
}

bool InSight(const glm::vec3& eye, const GameObject& target) {
  const glm::vec3 to = AimPoint(target) - eye;
  const float distance = glm::length(to);
  // With the eye practically on the aim point there is no direction left to cast along, so the
  // target counts as seen.
  if (distance < 1e-4f) return true;
  // The ray runs one unit past the aim point, for example 21 for a target 20 away, so it does not
  // end exactly at the centre.
  auto hit = Physics::Raycast(eye, to, distance + 1.0f, kShotMask, TriggerQuery::Ignore);
  // Only a hit on the target's own object counts; a collider on another object, even a child of
  // the target, means not in sight.
  return hit && &hit->gameObject() == &target;
}

// The direction is taken from the eye, not from the look root, since the two can be at different
// places.
void Aim(const View& view, const GameObject& target) {
  view.look->LookAlong(AimPoint(target) - view.eye);
}

}  // namespace

std::vector<GameObject*> TargetsThatCanScore() {
  std::vector<GameObject*> out;
  for (BulletDetecte* t : Engine::Current().FindObjectsOfType<BulletDetecte>()) {
    GameObject& o = t->gameObject();
    // An object already marked for destruction can still turn up in the search, so it is skipped
    // here.
    if (o.destroyRequested()) continue;
    if (LiveCollider(o)) {
      out.push_back(&o);
      continue;
    }
    // A person's points sit on a child without a collider: the target is the
    // person, who scores on every hit until brought down.
    GameObject* person = o.Parent();
    HealthComponent* health = person ? person->GetComponent<HealthComponent>() : nullptr;
    // The person needs health, must not be dead or about to be destroyed, and must have a live
    // collider, because the person and not the child is what gets returned and aimed at.
    if (!health || health->dead() || person->destroyRequested() || !LiveCollider(*person)) continue;
    out.push_back(person);
  }
  return out;
}

void RegisterShotDriverCommands(ScriptDriver& driver) {
  driver.RegisterCommand("aim", [](ScriptDriver& d, const ScriptLine& line) {
    // The first argument is the command's own name, so a usable line has at least two.
    if (line.args.size() < 2) return ScriptStep::Fail("missing argument: usage: aim NAME");
    GameObject* target = d.engine().FindObject(line.args[1]);
    if (!target) return ScriptStep::Fail("no active object named \"" + line.args[1] + "\"");
    auto view = PlayerView();
    if (!view) return ScriptStep::Fail("aim: there is no player view in this scene");
    Aim(*view, *target);
    return ScriptStep::Done();
  });

  driver.RegisterCommand("aim-next", [](ScriptDriver&, const ScriptLine&) {
    auto view = PlayerView();
    if (!view) return ScriptStep::Fail("aim-next: there is no player view in this scene");
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (GameObject* t : TargetsThatCanScore()) {
      const float distance = glm::length(AimPoint(*t) - view->eye);
      // The cheap distance test comes first and spares a ray. With visible targets at 40, 25 and
      // 30, the first two are taken in turn and the third is dropped without a cast; were the one
      // at 25 hidden, 30 would win. On a tie the earlier one stays.
      if (distance >= bestDistance || !InSight(view->eye, *t)) continue;
      best = t;
      bestDistance = distance;
    }
    if (best) Aim(*view, *best);
    // Finding no target is still a success, so the script carries on with the view unchanged.
    return ScriptStep::Done();
  });

  driver.RegisterCommand("fire", [](ScriptDriver& d, const ScriptLine& line) {
    if (line.args.size() < 2) return ScriptStep::Fail("missing argument: usage: fire SECONDS");
    auto seconds = ParseNumber(line.args[1]);
    if (!seconds || *seconds < 0) return ScriptStep::Fail("not a number of seconds: \"" + line.args[1] + "\"");
    Engine* engine = &d.engine();
    UiSystem* ui = engine->GetService<UiSystem>();
    if (!ui) return ScriptStep::Fail("fire: there is no canvas in this run");
    // Positions and the covering test below depend on the layout, so it is brought up to date
    // first.
    ui->Layout();
    // The finger goes where the fire control is; it reaches the control only
    // when nothing covers it.
    int pointer = -1;
    glm::vec2 at{0.0f};
    GameObject* control = engine->FindObject(kFireControlName);
    RectTransform* rect = control ? control->GetComponent<RectTransform>() : nullptr;
    if (!rect || !rect->canvas()) {
      Log("driver: fire: the fire control is not on screen; the press reaches nothing");
    } else {
      at = rect->ScreenCenter();
      const UiBehaviour* reached = ui->PressTargetAt(at);
      // A press that lands on a child of the control, such as its label, counts as reaching it.
      if (reached && (&reached->gameObject() == control || reached->transform().IsChildOf(control->transform()))) {
        pointer = ui->AcquireScriptPointer();
        if (pointer < 0) return ScriptStep::Fail("fire: too many scripted pointers are held down");
        ui->QueuePointer({PointerPhase::Down, pointer, at});
      } else {
        const UiSystem::Element* top = ui->Raycast(at);
        Log("driver: fire: the fire control is covered by " +
            (top ? "\"" + top->graphic->gameObject().name() + "\"" : std::string("something")) +
            "; the press reaches nothing");
      }
    }
    // The wait runs its full length even when the press reached nothing, so the script's timing is
    // the same either way.
    const double until = engine->time().realTime + *seconds;
    // The step is checked after this handler has returned, so the lambda copies its values and
    // pointers and must not capture local variables by reference.
    return ScriptStep::Until("the fire control to be held " + line.args[1] + " s", [engine, ui, pointer, at, until] {
      // The small tolerance keeps rounding in the sum from costing an extra check.
      if (engine->time().realTime + 1e-6 < until) return false;
      // The pointer is still -1 when no press was queued; then there is nothing to lift or give
      // back.
      if (pointer >= 0) {
        ui->QueuePointer({PointerPhase::Up, pointer, at});
        ui->ReleaseScriptPointer(pointer);
      }
      return true;
    });
  });

  driver.AddDumpSection("shot", [](nlohmann::json& dump) {
    nlohmann::json shot;
    shot["BULLETSLeft"] = GameManager::BULLETSLeft;
    shot["fireCanceled"] = GameManager::fireCanceled;
    shot["targetsLeft"] = TargetsThatCanScore().size();
    // Without a game manager these keys are left out, while the static values above are still
    // written.
    if (GameManager* control = GameManager::instance.get()) {
      shot["fireReady"] = control->fireReadyNow();
      if (WeaponUnit* unit = control->CurrentWeapon.get()) {
        shot["magazine"] = unit->bulletsLeft;
        shot["slot"] = unit->weaponNumber;
        if (unit->PlayerStatusComponent) shot["zoomed"] = unit->PlayerStatusComponent->zoomed;
        if (unit->sights) shot["fieldOfView"] = unit->sights->fieldOfView;
      }
    }
    if (auto view = PlayerView()) {
      shot["yaw"] = view->look->horizontal;
      shot["pitch"] = view->look->vertical;
    }
    dump["shot"] = std::move(shot);
  });

  driver.AddDumpSection("guns", [](nlohmann::json& dump) {
    const GameManager* control = GameManager::instance.get();
    if (!control) return;
    const auto& locks = control->LevelLocks();
    const auto& ticks = control->LevelTicks();
    // Panels count as open only if they are really visible, parents included. Locks and ticks use
    // their own switch instead, so they report correctly while the panel around them is closed.
    auto shown = [](const Ref<GameObject>& o) { return o.alive() && o->activeInHierarchy(); };
    auto on = [](const Ref<GameObject>& o) { return o.alive() && o->activeSelf(); };
    nlohmann::json guns;
    guns["side"] = control->SideName();
    guns["panelOpen"] = shown(control->GunsPanel);
    guns["shopOpen"] = shown(control->ShopPanel);
    guns["infoOpen"] = shown(control->infoPanel);
    nlohmann::json locked = nlohmann::json::array();
    // Positions count from 0: with the second and third locks on, the list is [1, 2].
    for (std::size_t i = 0; i < locks.size(); ++i) {
      if (on(locks[i])) locked.push_back(i);
    }
    guns["locked"] = std::move(locked);
    int tick = -1;
    // Should several ticks be on, the last one wins: positions 1 and 3 give 3.
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      if (on(ticks[i])) tick = static_cast<int>(i);
    }
    guns["tick"] = tick;
    if (WeaponUnit* unit = control->CurrentWeapon.get()) guns["slot"] = unit->weaponNumber;
    // The inventory's own idea of the slot: during a switch it runs ahead of the weapon in hand.
    if (PlayerWeapons* inventory = control->FpsWeapon.get()) {
      guns["inventorySlot"] = inventory->currentWeapon;
      guns["switching"] = inventory->switching;
    }
    dump["guns"] = std::move(guns);
  });
}

}  // namespace marksman
