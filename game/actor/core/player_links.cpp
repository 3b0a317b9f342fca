/*
 * Tracks which actor each of the two players is linked to and keeps the visible beams in step with
 * it. Contacts record a target and a touch bit, the state step consumes that bit and moves between
 * idle, ready, engaged and cool-down, and the finishing step starts, places or stops effects from
 * the resulting state. All three share one PlayerLinkRecords, whose actors are held as handles, so
 * an actor that has gone is noticed when its handle is resolved.
 */
#include "game/actor/core/player_links.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/player_link_records.h"

namespace {

constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
constexpr int32_t kEngageEvent = 20;
constexpr float kEngageDistance = 200.0f;

// The actor index a live handle names; -1 for a stale or empty one.
int32_t LiveIndex(uint32_t handle) {
  return handle != kNoHandle && IsActorHandleAlive(handle) ? static_cast<int32_t>(handle & 0xFFFFFFu) : -1;
}

// Engagement on either side is enough, so the link lasts until both actions have dropped it.
bool Engaged(CActDataBase* player, CActDataBase* target) {
  return player->GetAction()->engagement != 0 || target->GetAction()->engagement != 0;
}

// Both accept the engagement event: both take bit 0x100 of the high flag
// half, and the target is placed 200 in front of the player on the ground.
void PlaceEngagedTarget(CActDataBase* player, CActDataBase* target) {
  CActModuleActionBase* pa = player->GetAction();
  CActModuleActionBase* ta = target->GetAction();
  if (pa->TestActionState(kEngageEvent) && ta->TestActionState(kEngageEvent)) {
    pa->actionFlags |= uint64_t{0x100} << 32;
    ta->actionFlags |= uint64_t{0x100} << 32;
    const CActModulePositionBase* own = player->GetPosition();
    // A Rotation.y of half pi gives angle 0, which puts the point 200 along +z from the player; a
    // rotation of 0 puts it 200 along -x.
    const float angle = WrapAngleOnce(own->Rotation.y - hxgl::kHalfPi);
    // (0, 0, 200) turned about y by the angle.
    hxgl::S_VECTOR4 point{own->Position.x + std::sin(angle) * kEngageDistance, own->Position.y,
                          own->Position.z + std::cos(angle) * kEngageDistance, 1.0f};
    hxgl::S_VECTOR4 normal{};
    int32_t kind = -1;
    // The query starts at the player's height, and its result then replaces that height.
    point.y = GetActorServices().groundHeightAt(&point, &normal, &kind);
    SetActorDirection(GetActorManager(), target->GetStatus()->index, target->GetPosition()->Rotation.y, &point);
  }
  // Done on each engaged step, even when the event test above failed, but not for a target that
  // carries a player status bit.
  if ((target->GetStatus()->FirstFlags() & kStatusPlayerMask) == 0) target->GetInput()->SetInputWord(0x4000008);
}

}  // namespace

void RegisterPlayerTarget(int32_t actorIndex, PlayerLinkRecords* records, int32_t side) {
  if (side != 0 && side != 1) return;
  const int32_t player0 = GetPlayerActorIndex(0);
  const int32_t player1 = GetPlayerActorIndex(1);
  const bool isPlayer = actorIndex == player0 || actorIndex == player1;
  if (records->state[side] != 1) return;
  // Player 1 can't target player 0, while the reverse is allowed; two players therefore never hold
  // each other as targets.
  if (side == 1 && actorIndex == player0) return;
  if (!isPlayer) {
    const ActorUnitStatusRecord unit = UnitStatusRecordOf(actorIndex);
    if (actorIndex < 0 || actorIndex >= kUnitActorLimit || (unit.flags & 0x24u) == 0) return;
  }
  if (!IsActorCode22Ready(actorIndex)) return;
  if (LiveIndex(records->targetHandle[1 - side]) == actorIndex) return;
  const int32_t current = LiveIndex(records->targetHandle[side]);
  // A live target is not displaced by another unit, only by a player's actor. The same actor
  // passes, which renews its touch bit.
  if (current >= 0 && current != actorIndex && !isPlayer) return;
  uint32_t handle = kNoHandle;
  if (!MakeActorHandle(actorIndex, &handle)) return;
  records->targetHandle[side] = handle;
  // StepPlayerLinks clears this bit in state 1, so contact has to be registered again before the
  // next step to keep the target.
  records->touchFlags |= 1u << side;
}

void StepPlayerLinks(PlayerLinkRecords* records, float ticks) {
  for (int32_t p = 0; p < 2; ++p) {
    const int32_t own = GetPlayerActorIndex(p);
    CActDataBase* player = ActorAt(own);
    const uint32_t touch = 1u << p;
    switch (records->state[p]) {
      case 0:
        // Player 1 stays idle while player 0 has it as target, so one pair does not form two
        // links.
        if (p == 1 && LiveIndex(records->targetHandle[0]) == GetPlayerActorIndex(1) &&
            GetPlayerActorIndex(1) >= 0) {
          break;
        }
        if (IsActorCode22Ready(own)) records->state[p] = 1;
        break;
      case 1: {
        CActDataBase* target = ActorAt(LiveIndex(records->targetHandle[p]));
        // Tested before the touch bit, so an engagement begins even if this step saw no contact.
        if (player != nullptr && target != nullptr && Engaged(player, target)) {
          records->state[p] = 2;
          break;
        }
        if ((records->touchFlags & touch) == 0) {
          // Without a fresh touch the target is forgotten but the player stays ready for the next
          // one.
          records->targetHandle[p] = kNoHandle;
        } else {
          if (!IsActorCode22Ready(own)) records->state[p] = 0;
          // Player 0's claim wins: if it has targeted player 1, player 1 gives up its own target
          // and goes idle.
          if (p == 1 && own >= 0 && LiveIndex(records->targetHandle[0]) == own) {
            records->targetHandle[1] = kNoHandle;
            records->state[1] = 0;
          }
        }
        records->touchFlags &= ~touch;
        break;
      }
      case 2: {
        CActDataBase* target = ActorAt(LiveIndex(records->targetHandle[p]));
        if (target == nullptr) {
          records->targetHandle[p] = kNoHandle;
          records->state[p] = 0;
        } else if (player == nullptr || !Engaged(player, target)) {
          // The target handle is kept here; once the player is ready again, state 1 drops it
          // unless a touch or a new engagement holds it.
          records->state[p] = 0;
        } else {
          PlaceEngagedTarget(player, target);
        }
        break;
      }
      case 3:
        // Element 1 is the remaining time: 30 at 2 ticks a step ends the cool-down on the 15th
        // step.
        records->timer[p][1] -= ticks;
        if (records->timer[p][1] <= 0.0f) records->state[p] = 0;
        break;
      default:
        break;
    }
  }
}

bool MakeTetherBeamSpan(CActDataBase* player, CActDataBase* target, int32_t node, hxgl::S_MATRIX44* span) {
  if (player == nullptr || target == nullptr || span == nullptr) return false;
  // A node matrix's fourth row is the node's place (w 1).
  const hxgl::S_MATRIX44* a = player->GetModel()->GetNodeMatrix(node);
  const hxgl::S_MATRIX44* b = target->GetModel()->GetNodeMatrix(node);
  if (a == nullptr || b == nullptr) return false;
  const hxgl::S_VECTOR4 from{a->m[3][0], a->m[3][1], a->m[3][2], 1.0f};
  const hxgl::S_VECTOR4 to{b->m[3][0], b->m[3][1], b->m[3][2], 1.0f};
  const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  // The distance is the stretch: nodes offset by (3, 0, 4) give 5.
  return MakeSpanTransform(&from, &to, std::sqrt(dx * dx + dy * dy + dz * dz), span);
}

void FinishPlayerLinks(PlayerLinkRecords* records) {
  const ActorServices& services = GetActorServices();
  const ActorManager* manager = GetActorManager();
  for (int32_t p = 0; p < 2; ++p) {
    CActDataBase* player = ActorAt(GetPlayerActorIndex(p));
    const int32_t targetIndex = LiveIndex(records->targetHandle[p]);
    CActDataBase* target = ActorAt(targetIndex);
    const uint32_t partner = records->partnerHandle[p];
    const int32_t partnerIndex = LiveIndex(partner);
    // A live partner that is not the current target makes the link invalid. The beams are then
    // cleared and the partner dropped, so a later call can start beams for the new target.
    const bool valid = records->state[p] != 0 && player != nullptr && target != nullptr &&
                       (partnerIndex < 0 || partnerIndex == targetIndex) && player->GetModel()->IsLoaded() &&
                       target->GetModel()->IsLoaded();
    if (valid) {
      const uint32_t index = partner & 0xFFFFFFu;
      // The low 24 bits are the actor index and the top 8 its generation: 0x05000012 is index 18,
      // generation 5. The range test must come before the array reads. An actor leaving play
      // counts as gone although its handle still matches.
      const bool partnerGone = partner == kNoHandle || index > static_cast<uint32_t>(kLastActorIndex) ||
                               manager->generations[index] != (partner >> 24) || manager->actors[index] == nullptr ||
                               (manager->actors[index]->GetStatus()->FirstFlags() & kStatusLeavingPlay) != 0;
      if (partnerGone) {
        // The old beams are stopped before the restart so none is left running without a handle;
        // action effects are not touched.
        for (uint32_t& handle : records->linkEffect[p]) {
          if (handle != 0) services.stopEffect(handle);
          handle = 0;
        }
        services.startLinkEffects(records, p);
      } else {
        for (int32_t i = 0; i < 2; ++i) {
          const uint32_t handle = records->linkEffect[p][i];
          hxgl::S_MATRIX44 span;
          // A beam whose span can't be built is simply not placed this frame.
          if (handle != 0 && MakeTetherBeamSpan(player, target, kTetherBeamNodes[i], &span)) {
            services.placeEffect(handle, &span);
          }
        }
      }
    } else {
      // The sparks on the end nodes go with the beams: left running they
      // would stay on the models, the target's after it left play.
      ClearPlayerLinkEffects(records, p);
      records->partnerHandle[p] = kNoHandle;
    }
    const float* timer = records->timer[p];
    // Remaining equals start only until StepPlayerLinks first subtracts ticks, so this has to run
    // before that step. It does not depend on the link being valid, and a timer of 0 starts
    // nothing.
    if (timer[1] > 0.0f && timer[1] == timer[0]) {
      if (player != nullptr) services.startActionEffect(61, player->GetStatus()->index);
      if (target != nullptr) services.startActionEffect(61, targetIndex);
    }
  }
}
