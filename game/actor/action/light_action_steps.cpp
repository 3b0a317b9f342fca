/*
 * Holds per-frame steps for light actors, each working on the action's modules and checking the
 * pointers it is given. The request and watch-list steps go through the actor manager, using the
 * status module's index, flags and owner. The turn and the carry read the module that
 * motnode::FacingModule picks but write to the action's own Position module, which may be a
 * different one. The table choice touches no actor and turns two indices and a mode into six ids.
 */
#include "game/actor/action/light_action_steps.h"

#include <algorithm>
#include <cmath>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_watch_list.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_motion_ids.h"

namespace {

constexpr uint16_t kRequestHide = 0x10;
constexpr uint16_t kRequestShow = 0x20;
constexpr uint16_t kRequestUnserved = 0x1 | 0x2;
constexpr uint32_t kHiddenFlags = 0xD480;
constexpr uint32_t kRegisterFlag = 0x100;
constexpr float kTurnPerTick = 0.17453292f;  // 10 degrees

// The motion-id table's rows.
constexpr int32_t kRowLength = kMotionTypeRowLength;
constexpr int32_t kRowW6 = 6 * kRowLength;
constexpr int32_t kRowW7 = 7 * kRowLength;
constexpr int32_t kRowC1 = kWeaponTypeRowFirst;
constexpr int32_t kRowC2 = kWeaponTypeRowAltFirst;
constexpr int32_t kCharacterRowLength = kWeaponTypeRowLength;

int32_t ReadRow(const ActorRscTables* tables, int32_t first, int32_t length, int32_t i) {
  // The index is checked against its own row, because a larger one would still land inside the
  // table and read an entry of the next row.
  if (tables == nullptr || i < 0 || i >= length) return -1;
  return ReadActorRscTableValue(tables, CharaMotionIdTable, first + i);
}

int32_t W(const ActorRscTables* tables, int32_t row, int32_t b) { return ReadRow(tables, row * kRowLength, kRowLength, b); }

}  // namespace

void ServeLightRequestWord(CActModuleActionBase* action) {
  ActorManager* manager = GetActorManager();
  CActModuleStatusBase* status = action != nullptr ? action->status : nullptr;
  if (manager == nullptr || status == nullptr || status->index < 0 || status->index > kLastActorIndex) return;
  // A reference into the manager's table: clearing a bit here consumes the request, so it is
  // served once.
  uint16_t& word = manager->holdFlags[status->index];
  if (word == 0) return;
  word = static_cast<uint16_t>(word & ~kRequestUnserved);
  if ((word & kRequestHide) != 0) {
    status->SetFlags(kHiddenFlags, 0);
    word = static_cast<uint16_t>(word & ~kRequestHide);
  }
  // Tested after the hide request, so a word with both bits set ends with the hidden flags
  // cleared: 0x30 sets them, then clears them, and leaves 0.
  if ((word & kRequestShow) != 0) {
    status->ClearFlags(kHiddenFlags, 0);
    word = static_cast<uint16_t>(word & ~kRequestShow);
  }
}

void RegisterLightActor(CActModuleActionBase* action) {
  ActorManager* manager = GetActorManager();
  CActModuleStatusBase* status = action != nullptr ? action->status : nullptr;
  if (manager == nullptr || status == nullptr || (status->FirstFlags() & kRegisterFlag) == 0) return;
  AddActorToWatchList(&manager->watchList, status->owner);
}

void AdvanceLightTotalTime(CActModuleActionBase* action) {
  if (action == nullptr) return;
  action->totalTime = std::min(action->totalTime + action->frameStep, kActorClockLimit);
}

float TurnTowardInput(CActModuleActionBase* action) {
  if (action == nullptr || action->input == nullptr || action->position == nullptr) return 0.0f;
  CActModulePositionBase* active = motnode::FacingModule(action);
  if (active == nullptr || !action->input->HasDirection()) return 0.0f;
  const float from = active->Rotation.y;
  // The absolute value keeps the limit from going negative when frameStep does. A frameStep of 2
  // allows about 0.349 radians, 20 degrees.
  const float limit = std::fabs(action->frameStep) * kTurnPerTick;
  const float turn = AngleStepToward(from, action->input->GetDirection(), limit);
  // The new yaw is built from the active module's yaw, not from the one being overwritten, so the
  // two modules cannot drift apart through this step.
  action->position->Rotation.y = WrapAngle(from + turn);
  return turn;
}

void CarryOnStageGimmick(CActModuleActionBase* action, bool viaMotionOffset) {
  if (action == nullptr || action->position == nullptr) return;
  CActModulePositionBase* active = motnode::FacingModule(action);
  CActModulePositionBase* position = action->position;
  // Taken by value, because the active module may be the very Position module that is moved below.
  const hxgl::S_VECTOR4 from = active->Position;
  const hxgl::S_VECTOR4 move{from.x - active->PreviousPosition.x, from.y - active->PreviousPosition.y,
                             from.z - active->PreviousPosition.z, 0.0f};
  hxgl::S_VECTOR4 corrected{};
  if (!WallSweep(from, move, active->GetGroundSurfaceId(), false, &corrected)) {
    // Clearing the correction here keeps a displacement from an earlier frame from lingering once
    // the contact is gone.
    position->CollisionCorrection = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  // The gimmick's displacement is how far the first corrected form moved
  // the actor.
  hxgl::S_VECTOR4 shift{corrected.x - from.x, corrected.y - from.y, corrected.z - from.z, 0.0f};
  position->CollisionCorrection = shift;
  if (viaMotionOffset) position->AddMotionOffset(&shift);
  // The shift is added rather than the corrected point copied, since this module may stand
  // elsewhere than the active one: a sweep from x 10 to 10.5 moves it by 0.5 from its own place.
  position->Position.x += shift.x;
  position->Position.y += shift.y;
  position->Position.z += shift.z;
}

bool UsesAlternativeLightTables(uint32_t actorModes, int32_t b) {
  if ((actorModes & 0x4) != 0) return true;
  // Mode 0x8 alone depends on b: 99 and 177 qualify, 100 and 176 do not, and a negative b never
  // does.
  return (actorModes & 0x8) != 0 && ((b >= 0 && b <= 99) || (b >= 177 && b <= 180));
}

void ChooseLightNodeTableIds(const ActorRscTables* tables, int32_t a, int32_t b, bool alternative,
                             int32_t ids[kLightNodeTableCount]) {
  if (ids == nullptr) return;
  if (alternative) {
    // The one entry here that can depend on a. Under mode 0x8 with b in 177..180 it comes from row
    // W7 like the next four.
    ids[0] = b >= 0 && b <= 99 ? ReadRow(tables, kRowC2, kCharacterRowLength, a)
                               : ReadRow(tables, kRowW7, kRowLength, b);
    for (int32_t i = 1; i <= 4; ++i) ids[i] = ReadRow(tables, kRowW7, kRowLength, b);
    ids[5] = W(tables, 4, b);
    return;
  }
  ids[0] = b >= 100 ? ReadRow(tables, kRowW6, kRowLength, b) : ReadRow(tables, kRowC1, kCharacterRowLength, a);
  // Table i reads row i - 1: table 3 with b = 150 reads entry 2 * 255 + 150 = 660.
  for (int32_t i = 1; i < kLightNodeTableCount; ++i) ids[i] = W(tables, i - 1, b);
}
