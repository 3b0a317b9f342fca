/*
 * Turns a spawn request into a live actor in a fixed order: create it for its kind, wire and place
 * its modules, write the request's own words, bind an edit appearance, then start the modules. The
 * object form shares the creation and wiring but binds no appearance and can stop before the
 * start. The appearance functions choose by kind, index and character, and leave their answer in
 * the Status module as a slot number plus one flag. The ground functions work on points and
 * requests, so a request has to be grounded before it is spawned.
 */
#include "game/actor/core/actor_spawn.h"

#include <algorithm>
#include <cstring>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/spawn_request.h"
#include "game/data/state/character_record.h"

namespace {

// The category is worked out once and given to both the creation and the Status module, so the two
// agree. A null actor means nothing was wired and the caller must stop.
CActDataBase* CreateFromRequest(const SpawnRequest& request, ActorManager* manager) {
  const int32_t category = CategoryForKind(request.kind);
  CActDataBase* actor = CreateActData(request.kind, manager, request.actorIndex, category);
  if (actor == nullptr) return nullptr;
  InitSpawnedActor(actor, request.kind, request.actorIndex, category, request.position, request.orientation);
  return actor;
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

uint32_t ActorFlags() { return GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed); }

void SetAppearance(CActModuleStatusBase* status, int32_t editSlot) {
  status->editSlot = editSlot;
  status->SetFlags(0, kStatusSecondEditData);
}

// Only the flag goes; the old slot number stays in editSlot, so the number alone does not show
// that an appearance is bound.
void ClearAppearance(CActModuleStatusBase* status) { status->ClearFlags(0, kStatusSecondEditData); }

// Vehicles: the edit horse of the vehicle id (ids 30..229 are edit horses
// 0..199) when its record is in use.
void BindVehicleAppearance(CActModuleStatusBase* status, const SpawnRequest& request) {
  const int32_t vehicle = request.parameter[1];
  const uint32_t flags = ActorFlags();
  // The binding is left untouched only when all four tests fail: vehicle 300 on index 10 with kind
  // 47 and flag 0x2 clear returns here, while kind 46 would go on.
  if (!InRange(vehicle, 0, 279) && !InRange(request.actorIndex, 150, 153) && request.kind != 46 &&
      (flags & 0x2) == 0) {
    return;
  }
  // Vehicle 30 gives horse 0 and 229 gives 199; vehicle 12 gives -1, which skips the record query
  // below.
  const int32_t horse = InRange(vehicle, 30, 229) ? vehicle - 30 : -1;
  if (horse >= 0 && GetActorServices().isEditSlotUsed(kEditSlotHorse, horse)) {
    SetAppearance(status, horse);
  } else if ((flags & 0x2) != 0) {
    SetAppearance(status, horse);
  } else {
    ClearAppearance(status);
  }
}

// The first rule that matches decides: an edit officer, then the exclusions, then the flag
// override, then the army's soldier edit. Moving the officer test down would let the exclusions
// clear an edit officer.
void BindBattleUnitAppearance(CActModuleStatusBase* status, int32_t kind, int32_t unit) {
  const ActorServices& services = GetActorServices();
  ActorUnitRecord record;
  // A unit off the field (or none at all) keeps whatever binding it had.
  if (!services.unitRecord(unit, &record) || record.group >= 600 || record.state > 1) return;
  const int32_t character = record.character;
  const CharacterRecord row = ReadCharacterRow(character);
  const uint32_t flags = ActorFlags();
  if (IsEditOfficerRow(row)) {
    const int32_t officer = EditOfficerNumber(row);
    if (services.isEditSlotUsed(kEditSlotOfficer, officer) || (flags & 0x8) != 0) {
      SetAppearance(status, officer);
    } else {
      ClearAppearance(status);
    }
    return;
  }
  // Named characters and those drawn from resources of their own never wear
  // an edit appearance; nor do kinds that draw no unit.
  if (InRange(character, 0, 849) || InRange(character, 2308, 2309) || services.isSpecialCharaRsc(character) ||
      !(InRange(kind, 0, 42) || InRange(kind, 49, 66))) {
    ClearAppearance(status);
    return;
  }
  // Either flag puts the selected edit on the unit with no check that its record is in use, and
  // the army's own soldier edit is then not looked at.
  if ((flags & (0x8 | 0x2)) != 0) {
    SetAppearance(status, services.selectedEditNumber());
    return;
  }
  // The range test comes first, so a number outside 0..99 is never used for the slot query and the
  // unit ends up cleared.
  const int32_t soldier = record.armyEditNumber;
  if (InRange(soldier, 0, 99) && services.isEditSlotUsed(kEditSlotSoldier, soldier)) {
    SetAppearance(status, soldier);
  } else {
    ClearAppearance(status);
  }
}

// Unlike the battle rule, an edit officer is bound here without asking whether its slot is in use.
// Characters 2068 and 2069 take the event's edit number, where 0 or less means none.
void BindEventActorAppearance(CActModuleStatusBase* status, int32_t index) {
  const int32_t character = ResolveActorSlotId(index);
  const CharacterRecord row = ReadCharacterRow(character);
  if (IsEditOfficerRow(row)) {
    SetAppearance(status, EditOfficerNumber(row));
  } else if (character == 2068 || character == 2069) {
    const int32_t edit = GetEventEditNumber();
    if (edit > 0) {
      SetAppearance(status, edit);
    } else {
      ClearAppearance(status);
    }
  } else {
    ClearAppearance(status);
  }
}

void BindStillActorAppearance(CActModuleStatusBase* status) {
  const CharacterRecord row = ReadCharacterRow(ResolveActorSlotId(kLastActorIndex));
  if (IsEditOfficerRow(row)) {
    SetAppearance(status, EditOfficerNumber(row));
  } else {
    ClearAppearance(status);
  }
}

// The index picks the rule, and kind matters only to battle units. An index that fits no branch
// keeps the binding it had.
void BindUnitAppearance(CActModuleStatusBase* status, int32_t kind, int32_t index) {
  if (InRange(index, 0, kUnitActorLimit - 1)) {
    BindBattleUnitAppearance(status, kind, index);
  } else if (InRange(index, 300, 449)) {
    BindEventActorAppearance(status, index);
  } else if (index == kLastActorIndex) {
    BindStillActorAppearance(status);
  }
}

}  // namespace

void InitSpawnedActor(CActDataBase* actor, int32_t kind, int32_t index, int32_t category,
                      const float position[4], const uint32_t orientation[4]) {
  CActModuleStatusBase* status = actor->GetStatus();
  status->owner = actor;
  status->kind = kind;
  status->index = index;
  status->category = category;

  CActModuleMotionBase* motion = actor->GetMotion();
  motion->status = status;
  CActModuleModelBase* model = actor->GetModel();
  model->status = status;
  model->motion = motion;

  // Action is given the most partners: input, position, model and behavior besides the status.
  // They are plain pointers to the same actor's modules, so they must all be set before the
  // modules start.
  CActModuleActionBase* action = actor->GetAction();
  action->status = status;
  action->input = actor->GetInput();
  action->position = actor->GetPosition();
  action->model = model;
  action->behavior = actor->GetBehavior();

  actor->GetCollision()->status = status;
  actor->GetInput()->status = status;
  actor->GetEffect()->status = status;
  actor->GetBehavior()->status = status;

  // The rotation is copied bit for bit with no conversion from integer to float: an orientation
  // word of 0x3F800000 arrives as 1.0 radian. The caller's array must be at least as large as
  // Rotation.
  CActModulePositionBase* placed = actor->GetPosition();
  const hxgl::S_VECTOR4 point{position[0], position[1], position[2], position[3]};
  placed->SetPositionFromVector(&point);
  // The orientation words are bit images: word 1 is the facing angle.
  std::memcpy(&placed->Rotation, orientation, sizeof(placed->Rotation));
}

int32_t SpawnActorFromRequest(const SpawnRequest& request, ActorManager* manager) {
  CActDataBase* actor = CreateFromRequest(request, manager);
  if (actor == nullptr) return 0;
  const int32_t kind = request.kind;
  // The kind's own words (the kinds that carry none write nothing) go in
  // before the appearance rule, which reads a vehicle's record number.
  GetActorServices().writeSpawnWords(actor, request);
  // Kinds 46 to 48 take the vehicle rule and 67 to 89 get no binding; every other kind goes to the
  // index rule, which may still do nothing.
  if (InRange(kind, 46, 48)) {
    BindVehicleAppearance(actor->GetStatus(), request);
  } else if (!InRange(kind, 67, 89)) {
    BindUnitAppearance(actor->GetStatus(), kind, request.actorIndex);
  }
  // Starting comes last, so the modules start with their words and appearance already in place.
  StartActorModules(actor);
  return 1;
}

int32_t SpawnActorFromRequestB(const ObjectSpawnRequest& request, ActorManager* manager) {
  CActDataBase* actor = CreateFromRequest(request.base, manager);
  if (actor == nullptr) return 0;
  // The new handle (this manager's generation of the index) goes out
  // whether or not the actor is started: a spawn-only actor is live too.
  if (request.newHandleOut != nullptr) {
    // The generation sits above bit 24 and the index below it: generation 3 with index 1702
    // (0x6A6) gives 0x030006A6.
    const int32_t index = request.base.actorIndex;
    *request.newHandleOut = (uint32_t{manager->generations[index]} << 24) | static_cast<uint32_t>(index);
  }
  // This also returns 1, so the result does not tell a spawn-only actor from a started one; the
  // object words are not written either.
  if (request.bytes[1] != 0) return 1;  // spawn only
  // The kinds that carry no object words write nothing.
  GetActorServices().writeObjectSpawnWords(actor, request);
  StartActorModules(actor);
  return 1;
}

float StageGroundHeight(const hxgl::S_VECTOR4* point) {
  const ActorServices& services = GetActorServices();
  const hxgl::S_VECTOR4 probe{point->x, point->y + 100.0f, point->z, point->w};
  if (!services.isInsideStageArea(&probe)) return 0.0f;
  // The higher surface wins and is then clamped: terrain 120 and collision 135 give 135, while -20
  // and -5 give 0.
  return std::clamp(std::max(services.terrainHeightAt(&probe), services.collisionHeightAt(&probe)), 0.0f,
                    kStageGroundTop);
}

// The 100 taken off cancels the 100 the probe adds: 29,900 goes in and the search starts at
// exactly 30,000.
float StageGroundHeightAt(float x, float z) {
  // StageGroundHeight probes from 100 above the point it is given.
  const hxgl::S_VECTOR4 point{x, kStageGroundTop - 100.0f, z, 1.0f};
  return StageGroundHeight(&point);
}

// Only y is replaced. The old y still matters, because it sets the height the probe starts from.
void SnapSpawnToGround(SpawnRequest* request) {
  const hxgl::S_VECTOR4 point{request->position[0], request->position[1], request->position[2],
                              request->position[3]};
  request->position[1] = StageGroundHeight(&point);
}
