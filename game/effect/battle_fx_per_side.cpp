/*
 * Loads camera motions, curve tables and sound tables from the link data archive into one work
 * heap, and answers lookups on them. SetupWorkArea has to succeed first: it creates the heap and
 * sizes the lists, and until then ReadFile answers null and the loaders fail. A loader reads the
 * whole file into a temporary block of the work heap, has it checked and converted, then frees the
 * block, so the heap needs room for both forms at once. Results are built aside and stored only
 * when whole, so a failed load leaves earlier data in place. The sound lookups turn a sound number
 * into a style, which decides the outputs they write. Clear undoes the setup.
 */
#include "game/effect/battle_fx_per_side.h"

#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/effect/effect_services.h"

// Sections: the camera motion lists, the sound tables, the singleton.

namespace {

constexpr AllocTag kWorkTag = kGameWorkTag;

// Copied byte by byte because offsets inside a file need not be 4-byte aligned. The caller checks
// that all four bytes lie inside the file.
uint32_t Word(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t Half(const uint8_t* p) {
  uint16_t v = 0;
  std::memcpy(&v, p, 2);
  return v;
}

// Null before CreateBattleFxPerSide and again after DestroyBattleFxPerSide, so callers of the
// getter have to expect null.
BattleFxPerSide* g_perSide = nullptr;

}  // namespace

// --------------------------------------------------- the camera motion lists

hxgl::CMotionData2* BattleFxMotionList::Find(int32_t key) const {
  // Only the first `capacity` entries count: the common list uses 8 of its 10, and an unsized list
  // finds nothing. If a key occurs twice, the lower entry wins. The pointer is returned without
  // adding a reference, so it is good only while the list or another holder keeps the motion.
  for (uint32_t i = 0; i < capacity; ++i) {
    if (entries[i].motion != nullptr && entries[i].key == key) return entries[i].motion;
  }
  return nullptr;
}

uint32_t BattleFxMotionList::FreeCount() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < capacity; ++i) n += entries[i].motion == nullptr ? 1 : 0;
  return n;
}

// Walks the whole array and not just `capacity`, so the result does not depend on how the list is
// sized.
void BattleFxMotionList::ReleaseAll() {
  for (BattleFxMotionEntry& e : entries) {
    if (e.motion != nullptr) e.motion->Release();
    e = BattleFxMotionEntry{};
  }
}

bool ReadBattleFxCameraMotions(const uint8_t* file, uint32_t size, hxgl::IMemoryAllocator* heap,
                               BattleFxMotionList* list) {
  if (file == nullptr || list == nullptr || size < 4) return false;
  const uint32_t count = Word(file);
  // The free count also bounds `count` to the 10 places of `read`. The table size is computed in
  // 64 bits so that a huge count cannot wrap past the check; 3 entries need 3 * 8 + 4 = 28 bytes.
  if (count > list->FreeCount() || (static_cast<uint64_t>(count) * 8 + 4) > size) return false;
  BattleFxMotionEntry read[kBattleFxPackMotions];
  bool whole = true;
  for (uint32_t i = 0; i < count && whole; ++i) {
    const uint32_t offset = Word(file + 4 + 8 * i);
    read[i].key = static_cast<int32_t>(Word(file + 8 + 8 * i));
    hxgl::CByteArrayInputStream stream;
    // The order matters: the offset is checked before `size - offset` is formed, and the motion is
    // read only from an opened stream. The first failure ends the loop through `whole`.
    whole = offset < size && stream.Open(file + offset, size - offset) &&
            (read[i].motion = hxgl::CMotionData2::CreateFromStream(heap, &stream)) != nullptr;
  }
  // Motions read before the failure are held only by `read`, so their references are given back
  // here. The list has not been touched yet.
  if (!whole) {
    for (BattleFxMotionEntry& e : read) {
      if (e.motion != nullptr) e.motion->Release();
    }
    return false;
  }
  // New motions fill the gaps in entry order and add to what the list holds; nothing is replaced.
  // A pack holding 6 motions has 4 places left, so a second file of 6 is refused by the count
  // check above.
  uint32_t next = 0;
  for (uint32_t i = 0; i < count; ++i) {
    while (list->entries[next].motion != nullptr) ++next;
    // The reference moves from `read` to the list with the pointer, so neither an extra reference
    // nor a release is needed.
    list->entries[next] = read[i];
  }
  return true;
}

// ------------------------------------------------------------ the sound tables

namespace {

// The order is that of the offsets in the file header, and the values index both kValuesPerRow and
// the `sub` array.
enum SoundSubTable : uint32_t { kMaterial, kStyle, kClass, kModel, kFifth, kSubTableCount };
// 16-bit values used from each row. The counts passed to Widen have to match these, since
// LocateSubTable checks the row size against them.
constexpr uint32_t kValuesPerRow[kSubTableCount] = {3, 2, 1, 2, 2};
// The last offset read is at byte 4 + 8 * 4 = 36 and ends at byte 40, so a file of this size holds
// all five.
constexpr uint32_t kSoundHeaderBytes = 40;
constexpr uint32_t kSubTableHeaderBytes = 16;

struct SubTable {
  const uint8_t* rows = nullptr;
  uint32_t count = 0;
  uint32_t stride = 0;
};

// Fills `out` only after the bounds are checked against the file. Its sums are made in 64 bits so
// that large offsets cannot wrap around.
bool LocateSubTable(const uint8_t* file, uint32_t size, uint32_t k, SubTable* out) {
  const uint32_t at = Word(file + 4 + 8 * k);
  if (static_cast<uint64_t>(at) + kSubTableHeaderBytes > size) return false;
  out->count = Half(file + at + 8);
  out->stride = Half(file + at + 10);
  const uint64_t start = static_cast<uint64_t>(at) + Word(file + at + 12);
  // An empty sub-table is valid: `rows` stays null, and neither the row size nor the data offset
  // is checked.
  if (out->count == 0) return true;
  // A row may be longer than its values but not shorter; a material row needs at least 2 * 3 = 6
  // bytes.
  if (out->stride < 2 * kValuesPerRow[k]) return false;
  if (start + static_cast<uint64_t>(out->count) * out->stride > size) return false;
  out->rows = file + start;
  return true;
}

// The rows widened into a new block; null for no rows or no memory.
int32_t* Widen(const SubTable& t, uint32_t values, hxgl::IMemoryAllocator* heap, bool* refused) {
  if (t.count == 0) return nullptr;
  // The count comes from 16 bits, so the largest request is 65535 * 3 * 4 = 786420 bytes and the
  // product cannot overflow. A null result alone is ambiguous, as it also means no rows; `refused`
  // tells the two apart.
  auto* out = static_cast<int32_t*>(heap->Alloc(t.count * values * 4, kWorkTag));
  if (out == nullptr) {
    *refused = true;
    return nullptr;
  }
  for (uint32_t r = 0; r < t.count; ++r) {
    for (uint32_t v = 0; v < values; ++v) {
      // The cast through int16_t keeps the sign, so a stored 0xFFFF becomes -1 and not 65535.
      // Stepping by the file's stride skips any extra bytes at the end of a row.
      out[r * values + v] = static_cast<int16_t>(Half(t.rows + r * t.stride + 2 * v));
    }
  }
  return out;
}

void FreeBlock(hxgl::IMemoryAllocator* heap, int32_t* block) {
  if (block != nullptr) heap->Free(block);
}

}  // namespace

void ReleaseBattleFxSoundTables(BattleFxSoundTables* t) {
  if (t == nullptr || t->allocator == nullptr) return;
  for (int32_t* block : {t->materialRows, t->materialIndex, t->styleRows, t->classSounds, t->modelRows, t->fifthRows}) {
    FreeBlock(t->allocator, block);
  }
  // The allocator outlives the reset, so the same tables can be loaded again without another
  // SetupWorkArea.
  hxgl::IMemoryAllocator* allocator = t->allocator;
  *t = BattleFxSoundTables{};
  t->allocator = allocator;
}

bool ReadBattleFxSoundTables(const uint8_t* file, uint32_t size, BattleFxSoundTables* tables) {
  if (file == nullptr || tables == nullptr || tables->allocator == nullptr || size < kSoundHeaderBytes) return false;
  SubTable sub[kSubTableCount];
  for (uint32_t k = 0; k < kSubTableCount; ++k) {
    if (!LocateSubTable(file, size, k, &sub[k])) return false;
  }
  hxgl::IMemoryAllocator* heap = tables->allocator;
  // Everything is built here first, so the old and new tables share the heap for a while and both
  // have to fit.
  BattleFxSoundTables built;
  built.allocator = heap;
  bool refused = false;
  built.materialRows = Widen(sub[kMaterial], 3, heap, &refused);
  built.styleRows = Widen(sub[kStyle], 2, heap, &refused);
  built.classSounds = Widen(sub[kClass], 1, heap, &refused);
  built.modelRows = Widen(sub[kModel], 2, heap, &refused);
  built.fifthRows = Widen(sub[kFifth], 2, heap, &refused);
  built.materialRowCount = sub[kMaterial].count;
  built.styleRowCount = sub[kStyle].count;
  built.classSoundCount = sub[kClass].count;
  built.modelRowCount = sub[kModel].count;
  built.fifthRowCount = sub[kFifth].count;
  // One index entry per whole group of 15 rows; trailing rows belong to no
  // group and are never chosen.
  built.materialGroupCount = built.materialRowCount / kBattleFxMaterialsPerGroup;
  if (!refused && built.materialGroupCount > 0) {
    // Two words for each group. With 47 material rows there are 3 groups, starting at rows 0, 15
    // and 30, and rows 45 and 46 are left out.
    built.materialIndex = static_cast<int32_t*>(heap->Alloc(built.materialGroupCount * 8, kWorkTag));
    refused = built.materialIndex == nullptr;
    for (uint32_t g = 0; !refused && g < built.materialGroupCount; ++g) {
      const uint32_t row = g * kBattleFxMaterialsPerGroup;
      // The key comes from the group's first row alone; the keys in its other 14 rows are not
      // compared.
      built.materialIndex[2 * g] = built.materialRows[3 * row];
      built.materialIndex[2 * g + 1] = static_cast<int32_t>(row);
    }
  }
  // One refused allocation drops the whole set. The release skips null blocks, so it works on a
  // partly built one.
  if (refused) {
    ReleaseBattleFxSoundTables(&built);
    return false;
  }
  ReleaseBattleFxSoundTables(tables);
  *tables = built;
  return true;
}

// `n` is both the key searched for and the output, and both outputs stay as they were when false
// is returned. The first group with the key is used: if it starts at row 30, material 4 reads row
// 30 + 4 - 1 = 33.
bool LookupBattleFxMaterialSound(const BattleFxSoundTables& t, int32_t material, int32_t* n, int32_t* flag) {
  if (material < 1 || material > static_cast<int32_t>(kBattleFxMaterialsPerGroup)) return false;
  for (uint32_t g = 0; g < t.materialGroupCount; ++g) {
    if (t.materialIndex[2 * g] != *n) continue;
    const uint32_t row = static_cast<uint32_t>(t.materialIndex[2 * g + 1] + material - 1);
    if (row >= t.materialRowCount) return false;
    *n = t.materialRows[3 * row + 1];
    *flag = t.materialRows[3 * row + 2];
    return true;
  }
  return false;
}

int32_t GetBattleFxSoundStyle(const BattleFxSoundTables& t, int32_t n) {
  // A row counts only if its first value repeats its own number, so a gap in the table can be
  // marked by any other value. Style 0 makes the lookups below leave their outputs alone.
  if (n < 0 || static_cast<uint32_t>(n) >= t.styleRowCount || t.styleRows[2 * n] != n) return 0;
  const int32_t style = t.styleRows[2 * n + 1];
  return style >= 1 && style <= 8 ? style : 0;
}

int32_t GetBattleFxClassSound(const BattleFxSoundTables& t, int32_t soundClass) {
  if (soundClass < 0 || soundClass > kBattleFxMaxSoundClass || static_cast<uint32_t>(soundClass) >= t.classSoundCount) {
    return -1;
  }
  return t.classSounds[soundClass];
}

int32_t GetBattleFxModelSound(const BattleFxSoundTables& t, int32_t model, int32_t which) {
  if (model < 0 || model > kBattleFxMaxModel || static_cast<uint32_t>(model) >= t.modelRowCount) return -1;
  return t.modelRows[2 * model + (which != 0 ? 1 : 0)];
}

void GetUnitKindFollowUpSound(int32_t unitKind, int32_t* sound) {
  if (unitKind < 4933 || unitKind > 4942 || unitKind == 4934 || unitKind == 4936) {
    *sound = -1;
  } else {
    *sound = unitKind == 4939 ? 173 : 172;
  }
}

// Each part adds its class weight times its slot weight. The slot weights sum to 15, so all parts
// of class 0 give 15 (sound 320), of class 1 give 30 (321) and of class 2 give 45 (322), the
// largest total. Class 4 and classes out of range add nothing.
int32_t GetCreatedOfficerArmourSound(int32_t officer, bool alternate) {
  constexpr int32_t kClassWeight[5] = {1, 2, 3, 0, 0};
  constexpr int32_t kSlotWeight[5] = {1, 5, 4, 2, 3};
  const Effect::EffectServices& services = Effect::GetEffectServices();
  int32_t total = 0;
  for (int32_t slot = 5; slot <= 9; ++slot) {
    const int32_t c = services.createdOfficerPartClass(officer, slot);
    // Returns at once, whatever the other slots hold or have already added.
    if (c == 3) return alternate ? 344 : 323;
    if (c >= 0 && c <= 4) total += kClassWeight[c] * kSlotWeight[slot - 5];
  }
  int32_t sound = -1;
  if (total >= 1 && total <= 15) {
    sound = 320;
  } else if (total >= 16 && total <= 30) {
    sound = 321;
  } else if (total >= 31 && total <= 45) {
    sound = 322;
  }
  // The alternate sounds are 310 to 312; the test keeps -1 from becoming -11.
  return sound >= 0 && alternate ? sound - 10 : sound;
}

// --------------------------------------------------------------- the singleton

bool BattleFxPerSide::SetupWorkArea() {
  if (workBlock == nullptr) {
    workBlock = GetProgramHeap().heap.AllocAligned(kBattleFxWorkBlockBytes, 16);
    if (workBlock == nullptr) return false;
    // Rounding up moves the start by at most 15 bytes, and the block is 32 bytes larger than the
    // arena (426016 against 425984), so the arena always fits.
    const auto start = (reinterpret_cast<uintptr_t>(workBlock) + 15) & ~static_cast<uintptr_t>(15);
    if (!workHeap.InitOver(reinterpret_cast<void*>(start), kBattleFxWorkArenaBytes)) {
      GetProgramHeap().heap.Free(workBlock);
      workBlock = nullptr;
      return false;
    }
  }
  common.capacity = kBattleFxCommonMotions;
  for (BattleFxMotionList& pack : packs) pack.capacity = kBattleFxPackMotions;
  // Only tables without rows are reset, since overwriting a loaded one would lose its block.
  for (CurveTable& table : curves) {
    if (table.rows == nullptr) table = CurveTable{&workHeap, nullptr, 0};
  }
  if (sounds.materialRows == nullptr && sounds.styleRows == nullptr) sounds.allocator = &workHeap;
  return true;
}

// The block belongs to the caller, who has to return it to workHeap. `size` is written even when
// the file is empty and null is returned.
uint8_t* BattleFxPerSide::ReadFile(int32_t file, uint32_t* size) {
  if (workBlock == nullptr) return nullptr;
  *size = GetLinkDataFileSize(file);
  if (*size == 0) return nullptr;
  auto* buffer = static_cast<uint8_t*>(workHeap.Alloc(*size, kWorkTag));
  if (buffer == nullptr) return nullptr;
  if (LoadLinkDataFile(file, buffer, 0, *size) == nullptr) {
    workHeap.Free(buffer);
    return nullptr;
  }
  return buffer;
}

bool BattleFxPerSide::LoadCommonCameraMotions() {
  uint32_t size = 0;
  uint8_t* file = ReadFile(kBattleFxCommonMotionFile, &size);
  if (file == nullptr) return false;
  const bool ok = ReadBattleFxCameraMotions(file, size, &workHeap, &common);
  workHeap.Free(file);
  return ok;
}

// Adds the file's motions to those already in the pack. To replace a pack's contents, release them
// first. The side and slot pick the list: side 1, slot 2 is pack 1 * 4 + 2 = 6.
bool BattleFxPerSide::LoadCameraMotionPack(int32_t n, int32_t side, int32_t slot) {
  if (n < 0 || n > kBattleFxLastFileNumber || side < 0 || side >= kBattleFxSides || slot < 0 ||
      slot >= kBattleFxSlotsPerSide) {
    return false;
  }
  uint32_t size = 0;
  uint8_t* file = ReadFile(kBattleFxFirstPackFile + n, &size);
  if (file == nullptr) return false;
  const bool ok = ReadBattleFxCameraMotions(file, size, &workHeap, &packs[side * kBattleFxSlotsPerSide + slot]);
  workHeap.Free(file);
  return ok;
}

bool BattleFxPerSide::LoadCurveTable(int32_t n, int32_t side, int32_t row) {
  if (n < 0 || n > kBattleFxLastFileNumber || side < 0 || side >= kBattleFxSides || row < 0 ||
      row >= kBattleFxSlotsPerSide) {
    return false;
  }
  uint32_t size = 0;
  uint8_t* file = ReadFile(kBattleFxFirstCurveFile + n, &size);
  if (file == nullptr) return false;
  // The table is built aside so that a damaged file leaves the loaded one.
  CurveTable& table = curves[side * kBattleFxSlotsPerSide + row];
  CurveTable built{&workHeap, nullptr, 0};
  const bool ok = InitCurveTable(&built, file, size);
  workHeap.Free(file);
  if (!ok) return false;
  // The old table is released only after the new one is complete, then its place is overwritten.
  ReleaseCurveTable(&table);
  table = built;
  return true;
}

bool BattleFxPerSide::LoadSoundTables() {
  uint32_t size = 0;
  uint8_t* file = ReadFile(kBattleFxSoundTableFile, &size);
  if (file == nullptr) return false;
  const bool ok = ReadBattleFxSoundTables(file, size, &sounds);
  workHeap.Free(file);
  return ok;
}

hxgl::CMotionData2* BattleFxPerSide::FindPackCameraMotion(int32_t side, int32_t slot, int32_t key) const {
  if (side < 0 || side >= kBattleFxSides || slot < 0 || slot >= kBattleFxSlotsPerSide) return nullptr;
  return packs[side * kBattleFxSlotsPerSide + slot].Find(key);
}

float BattleFxPerSide::GetCurveValue(int32_t side, int32_t row, int32_t curveRow, float x) const {
  if (side < 0 || side >= kBattleFxSides || row < 0 || row >= kBattleFxSlotsPerSide) return 0.0f;
  // The leading :: picks the free function; without it the name would resolve to this method.
  return ::GetCurveValue(curveRow, &curves[side * kBattleFxSlotsPerSide + row], x);
}

bool BattleFxPerSide::LookupMaterialSound(int32_t material, int32_t* n, int32_t* flag) const {
  return LookupBattleFxMaterialSound(sounds, material, n, flag);
}

// Writes only the outputs its style uses and leaves the others alone, so the caller has to set
// both beforehand. Validity here is the number range only: a model or class in range but past the
// end of a short table still writes -1.
void BattleFxPerSide::LookupModelSounds(int32_t n, int32_t model, int32_t* second, int32_t soundClass,
                                        int32_t* first) const {
  const int32_t style = GetBattleFxSoundStyle(sounds, n);
  const int32_t modelFirst = GetBattleFxModelSound(sounds, model, 0);
  const int32_t classSound = GetBattleFxClassSound(sounds, soundClass);
  const bool modelValid = model >= 0 && model <= kBattleFxMaxModel;
  const bool classValid = soundClass >= 0 && soundClass <= kBattleFxMaxSoundClass;
  switch (style) {
    case 1:
    case 5:
      if (modelValid) *second = modelFirst;
      if (classValid) *first = classSound;
      break;
    case 3:
    case 7:
      if (modelValid) *second = modelFirst;
      break;
    case 4:
    case 8:
      if (modelValid) *second = GetBattleFxModelSound(sounds, model, 1);
      break;
    // The class sound takes precedence, and the model's sound is used only when the class is out
    // of range. Just one output is written.
    case 2:
    case 6:
      if (classValid) {
        *first = classSound;
      } else if (modelValid) {
        *second = modelFirst;
      }
      break;
    default:
      break;
  }
}

// Works like LookupModelSounds, with the armour sound in place of the model's, but most styles
// also reset `first` to -1 when they have no class sound for it.
void BattleFxPerSide::LookupClassSounds(int32_t n, int32_t officer, int32_t* first, int32_t* second,
                                        int32_t soundClass) const {
  const int32_t style = GetBattleFxSoundStyle(sounds, n);
  const bool classValid = soundClass >= 0 && soundClass <= kBattleFxMaxSoundClass;
  switch (style) {
    case 1:
    case 5:
      *first = -1;
      *second = GetCreatedOfficerArmourSound(officer, false);
      if (classValid) *first = GetBattleFxClassSound(sounds, soundClass);
      break;
    case 4:
    case 8:
      *first = -1;
      *second = GetCreatedOfficerArmourSound(officer, true);
      break;
    case 2:
    case 6:
      // With a valid class only `first` is written and `second` keeps its value. Otherwise the
      // case continues as styles 3 and 7, with the armour sound alone.
      if (classValid) {
        *first = GetBattleFxClassSound(sounds, soundClass);
        break;
      }
      [[fallthrough]];
    case 3:
    case 7:
      *first = -1;
      *second = GetCreatedOfficerArmourSound(officer, false);
      break;
    default:
      break;
  }
}

void BattleFxPerSide::LookupUnitKindSounds(int32_t unitKind, int32_t n, int32_t* second) const {
  const int32_t style = GetBattleFxSoundStyle(sounds, n);
  // An unknown style leaves `second` as it was, while styles 4 and 8 set it to -1.
  if (style == 0) return;
  if (style == 4 || style == 8) {
    *second = -1;
  } else {
    GetUnitKindFollowUpSound(unitKind, second);
  }
}

// Despite the name this also drops the sound and curve tables, and it keeps the common motions.
// The work area stays, so packs and sound tables can be loaded again.
void BattleFxPerSide::ReleaseMotions() {
  ReleaseBattleFxSoundTables(&sounds);
  for (CurveTable& table : curves) ReleaseCurveTable(&table);
  for (BattleFxMotionList& pack : packs) pack.ReleaseAll();
}

// Motions only: the curve and sound tables stay loaded.
void BattleFxPerSide::ReleaseAllMotions() {
  common.ReleaseAll();
  for (BattleFxMotionList& pack : packs) pack.ReleaseAll();
}

void BattleFxPerSide::Clear() {
  // The motions go back to the heap before it goes, so no reference of
  // the lists outlives its memory.
  ReleaseAllMotions();
  ReleaseBattleFxSoundTables(&sounds);
  for (CurveTable& table : curves) ReleaseCurveTable(&table);
  // Zero capacities make the lists find nothing and refuse motions until SetupWorkArea sizes them
  // again.
  common.capacity = 0;
  for (BattleFxMotionList& pack : packs) pack.capacity = 0;
  for (CurveTable& table : curves) table = CurveTable{};
  // Unlike the release above, this also drops the allocator, which points to the work heap about
  // to be detached.
  sounds = BattleFxSoundTables{};
  if (workBlock != nullptr) {
    // The heap lets go of the arena before the block under it is freed.
    workHeap.Detach();
    GetProgramHeap().heap.Free(workBlock);
    workBlock = nullptr;
  }
}

// Later calls return the same object. It starts without a work area, so SetupWorkArea has to
// follow before anything is loaded.
BattleFxPerSide* CreateBattleFxPerSide() {
  if (g_perSide == nullptr) g_perSide = NewOnProgramHeap<BattleFxPerSide>();
  return g_perSide;
}

// Pointers obtained earlier from the getter, and motions found through them, must not be used
// after this.
void DestroyBattleFxPerSide() {
  DeleteOnProgramHeap(g_perSide);
  g_perSide = nullptr;
}

BattleFxPerSide* GetBattleFxPerSide() { return g_perSide; }
