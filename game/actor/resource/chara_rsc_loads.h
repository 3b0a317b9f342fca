#pragma once
// Character resource file loads: a load marks the ids it is about to read
// in the read marks, reads the file of any id newly marked into a
// temporary buffer, hands its bytes to the owning managers as waiting
// entries, asks every manager to create what waits, and frees the buffer.
// An id already marked only has its count raised and is not read again.
//
// Every load answers true on success or when nothing had to be read. On
// failure (no read info free, no buffer, a failed read, a damaged file,
// resources that could not be created) the waiting entries it added are
// taken out of their lists again, the marks it took are given back and the
// buffer is freed, so nothing points into freed bytes.
//
// The loads run on the background reader's thread during the loader's job
// or on the scene thread in the synchronous paths, never both at once;
// they read the running actor resource set and the actor mode flags.

#include <cstdint>

#include "game/actor/resource/chara_rsc_reads.h"

struct ActorRscSet;
class CActRscListBase;

// What an owned part pair is loaded with: the part's base ids (its read
// key), its ids and the owner of its marks.
struct CharaRscPartRecord {
  int32_t baseModelId;
  int32_t baseTextureId;
  int32_t modelId;
  int32_t textureId;
  int32_t owner;
};

// Takes every waiting entry of the list whose bytes lie in [begin, end)
// out again: once the buffer goes they would point into freed memory.
void DropWaitingEntriesIn(CActRscListBase* list, const uint8_t* begin, const uint8_t* end);

// Asks the eight model and eight texture managers whose entry tables exist
// to create their waiting entries; true only when every one answered true.
bool CreatePendingRscEntries(ActorRscSet* set);

// Sub-file 0 of a pair container becomes a waiting entry of the model id's
// manager (model 0..21,246) and sub-file 1 one of the texture id's manager
// (texture 0..43,782); -1 skips an id. False when a sub-file is missing or
// a list is full (what was added stays for the caller to take back).
bool AddPairEntries(const uint8_t* data, uint32_t size, int32_t modelId, ActorRscSet* set, int32_t textureId);
// The same for the ids of a part record that were newly marked, with the
// read keys {base id, owner, index}.
bool AddPairEntriesWithReadKey(const uint8_t* data, uint32_t size, ActorRscSet* set,
                               const CharaRscPartRecord& record, int32_t index, bool newModel, bool newTexture);

// A pair's model and texture. A pair outside 0..42,489 names no file and
// loads nothing.
bool LoadCharaRscPair(CharaRscReadInfoTable* reads, int32_t pair, int32_t modelId, int32_t textureId);
// As LoadCharaRscPair, but only the model is added; the texture is counted.
bool LoadCharaRscModelOfPair(CharaRscReadInfoTable* reads, int32_t pair, int32_t modelId, int32_t textureId);
// A part's pair with the part record's owner and read keys.
bool LoadOwnedCharaRscPair(CharaRscReadInfoTable* reads, int32_t index, int32_t pair,
                           const CharaRscPartRecord& partRecord);
// A model-set file: entry i holds the model of base + i. The texture id is
// counted once per entry and never added. `countOut` receives the entry
// count; true when at least one entry was loaded.
bool LoadCharaModelSetFile(int32_t pair, CharaRscReadInfoTable* reads, int32_t baseModelId, int32_t textureId,
                           int32_t* countOut);
// Column `type` (0, 1, 2: costumes 0, 1, 2) of an appearance row.
bool LoadAppearanceColumn(int32_t row, int32_t type, CharaRscReadInfoTable* reads, int32_t* countOut);
// The pair of extra entry `entry` (0..69).
bool LoadCharaRscPairForEntry(int32_t entry, CharaRscReadInfoTable* reads);
// The pair of weapon part `part` (0..3,599); part 3,593's pair is offset by
// the costume.
bool LoadWeaponPartPair(int32_t part, CharaRscReadInfoTable* reads, int32_t costume);
// A Human texture file, whole.
bool LoadHumanTextureRsc(CharaRscReadInfoTable* reads, int32_t textureId);

// A motion (0..1,296); the pack ids load into the motion manager's pack
// holder.
bool LoadCharaMotionFile(CharaRscReadInfoTable* reads, int32_t motionId);
// A motion named by the motion table: entry `second` of the C2 row for an
// index 0..99, else entry `index` of the W7 row.
bool LoadMotionByTable(int32_t index, CharaRscReadInfoTable* reads, int32_t second);
// Part textures of composed characters. Each part texture file brings up
// to four textures, written into the target texture set at the slot
// indices of the part's row (-1: not written).
inline constexpr int32_t kPartTextureRowSlots = 4;
// Into the target's set: slot row[k] takes texture k of the part's set
// (null when the part's set has fewer); nothing unless both sets of `list`
// are created.
void BindPartTextures(int32_t target, CActRscListBase* list, int32_t part, const int32_t* row);
// The fourteen parts (targets[i] per part); a part already marked is bound
// at once, another is read, added to the Vorda texture manager, created and
// bound into the target's set in the manager that serves the target (where
// its pair put it; the set the rebuilds below write as well). False when a part could not be loaded (its mark is given back);
// the other parts still load.
bool LoadPartTextures14(const int32_t* targets, CharaRscReadInfoTable* reads, const int32_t* partTextures);
// The five parts of the 5-part set; part j's target is targets[{1, 1, 1, 3,
// 1}[j]].
bool LoadPartTextures5(CharaRscReadInfoTable* reads, const int32_t* partTextures, const int32_t* targets);
// The alternative model path's forms: each part's texture file is read
// into a buffer of its own and its textures are made anew in the target's
// texture set (in the manager that serves the target) at the part's row
// slots, without read marks or list entries. A part with an id outside
// the texture range, a row without slots (14-part rows 4..13) or a target
// set not created is skipped, its file not read. False
// when a part's file could not be read; the other parts are still rebuilt.
bool RebuildPartTextures14(const int32_t* targets, const int32_t* partTextures);
bool RebuildPartTextures5(const int32_t* partTextures, const int32_t* targets);

// The common extra-motion pack (file 23,085): every entry under actor mode
// flag 4, else only entry 249.
bool LoadMotionPack1278(CharaRscReadInfoTable* reads);
