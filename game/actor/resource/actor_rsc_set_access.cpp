/*
 * Null-checked forwarding layer: a call that gets a set passes one of its members (the table
 * block, a texture manager or the motion manager) on to the code that does the work. The set is
 * borrowed for the call, and nothing is kept between calls.
 */
#include "game/actor/resource/actor_rsc_set_access.h"

#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_motion_ids.h"

namespace {

constexpr int32_t kWeaponTypeRowFirsts[2] = {kWeaponTypeRowFirst, kWeaponTypeRowAltFirst};

}  // namespace

// The two rows lie back to back (2040 + 125 = 2165), so without the upper bound an index past the
// first row would read the second. The selector is checked before it indexes the two-element
// array. Selector 1 with weapon type 3 reads cell 2165 + 3 = 2168.
int32_t GetWeaponTypeRscValue(const ActorRscSet* set, int32_t selector, int32_t weaponType) {
  if (set == nullptr || selector < 0 || selector > 1 || weaponType < 0 || weaponType >= kWeaponTypeRowLength) {
    return -1;
  }
  return ReadActorRscTableValue(&set->tables, CharaMotionIdTable, kWeaponTypeRowFirsts[selector] + weaponType);
}

int32_t GetVoiceRscCell(const ActorRscSet* set, int32_t voice, int32_t column) {
  return set != nullptr ? GetVoiceRscValue(&set->tables, voice, column) : -1;
}

void ClearActorRscSetTables(ActorRscSet* set) {
  if (set != nullptr) ClearActorRscTables(&set->tables);
}

// Without a set this is false even for a count of 0.
bool HasFreeWeaponTextureGroups(const ActorRscSet* set, uint32_t count) {
  return set != nullptr && set->weaponTextures.CountFreeGroups() >= count;
}

void ReleaseVordaTextureById(ActorRscSet* set, int32_t id) {
  if (set != nullptr) set->vordaTextures.Release(id, -1);
}

void ReleaseHumanTextureById(ActorRscSet* set, int32_t id) {
  if (set != nullptr) set->humanTextures.Release(id, -1);
}

bool RequestActorMotionLoads(ActorRscSet* set) { return set != nullptr && RequestMotionLoads(&set->motions); }

bool AddActorMotionRscEntry(ActorRscSet* set, uint32_t size, void* data, int32_t id) {
  return set != nullptr && AddMotionRscEntry(&set->motions, size, data, id);
}

void LinkActorExtraMotionPack(ActorRscSet* set, int32_t packId, intptr_t distance) {
  if (set != nullptr) LinkExtraMotionPack(&set->motions, packId, distance);
}

void AddActorPackMotions(ActorRscSet* set, int32_t row, int32_t packId, const uint8_t* container,
                         uint32_t containerSize) {
  if (set != nullptr) AddPackMotions(&set->motions, row, packId, container, containerSize);
}

bool LoadActorExtraMotionForVoice(ActorRscSet* set, int32_t voice) {
  return set != nullptr && LoadExtraMotionForVoice(&set->motions, voice);
}
