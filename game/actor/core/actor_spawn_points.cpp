/*
 * Turns the spawn calls of the screens and the battle into filled-in requests and passes them to
 * the global actor manager. MakeRequest fills the common part, the entry points add kind-specific
 * parameters or ground the request, and Spawn carries it out. The gallery and talk paths also go
 * through shared state: they write a character's costume byte and unit 0's character first, then
 * spawn at index 0. Those writes therefore have to come before the spawn call that follows them.
 */
#include "game/actor/core/actor_spawn_points.h"

#include <cstring>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/spawn_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"

namespace {

SpawnRequest MakeRequest(int32_t kind, int32_t index, const hxgl::S_VECTOR4* position, float facing) {
  SpawnRequest request;
  InitActorRequestRecord(&request, kind, index);
  // With a null position the request keeps what InitActorRequestRecord put there; the gallery and
  // still actors rely on this.
  if (position != nullptr) {
    request.position[0] = position->x;
    request.position[1] = position->y;
    request.position[2] = position->z;
    request.position[3] = position->w;
  }
  // Copied as bytes, so the word holds the float's own bit pattern with no numeric conversion.
  std::memcpy(&request.orientation[1], &facing, sizeof(facing));
  return request;
}

int32_t Spawn(const SpawnRequest& request) {
  ActorManager* manager = GetActorManager();
  // Without a manager the result is 0, the same value callers get when no actor was made.
  return manager != nullptr ? SpawnActorFromRequest(request, manager) : 0;
}

// The gallery's and the talk screens' stand-in character.
constexpr int32_t kGalleryCharacter = 2065;
constexpr int32_t kGalleryVehicleRider = 2134;

void SetCharacterVariant(int32_t character, int32_t variant) {
  // An id without a row in the table changes nothing. The variant is narrowed to a signed byte
  // when it is stored.
  if (CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), character)) {
    row->costume = static_cast<int8_t>(variant);
  }
}

bool HorseHasFlag(int32_t horse, uint8_t flag) {
  uint8_t flags = 0;
  // A failed record lookup counts as the flag being clear, so callers need no separate test for an
  // unknown horse.
  return GetActorServices().horseRecordFlags(horse, &flags) && (flags & flag) != 0;
}

}  // namespace

int32_t SpawnStillActor(int32_t index, int32_t character) {
  return Spawn(MakeRequest(ChooseStillActorKind(character), index, nullptr, 0.0f));
}

int32_t SpawnStillActorClean(int32_t index, int32_t character) {
  SetCharacterVariant(character, 0);
  return SpawnStillActor(index, character);
}

int32_t SpawnEventActor(const hxgl::S_VECTOR4* position, int32_t index, float facing) {
  return Spawn(MakeRequest(ChooseEventActorKind(index), index, position, facing));
}

int32_t SpawnHorseActorWithId(const hxgl::S_VECTOR4* position, int32_t index, int32_t id, float facing) {
  SpawnRequest request = MakeRequest(47, index, position, facing);
  request.parameter[1] = id;
  return Spawn(request);
}

int32_t SpawnHorseActor(const hxgl::S_VECTOR4* position, int32_t index, int32_t horse, float facing) {
  // A horse without an appearance of its own is shown as horse 0.
  return SpawnHorseActorWithId(position, index, HorseHasFlag(horse, 0x1) ? horse : 0, facing);
}

int32_t SpawnUnitMount(const hxgl::S_VECTOR4* position, int32_t index, int32_t unit, float facing) {
  ActorUnitRecord record;
  // The order matters: record.horse is read only once unitRecord has succeeded. Both refusals
  // return before a request is built.
  if (!GetActorServices().unitRecord(unit, &record) || !HorseHasFlag(record.horse, 0x10)) return 0;
  SpawnRequest request = MakeRequest(48, index, position, facing);
  request.parameter[0] = unit;
  request.parameter[1] = record.horse;
  // Grounding works on the request itself, so it has to come after the position is filled in and
  // before Spawn reads it.
  SnapSpawnToGround(&request);
  return Spawn(request);
}

int32_t SpawnHorsePreview(int32_t id) {
  const hxgl::S_VECTOR4 position{100.0f, 100.0f, 100.0f, 1.0f};
  return SpawnHorseActorWithId(&position, 0, id, 0.0f);
}

int32_t SpawnGalleryVehicle(int32_t id) {
  SpawnRequest request = MakeRequest(46, 0, nullptr, 0.0f);
  request.parameter[1] = id;
  return Spawn(request);
}

int32_t SpawnGalleryFigure() { return Spawn(MakeRequest(42, 0, nullptr, 0.0f)); }

int32_t SpawnGalleryVehicleDefault(int32_t id) {
  // Unit 0's character is replaced before the spawn and is not put back afterwards; later calls
  // that use unit 0 find the rider there.
  GetActorServices().setUnitCharacter(0, kGalleryVehicleRider);
  return SpawnGalleryVehicle(id);
}

int32_t SpawnGalleryFigureDefault() {
  SetCharacterVariant(kGalleryCharacter, 0);
  GetActorServices().setUnitCharacter(0, kGalleryCharacter);
  return SpawnGalleryFigure();
}

int32_t SpawnGalleryOfficer() { return Spawn(MakeRequest(ChooseGalleryOfficerKind(), 0, nullptr, 0.0f)); }

namespace {

// Puts the officer's root character, in `variant` (64 and above: the
// variant it has), into unit 0 for the spawn that follows; nothing for an
// officer without one.
void BindOfficerToUnitZero(int32_t officer, int32_t variant) {
  const int32_t character = GetRootOfficerCharacter(officer);
  if (character < 0) return;
  // Negative variants are below 64 too and get written; a caller that wants the present costume
  // kept has to pass 64 or more.
  if (variant < 64) SetCharacterVariant(character, variant);
  GetActorServices().setUnitCharacter(0, character);
}

}  // namespace

int32_t SpawnOfficerActor(int32_t officer, int32_t variant) {
  // The spawn goes ahead even when the officer has no character; it then uses whatever character
  // unit 0 already holds.
  BindOfficerToUnitZero(officer, variant);
  return SpawnGalleryOfficer();
}

int32_t ResetActorSpawnParams() {
  GetActorServices().resetGalleryUnit(GetRootOfficerCharacter(0));
  return SpawnGalleryOfficer();
}

int32_t SpawnLeadGalleryFigure() {
  const ActorManager* manager = GetActorManager();
  // Index 0 is already taken here, so no second actor is made. The 0 returned on this path means
  // that nothing new was spawned, not that the lead figure is absent.
  if (manager != nullptr && manager->actors[0] != nullptr) {
    GetActorServices().checkLeadActorCharaRsc();
    return 0;
  }
  return Spawn(MakeRequest(40, 0, nullptr, 0.0f));
}

int32_t SpawnLeadOfficerFigure(int32_t officer) {
  BindOfficerToUnitZero(officer, 0);
  return SpawnLeadGalleryFigure();
}

int32_t SpawnTalkUnitActor(const hxgl::S_VECTOR4* position, int32_t index, float facing) {
  SpawnRequest request = MakeRequest(ChooseTalkUnitKind(index), index, position, facing);
  SnapSpawnToGround(&request);
  return Spawn(request);
}

int32_t SpawnTalkUnitWithCharacter(int32_t variant) {
  SetCharacterVariant(kGalleryCharacter, variant);
  GetActorServices().setUnitCharacter(0, kGalleryCharacter);
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  return SpawnTalkUnitActor(&origin, 0, 0.0f);
}

int32_t SpawnWithSpawnParam(int32_t character) {
  GetActorServices().setUnitCharacter(0, character);
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  return SpawnTalkUnitActor(&origin, 0, 0.0f);
}

int32_t SpawnUnitActor(const hxgl::S_VECTOR4* position, int32_t index, float facing, int32_t mountIndex,
                       bool adjust) {
  int32_t kind = ChooseUnitActorKind(index);
  // The adjustment takes the kind already chosen as its input, so it can only run after
  // ChooseUnitActorKind.
  if (adjust) kind = AdjustUnitActorKind(index, kind);
  SpawnRequest request = MakeRequest(kind, index, position, facing);
  SnapSpawnToGround(&request);
  const int32_t spawned = Spawn(request);
  // Mount indices outside 150..299, such as the -1 RespawnUnitActor passes, mean no mount. A
  // non-zero result also implies a manager, because Spawn returns 0 without one, so the manager is
  // not tested again.
  if (spawned != 0 && mountIndex >= 150 && mountIndex <= 299) {
    GetActorManager()->actors[index]->GetBehavior()->SetMountTarget(mountIndex);
  }
  return spawned;
}

int32_t SpawnBattleUnitActor(int32_t index, const hxgl::S_VECTOR4* position, float facing, int32_t mountIndex) {
  GetActorServices().bindCharaRscSlotToActor(index, true);
  const uint32_t flags = GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed);
  // The flag is sampled once for this spawn. On the talk unit path mountIndex is not used, so such
  // a unit gets no mount target.
  if ((flags & 0x2) != 0) return SpawnTalkUnitActor(position, index, facing);
  return SpawnUnitActor(position, index, facing, mountIndex, false);
}

int32_t RespawnUnitActor(int32_t index, bool skip) {
  // The index is checked before the lookup, so only unit slots can be rebuilt, never the mounts or
  // objects above them.
  if (skip || index < 0 || index >= kUnitActorLimit) return 0;
  CActDataBase* actor = ActorAtIndex(GetActorManager(), index);
  if (actor == nullptr) return 0;
  // Taken before the deletion hands the block back.
  const CActModulePositionBase* placed = actor->GetPosition();
  // Position and facing are copied by value; a reference into the position module would not
  // outlive the deletion below.
  const hxgl::S_VECTOR4 position = placed->Position;
  const float facing = placed->Rotation.y;
  DeleteActor(actor, true, false);
  return SpawnUnitActor(&position, index, facing, -1, false);
}
