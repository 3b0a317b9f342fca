// Sections: the master data, the officer maps, the
// stratagem effects, the parameter files, the gallery tables, the edit
// body tables.

#include "game/data/state/master_data_load.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/state/all_edit_body_shape_data.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/container_table.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/entry_name_buffer.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/gallery_event_table.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/param_block.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/system_option_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/table30_record.h"
#include "game/data/state/table35_record.h"
#include "game/data/state/threshold_block.h"
#include "game/data/state/tutorial_record.h"
#include "game/data/state/wallpaper_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

// -------------------------------------------------------------- the master data
struct MasterTableLoad {
  // Also the bit number in the loaded mask, so it has to stay below 32.
  uint32_t subFile;
  bool (*read)(CArchive& archive);
};

// In reading order: the officers follow the growth table, and the weapon
// types come last but one because their derivation reads the weapons.
const MasterTableLoad kMasterTables[] = {
    {0, [](CArchive& a) { return SerializeCharacterTable(a, GetCharacterTable()); }},
    {1, [](CArchive& a) { return SerializeGrowthTable(a, GetGrowthTable()); }},
    {3, [](CArchive& a) { return SerializeOfficerTable(a, GetOfficerTable()); }},
    {2, [](CArchive& a) { return SerializeCostumeTable(a, GetCostumeTable()); }},
    {9, [](CArchive& a) { return SerializeGrowthCurveBlock(a, GetGrowthCurveBlock()); }},
    {10, [](CArchive& a) { return SerializeThresholdBlock(a, GetThresholdBlock()); }},
    {11, [](CArchive& a) { return SerializeSkillTable(a, GetSkillTable()); }},
    {4, [](CArchive& a) { return SerializeWeaponTable(&a, GetWeaponTable()); }},
    {5, [](CArchive& a) { return SerializeWeaponSkillTable(&a, GetWeaponSkillTable()); }},
    {6, [](CArchive& a) { return SerializeAnimalTable(a, GetAnimalTable()); }},
    {7, [](CArchive& a) { return SerializeTable35Table(a, GetTable35Table()); }},
    {8, [](CArchive& a) { return SerializeStageInfoTable(a, GetStageInfoTable()); }},
    {12, [](CArchive& a) { return SerializeItemTable(&a, GetItemTable()); }},
    {13, [](CArchive& a) {
       // The adjustment works on the rows just read, so it is skipped when the read fails.
       if (!SerializeWallpaperTable(a, GetWallpaperTable())) return false;
       AdjustDlcWallpaperTable(GetWallpaperTable());
       return true;
     }},
    {14, [](CArchive& a) { return SerializeTable30Table(a, GetTable30Table()); }},
    {15, [](CArchive& a) { return SerializeStratagemTable(a, GetStratagemTable()); }},
    {16, [](CArchive& a) { return SerializeEquipItemTable(a, GetEquipItemTable()); }},
    {17, [](CArchive& a) { return SerializeBattlePurposeTable(a, GetBattlePurposeTable()); }},
    {18, [](CArchive& a) { return SerializeTable13Table(a, GetTable13Table()); }},
    {19, [](CArchive& a) { return SerializeTable9Table(a, GetTable9Table()); }},
    {20, [](CArchive& a) { return SerializeRanbuParamBlock(a, GetRanbuParamBlock()); }},
    {21, [](CArchive& a) { return SerializeExTypeBlock(a, GetExTypeBlock()); }},
    {22, [](CArchive& a) { return SerializeDemoParamBlock(a, GetDemoParamBlock()); }},
    {23, [](CArchive& a) { return SerializeWeaponTypeTable(&a, GetWeaponTypeTable()); }},
    {24, [](CArchive& a) { return SerializeTutorialTable(a, GetTutorialTable()); }},
};
// Catches a forgotten or surplus row, but not a sub-file listed twice.
static_assert(sizeof(kMasterTables) / sizeof(kMasterTables[0]) == kMasterSubFileCount);

// Bit n is set when sub-file n was opened and read by the latest LoadMasterData.
uint32_t g_loadedMasterSubFiles = 0;

// A sub-file that cannot be opened or read only leaves its bit clear; the remaining tables are
// still tried. With all 25 read the mask is 0x1FFFFFF, and with only sub-file 1 failing it is
// 0x1FFFFFD.
uint32_t ReadMasterTables(const LinkDataContainer& container) {
  uint32_t loaded = 0;
  for (const MasterTableLoad& load : kMasterTables) {
    // A new archive for each table, so no position or failure carries over from the one before.
    CArchive archive;
    if (!OpenContainerTable(container, load.subFile, &archive)) continue;
    if (load.read(archive)) loaded |= 1u << load.subFile;
  }
  return loaded;
}

// ---------------------------------------------------------- the parameter files
struct FixedTables {
  // Set last when loading, once both files and the floats are in place.
  bool loaded = false;
  // Both arrays are program-heap buffers taken over from the file objects and owned here until
  // ReleaseFixedTables47And49. The counts are in 32-bit entries, not bytes.
  int32_t* a = nullptr;
  uint32_t aCount = 0;
  int32_t* b = nullptr;
  uint32_t bCount = 0;
  // The parameter record kept beside the two files.
  const float* list = nullptr;
  // While loaded, list points at this array inside the same object. A copy of a loaded FixedTables
  // would still point into the original.
  float floats[kParameterFloatCount] = {};
};
FixedTables g_fixed;

constexpr float kParameterFloats[kParameterFloatCount] = {
    -15.0f, 15.0f, -10.45099f, -74.87799f, 26.0f, -12.0f, -45.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    0.0f,   0.0f,  0.0f,       0.0f,       0.0f,  0.0f,   0.0f,   0.0f, 1.0f, 50.0f,
};

// An index outside the file, or a table that is not loaded, reads as 0, so the getters below need
// no check of their own.
int32_t Entry(const int32_t* entries, uint32_t count, int32_t i) {
  if (entries == nullptr || i < 0 || static_cast<uint32_t>(i) >= count) return 0;
  return entries[i];
}

}  // namespace

void LoadMasterData(GameStateRoot* root) {
  if (root == nullptr) return;
  // These defaults come before the archive is touched, so they are in place even when the master
  // file cannot be loaded.
  ResetPadMaps(GetSystemOptionRecord());
  ResetEntryNameBuffer(GetEntryNameBuffer());
  GameProgressData* progress = GetGameProgressData();
  if (progress != nullptr) InitGameProgressDefaults(&progress->copies[0]);
  InitEditOfficerTable(GetEditOfficerTable());

  // Cleared before the load, so a failed attempt does not report the sub-files of an earlier one.
  g_loadedMasterSubFiles = 0;
  LinkDataContainer& container = root->container;
  // The root's container is reused for the master file, so whatever it held is let go first and
  // the master file itself is let go after reading.
  container.Release();
  // Without the file nothing below runs: the officer maps are not rebuilt and the state is not
  // saved.
  if (!container.Load(kMasterDataFileId, 0)) return;
  g_loadedMasterSubFiles = ReadMasterTables(container);
  container.Release();

  // From here on the steps build on the tables just read, so they must stay behind
  // ReadMasterTables. They run even if single sub-files failed.
  InitEditDataBlockFromCharacters(GetEditDataBlock());
  if (progress != nullptr) {
    SetDefaultWeaponFlags(&progress->copies[0]);
    SetDefaultWeaponFlags(&progress->copies[1]);
  }
  // The result is not looked at; missing effects do not stop the rest of the set-up.
  LoadStratagemEffects(GetStratagemEffectTable());
  BuildOfficerMaps(root, GetCharacterTable());
  // Last, so that the saved state includes everything set up above.
  SaveCurrentState();
}

uint32_t GetLoadedMasterSubFiles() { return g_loadedMasterSubFiles; }

// ------------------------------------------------------------ the officer maps
void BuildOfficerMaps(GameStateRoot* root, const CharacterTable* characters) {
  // Fills both maps of the root from the character table, which must be read before. Officers in
  // the created range map by their own index, the others through the first character that names
  // them.
  if (root == nullptr || characters == nullptr) return;
  // The first character naming each officer, found in one pass; a later
  // character naming the same officer does not replace it.
  uint16_t firstCharacter[kOfficerCount];
  for (uint16_t& entry : firstCharacter) entry = kRootNoEntry;
  for (int32_t j = 0; j < kCharacterCount; ++j) {
    const int32_t officer = characters->records[j].officer;
    // The officer value indexes the local array, so characters that name no valid officer are
    // passed over.
    if (officer < 0 || officer >= kOfficerCount) continue;
    // If characters 5 and 9 both name officer 3, the entry for 3 becomes 5 and stays 5.
    if (firstCharacter[officer] == kRootNoEntry) firstCharacter[officer] = static_cast<uint16_t>(j);
  }
  for (int32_t i = 0; i < kOfficerCount; ++i) {
    uint16_t character = kRootNoEntry;
    uint16_t person = kRootNoEntry;
    // In the created range the character has the officer's own index, whatever the first pass
    // found. The person is entered only if that character names this officer in return.
    if (i >= kCreatedCharacterFirst && i <= kCreatedCharacterLast) {
      character = static_cast<uint16_t>(i);
      if (characters->records[i].officer == i) person = static_cast<uint16_t>(i + 170);
    } else if (firstCharacter[i] != kRootNoEntry) {
      character = firstCharacter[i];
      const int32_t named = characters->records[character].person;
      // The range is checked before the cast to 16 bits, because a negative person would otherwise
      // turn into a large index: -1 would become 65535.
      if (named >= 0 && named < kRootPersonCount) person = static_cast<uint16_t>(named);
    }
    // Written for every officer, also when nothing was found, so no entry of an earlier build
    // survives.
    root->officerToCharacter[i] = character;
    root->officerToPerson[i] = person;
  }
}

// ------------------------------------------------------ the stratagem effects
bool LoadStratagemEffects(StratagemEffectTable* table) {
  if (table == nullptr) return false;
  // Declared before the archive and therefore destroyed after it, so the buffer is there for as
  // long as rows are read from it.
  WholeLinkDataFile file(kStratagemEffectFileId);
  CArchive archive;
  if (!OpenTableRows(file.data(), file.size(), &archive)) return false;
  return ReadStratagemEffectTable(archive, table);
}

// --------------------------------------------------------- the parameter files
bool LoadFixedTables47And49() {
  // A second call keeps the loaded tables; taking new buffers over them would lose the old ones.
  if (g_fixed.loaded) return true;
  WholeLinkDataFile a(kParameterFileAId);
  WholeLinkDataFile b(kParameterFileBId);
  // Both files or neither: nothing has been taken yet, so the file objects still own what they
  // read and g_fixed is unchanged.
  if (a.data() == nullptr || b.data() == nullptr) return false;
  // The sizes are read before Take gives the buffers away. Trailing bytes that do not fill an
  // entry are not counted: 4003 bytes give 1000 entries.
  g_fixed.aCount = a.size() / 4;
  g_fixed.bCount = b.size() / 4;
  g_fixed.a = reinterpret_cast<int32_t*>(a.Take());
  g_fixed.b = reinterpret_cast<int32_t*>(b.Take());
  std::memcpy(g_fixed.floats, kParameterFloats, sizeof(g_fixed.floats));
  g_fixed.list = g_fixed.floats;
  g_fixed.loaded = true;
  return true;
}

void ReleaseFixedTables47And49() {
  // Uses the heap directly, as the buffers no longer belong to a file object. The reset afterwards
  // clears the pointers, the counts and the loaded flag, so a second release does nothing and a
  // new load can start.
  if (g_fixed.a != nullptr) GetProgramHeap().heap.Free(g_fixed.a);
  if (g_fixed.b != nullptr) GetProgramHeap().heap.Free(g_fixed.b);
  g_fixed = FixedTables{};
}

bool AreFixedTables47And49Loaded() { return g_fixed.loaded; }

// The file stores thousandths: an entry of 1500 gives 1.5. Entries beyond 16,777,216 in size may
// be rounded by the float; GetParameterAThousandths returns them exactly.
float GetParameterA(int32_t i) {
  return static_cast<float>(Entry(g_fixed.a, g_fixed.aCount, i)) / 1000.0f;
}
// The cast cuts towards zero: 1999 gives 1 and -1500 gives -1.
int32_t GetParameterAInt(int32_t i) { return static_cast<int32_t>(GetParameterA(i)); }
int32_t GetParameterAThousandths(int32_t i) { return Entry(g_fixed.a, g_fixed.aCount, i); }
// File B follows the same rules as file A: thousandths, and 0 outside the file.
float GetParameterB(int32_t i) {
  return static_cast<float>(Entry(g_fixed.b, g_fixed.bCount, i)) / 1000.0f;
}
int32_t GetParameterBInt(int32_t i) { return static_cast<int32_t>(GetParameterB(i)); }
int32_t GetParameterBThousandths(int32_t i) { return Entry(g_fixed.b, g_fixed.bCount, i); }
// The counts are 0 while the files are not loaded.
uint32_t GetParameterACount() { return g_fixed.aCount; }
uint32_t GetParameterBCount() { return g_fixed.bCount; }

float GetParameterFloat(int32_t i) {
  // The list pointer is null until LoadFixedTables47And49 has succeeded, so the built-in values
  // also read as 0 before that.
  if (g_fixed.list == nullptr || i < 0 || i >= kParameterFloatCount) return 0.0f;
  return g_fixed.list[i];
}

// ------------------------------------------------------------ the gallery tables
bool LoadGalleryTables(GalleryEventTable* table) {
  if (table == nullptr) return false;
  WholeLinkDataFile groupsAB(kGalleryFileGroupsAB);
  WholeLinkDataFile groupC(kGalleryFileGroupC);
  WholeLinkDataFile groupD(kGalleryFileGroupD);
  WholeLinkDataFile closing(kGalleryFileClosing);
  CArchive archiveAB;
  CArchive archiveC;
  // Groups A, B and C are required: if either file does not open, the function ends before a
  // record is touched.
  if (!OpenTableRows(groupsAB.data(), groupsAB.size(), &archiveAB) ||
      !OpenTableRows(groupC.data(), groupC.size(), &archiveC)) {
    return false;
  }
  CArchive archiveD;
  CArchive archiveClosing;
  // A failure here or in the closing list makes the result false but does not stop the other
  // groups from being read.
  bool complete = OpenTableRows(groupD.data(), groupD.size(), &archiveD);
  for (uint32_t r = 0; r < kGalleryRecordCount; ++r) {
    GalleryEventRecord* record = &table->records[r];
    // The operator &= does not short-circuit, so all three readers run for each record even after
    // a failure. Each archive is read record by record in the same order as the table.
    complete &= ReadGalleryGroupsAB(&archiveAB, record);
    complete &= ReadGalleryGroupC(&archiveC, record);
    complete &= ReadGalleryGroupD(&archiveD, record);
  }
  // Here && is meant to short-circuit: the closing list is read only from an archive that opened.
  complete &= OpenTableRows(closing.data(), closing.size(), &archiveClosing) &&
              ReadGalleryClosingList(&archiveClosing, table);
  return complete;
}

// --------------------------------------------------------- the edit body tables
bool LoadEditBodyTables(CAllEditBodyShapeData* holder) {
  if (holder == nullptr) return false;
  // Owns the buffer that the containers below point into, so it has to outlive them; being
  // declared first, it is destroyed last.
  WholeLinkDataFile file(kEditBodyFileId);
  if (file.data() == nullptr) return false;
  // Each part is a slice of the one buffer, described by a record that
  // does not own it.
  LinkDataContainer outer;
  if (!outer.Attach(0, file.data(), file.size())) return false;
  LinkDataContainer parts[3];
  bool complete = true;
  for (uint32_t p = 0; p < 3; ++p) {
    uint32_t offset = 0;
    uint32_t size = 0;
    // The range is relative to the start of the file, hence the offset added to its data. A part
    // that fails stays unattached, and the loop goes on to the next.
    if (!outer.GetSubFileRange(p, &offset, &size) ||
        !parts[p].Attach(0, file.data() + offset, size)) {
      complete = false;
    }
  }
  for (uint32_t k = 0; k < kEditBodyShapeTableCount; ++k) {
    // Part 0 holds one sub-file per shape table. A table that fails makes the result false, but
    // the later ones are still loaded.
    complete &= LoadEditBodyShapeTable(parts[0].GetSubFile(k), parts[0].GetSubFileSize(k),
                                       &holder->shape[k]);
  }
  // Part 1 is laid out the same way for the size tables.
  for (uint32_t k = 0; k < kEditBodySizeTableCount; ++k) {
    complete &= LoadEditBodySizeTable(parts[1].GetSubFile(k), parts[1].GetSubFileSize(k),
                                      &holder->size[k]);
  }
  // Part 2 is passed on as a whole container, and only if it was attached.
  complete &= parts[2].IsLoaded() && LoadEditPartsSizeTables(parts[2], &holder->partsSize);
  uint32_t offset = 0;
  uint32_t size = 0;
  // Sub-file 3 is a table itself, not a container, so its bytes go straight to the loader.
  if (outer.GetSubFileRange(3, &offset, &size)) {
    complete &= LoadEditBodyExtraTable(file.data() + offset, size, holder);
  } else {
    complete = false;
  }
  // False means that at least one piece is missing; the holder keeps the pieces that did load.
  return complete;
}
