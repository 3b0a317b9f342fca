#pragma once
// BattleFxPerSide: the data the battle presentation director plays from,
// in one private work heap that is set up when a battle's presentation
// data load and freed in one piece at its end: the common camera motions,
// the camera motion packs of each player side and character motion type,
// the curve tables of the cut-in lights and the sound tables that pick
// follow-up sounds for motion sound events.
//
// Sections: the archive files and their readers, the sound tables, the
// singleton.
//
// Every file is read whole and checked before anything is kept: a damaged
// file changes nothing and its loader answers false.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/data/state/curve_table.h"

namespace hxgl {
class CMotionData2;
class IMemoryAllocator;
}  // namespace hxgl

// ------------------------------------------- the archive files and readers

inline constexpr int32_t kBattleFxCommonMotionFile = 23084;
inline constexpr int32_t kBattleFxSoundTableFile = 23087;
inline constexpr int32_t kBattleFxFirstPackFile = 23088;
inline constexpr int32_t kBattleFxFirstCurveFile = 22664;
// Pack and curve numbers 0..387.
inline constexpr int32_t kBattleFxLastFileNumber = 387;

inline constexpr int32_t kBattleFxSides = 2;
inline constexpr int32_t kBattleFxSlotsPerSide = 4;
inline constexpr int32_t kBattleFxPackCount = kBattleFxSides * kBattleFxSlotsPerSide;
inline constexpr uint32_t kBattleFxCommonMotions = 8;
inline constexpr uint32_t kBattleFxPackMotions = 10;

// The work area: a block of the program heap whose first 16-byte boundary
// starts the heap's arena.
inline constexpr uint32_t kBattleFxWorkBlockBytes = 426016;
inline constexpr uint32_t kBattleFxWorkArenaBytes = 0x68000;

struct BattleFxMotionEntry {
  int32_t key = -1;
  hxgl::CMotionData2* motion = nullptr;  // one reference of the list's
};

// A camera motion list of up to `capacity` keyed motions (0 until the work
// area sizes it).
struct BattleFxMotionList {
  BattleFxMotionEntry entries[kBattleFxPackMotions];
  uint32_t capacity = 0;

  hxgl::CMotionData2* Find(int32_t key) const;
  uint32_t FreeCount() const;
  // Every motion released, the entries free; the capacity stays.
  void ReleaseAll();
};

// A camera motion file (word 0 the entry count c, then c pairs of words:
// the byte offset of the entry's "_A2G" motion from the file start and the
// entry's key) into the free entries of `list`, each motion read with
// `heap`. False, the list as it was and nothing allocated, when the file
// is shorter than its pair table, names more motions than the list has
// free entries, or an offset lies outside the file or a motion does not
// read.
bool ReadBattleFxCameraMotions(const uint8_t* file, uint32_t size, hxgl::IMemoryAllocator* heap,
                               BattleFxMotionList* list);

// ------------------------------------------------------- the sound tables

inline constexpr uint32_t kBattleFxMaterialsPerGroup = 15;
inline constexpr int32_t kBattleFxMaxModel = 238;
inline constexpr int32_t kBattleFxMaxSoundClass = 91;

// Every row widened to 32-bit words.
struct BattleFxSoundTables {
  hxgl::IMemoryAllocator* allocator = nullptr;
  int32_t* materialRows = nullptr;   // key, replacement sound, flag
  int32_t* materialIndex = nullptr;  // key of a group's first row, that row
  int32_t* styleRows = nullptr;      // check value (= row number when valid), style 1..8
  int32_t* classSounds = nullptr;    // one sound per sound class
  int32_t* modelRows = nullptr;      // first and second sound of a model
  int32_t* fifthRows = nullptr;      // kept, read by nothing
  uint32_t materialRowCount = 0;
  uint32_t materialGroupCount = 0;
  uint32_t styleRowCount = 0;
  uint32_t classSoundCount = 0;
  uint32_t modelRowCount = 0;
  uint32_t fifthRowCount = 0;
};

// The sound table file: words 1, 3, 5, 7 and 9 the byte offsets of the
// material, style, class, model and fifth sub-tables; each sub-table a
// 16-byte header (u16 row count at byte 8, u16 row size at byte 10, the
// row data's offset from the sub-table at byte 12), its rows 16-bit values
// (3 a material row, 1 a class sound, 2 the others) at the row size's
// stride. Into blocks of `tables->allocator`, the old tables released
// once the new ones are whole. False, the tables as they were, for a file
// shorter than its header, a sub-table or rows outside the file, a row
// size smaller than its values, or an allocation refused.
bool ReadBattleFxSoundTables(const uint8_t* file, uint32_t size, BattleFxSoundTables* tables);
void ReleaseBattleFxSoundTables(BattleFxSoundTables* tables);

// The row of ground material m (1..15) in the group keyed n: *n := its
// replacement, *flag := its flag; true when a row was used. A material
// outside 1..15 or a row past the table uses none.
bool LookupBattleFxMaterialSound(const BattleFxSoundTables& t, int32_t material, int32_t* n, int32_t* flag);
// The style (1..8) of action sound n; 0 when its row is missing or invalid.
int32_t GetBattleFxSoundStyle(const BattleFxSoundTables& t, int32_t n);
// The class's sound and a model's first or second sound; -1 outside the
// tables (a class above 91 or a model above 238 is outside).
int32_t GetBattleFxClassSound(const BattleFxSoundTables& t, int32_t soundClass);
int32_t GetBattleFxModelSound(const BattleFxSoundTables& t, int32_t model, int32_t which);

// The follow-up sound of a unit kind: 172 for 4933..4942 but 4934 and
// 4936 (none) and 4939 (173); -1 (none) for the others.
void GetUnitKindFollowUpSound(int32_t unitKind, int32_t* sound);
// A created officer's armour sound from the material classes of its body
// parts in slots 5..9 (EffectServices::createdOfficerPartClass): a part of
// class 3 gives 323 (344 alternate) at once; otherwise the weighted total
// 1..15, 16..30, 31..45 gives 320, 321, 322 (ten less alternate), -1 else.
int32_t GetCreatedOfficerArmourSound(int32_t officer, bool alternate);

// -------------------------------------------------------------- the singleton

class BattleFxPerSide {
 public:
  BattleFxPerSide() = default;
  ~BattleFxPerSide() { Clear(); }
  BattleFxPerSide(const BattleFxPerSide&) = delete;
  BattleFxPerSide& operator=(const BattleFxPerSide&) = delete;

  // The work block from the program heap (false without room, or kept
  // when one is set up already), the heap over its arena, the lists sized
  // (8 common, 10 a pack), the curve tables and sound tables given the heap.
  bool SetupWorkArea();
  bool HasWorkArea() const { return workBlock != nullptr; }

  // The loaders: false when the work area is missing, the number is above
  // 387, or the file is missing, unreadable or damaged.
  bool LoadCommonCameraMotions();
  bool LoadCameraMotionPack(int32_t n, int32_t side, int32_t slot);
  bool LoadCurveTable(int32_t n, int32_t side, int32_t row);
  bool LoadSoundTables();

  hxgl::CMotionData2* FindCommonCameraMotion(int32_t key) const { return common.Find(key); }
  hxgl::CMotionData2* FindPackCameraMotion(int32_t side, int32_t slot, int32_t key) const;
  // 0.0 outside the sides and rows.
  float GetCurveValue(int32_t side, int32_t row, int32_t curveRow, float x) const;

  // True when a material row replaced n.
  bool LookupMaterialSound(int32_t material, int32_t* n, int32_t* flag) const;
  void LookupModelSounds(int32_t n, int32_t model, int32_t* second, int32_t soundClass, int32_t* first) const;
  void LookupClassSounds(int32_t n, int32_t officer, int32_t* first, int32_t* second, int32_t soundClass) const;
  void LookupUnitKindSounds(int32_t unitKind, int32_t n, int32_t* second) const;

  // The sound tables, curve tables and the packs' motions.
  void ReleaseMotions();
  // The common list's and every pack's motions.
  void ReleaseAllMotions();
  // Every motion and table released, the lists unsized and the work block
  // freed: the heap and what lived in it go in one piece.
  void Clear();

  void* workBlock = nullptr;
  hxgl::CMemoryAllocator workHeap;
  BattleFxMotionList packs[kBattleFxPackCount];  // side x 4 + slot
  BattleFxMotionList common;
  CurveTable curves[kBattleFxPackCount];  // side x 4 + row
  BattleFxSoundTables sounds;

 private:
  // File `file` read whole into a block of the work heap; null without one.
  uint8_t* ReadFile(int32_t file, uint32_t* size);
};

BattleFxPerSide* CreateBattleFxPerSide();
void DestroyBattleFxPerSide();
BattleFxPerSide* GetBattleFxPerSide();
