#pragma once
// Small reads and forwards on the running actor resource set that the
// loader and the model code use: the weapon-type rows of the motion table,
// a voice table cell, the tables' clear, and the few manager operations
// asked through the set. Each answers "nothing" (-1, false, no change)
// without a set.

#include <cstdint>

struct ActorRscSet;

// ---------------------------------------------------------------- tables
// Entry `weaponType` (0..124) of one of the two weapon-type rows of the
// motion table (the two halves of file 23,055): selector 0 the first row,
// 1 the second. Signed (0xFFFF reads -1); -1 for another selector or an
// index outside the row.
int32_t GetWeaponTypeRscValue(const ActorRscSet* set, int32_t selector, int32_t weaponType);
// Cell (voice 0..238, column 0..8) of VoiceRscTable; -1 outside.
int32_t GetVoiceRscCell(const ActorRscSet* set, int32_t voice, int32_t column);
// Every table back to its start fill.
void ClearActorRscSetTables(ActorRscSet* set);

// -------------------------------------------------------------- managers
// The Weapon texture manager has at least `count` free variant groups.
bool HasFreeWeaponTextureGroups(const ActorRscSet* set, uint32_t count);
// The release by id, any owner, on the Vorda and on the Human texture
// manager.
void ReleaseVordaTextureById(ActorRscSet* set, int32_t id);
void ReleaseHumanTextureById(ActorRscSet* set, int32_t id);
// The motion manager's operations (act_motion_rsc_mgr.h).
bool RequestActorMotionLoads(ActorRscSet* set);
bool AddActorMotionRscEntry(ActorRscSet* set, uint32_t size, void* data, int32_t id);
void LinkActorExtraMotionPack(ActorRscSet* set, int32_t packId, intptr_t distance);
void AddActorPackMotions(ActorRscSet* set, int32_t row, int32_t packId, const uint8_t* container,
                         uint32_t containerSize);
bool LoadActorExtraMotionForVoice(ActorRscSet* set, int32_t voice);
