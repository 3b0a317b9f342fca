#pragma once
// EditTable: the one edit block of the process. The edit mode, the realm,
// the battle and the actors read and write the created and preset
// officers, soldiers, horses, flags and armies here, with a few work
// copies of each kind, the data the designers read (palettes, part
// records, the part atlas, the edit texts, face templates, ...) and the
// record each editor works on. The start-up chain creates it once and
// resets it from archive files 52..64; shutdown clears and destroys it.
// The accessors are in edit_table_access.h.
//
// Sections: counts and kinds, the data records, the block, the parts that
// hold pointers, the table, the life of the table, the loaders, the views
// of the game data.
//
// The block keeps every part at the byte offset the saved and exchanged
// data and the designers' record copies are laid out by: 604,000 bytes,
// no pointers. The three parts that hold pointers (the body shape data
// with its virtual destructors, the edit texts and the saved-record
// entries) have their place in the block only as regions of their 32-bit
// sizes, so that the parts after them keep their offsets; the objects
// themselves follow the block in EditTable.

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/all_edit_body_shape_data.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/edit_screen_work_block.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/xls_binary.h"

// ======================================================= counts and kinds

// The record parts hold the user's records and the built-in ones: 1,200
// officers (kEditWorkOfficerCount), 100 soldiers, 200 horses, 42 flags
// (edit_work_block_hook.h) and 40 armies.
inline constexpr int32_t kEditWorkArmyCount = 40;
// Work copies of each kind.
inline constexpr int32_t kEditWorkSlotCount = 5;
// The spare officer record after the editor's four copies (EditWorkSlots):
// the record being edited, which the previews show.
inline constexpr int32_t kEditPreviewSlot = 4;
// The block's size, the table's part that every reader relies on.
inline constexpr uint32_t kEditTableBlockBytes = 604000;

// The kinds of record, as the accessors and the work slots number them.
enum EDIT_KIND_ID : int32_t {
  EDIT_KIND_OFFICER = 0,
  EDIT_KIND_SOLDIER = 1,
  EDIT_KIND_HORSE = 2,
  EDIT_KIND_FLAG = 3,
  EDIT_KIND_ARMY = 4,
  EDIT_KIND_COUNT = 5,
};

// The record each editor works on (-1: none), in the order the block keeps
// them. The sixth word is set to -1 by every reset; the others keep their
// values across a reset.
enum EDIT_CURRENT_ID : int32_t {
  EDIT_CURRENT_OFFICER = 0,
  EDIT_CURRENT_FLAG = 1,
  EDIT_CURRENT_HORSE = 2,
  EDIT_CURRENT_SOLDIER = 3,
  EDIT_CURRENT_ARMY = 4,
  EDIT_CURRENT_EXTRA = 5,
  EDIT_CURRENT_COUNT = 6,
};

// Ten colour palettes of 256, 256, 15, 14, 10, 18, 10, 8, 9 and 11
// entries, back to back.
inline constexpr int32_t kEditPaletteCount = 10;
inline constexpr int32_t kEditPaletteEntryCount = 607;
// Entries of palette p (0..9); 0 for another p.
int32_t GetEditPaletteSize(int32_t palette);
// Index of palette p's first entry among all entries; 0 for another p.
int32_t GetEditPaletteFirst(int32_t palette);

// The designers' part tables: per table, a group-0 (male) then a group-1
// (female) run of records. Part records and the part atlas share their
// first 14 tables' counts; the atlas adds four, the extra part records
// have five of their own.
inline constexpr int32_t kEditPartGroupCount = 2;
inline constexpr int32_t kEditPartTableCount = 14;
inline constexpr int32_t kEditExtraPartTableCount = 5;
inline constexpr int32_t kEditPartCellTableCount = 18;
inline constexpr int32_t kEditPartRecordCount = 3150;
inline constexpr int32_t kEditExtraPartRecordCount = 324;
inline constexpr int32_t kEditPartCellCount = 3314;
// Records per group of table t; 0 for another t.
int32_t GetEditPartTableSize(int32_t table);       // 0..13
int32_t GetEditExtraPartTableSize(int32_t table);  // 0..4
int32_t GetEditPartCellTableSize(int32_t table);   // 0..17

inline constexpr int32_t kEditHorseModelCount = 60;
inline constexpr int32_t kEditSelectorSizeCount = 12;  // body shapes 0..11
inline constexpr int32_t kEditWeaponTypeCount = 125;
inline constexpr int32_t kEditExTypeCount = 5;
inline constexpr int32_t kEditPartModelCount = 468;
inline constexpr int32_t kEditFaceTemplateCount = 256;
// Model words belong to character models 149..228.
inline constexpr int32_t kEditFirstWordModel = 149;
inline constexpr int32_t kEditModelWordCount = 80;
inline constexpr int32_t kEditMixSourceCount = 2;
inline constexpr int32_t kEditMixRecordCount = 4;
inline constexpr int32_t kEditMixTableCount = 10;
inline constexpr int32_t kEditMixTableBytes = 200;
inline constexpr int32_t kEditTextTableCount = 13;
// Saved records: the officers, flags, horses and soldiers the user's edit
// data keeps (edit_data_block.h), in that order.
inline constexpr int32_t kEditSavedRecordCount =
    kEditOfficerCount + kEditFlagCount + kEditHorseCount + kEditSoldierCount;

// ======================================================== the data records
// Plain records, loaded from the archive's bytes. The meanings of the
// bytes not named belong to the designers and the screens that read them.

struct EditPaletteEntry {
  uint8_t c0;
  uint8_t c1;
  uint8_t c2;
};
static_assert(sizeof(EditPaletteEntry) == 3);

// File 53: the body-size values that turn a created officer's look into a
// size factor (edit_work_officer_ops.h): a size per body shape (selector
// byte), a size per value 0..4 of colour and style element 4, and the four
// shape triples. Little-endian floats.
struct EditBodySizeValues {
  float selectorSizes[kEditSelectorSizeCount];
  float styleSizes[kEditStyleSizeCount];
  float shapeTriples[kEditShapeTripleCount][3];
};
static_assert(sizeof(EditBodySizeValues) == 116);

// File 54: one row per weapon type.
struct EditWeaponTypeRow {
  // The weapon a created officer's weapon of this type becomes when the
  // weapons are fixed (edit_screen_work_block.h): a weapon id or -1.
  int16_t defaultWeapon;
  int16_t exTypes[kEditExTypeCount];
};
static_assert(sizeof(EditWeaponTypeRow) == 12);

// File 61: one record per part model.
struct EditPartModelRecord {
  int16_t scale;  // hundredths
  int16_t value;
  uint8_t bytes[16];
};
static_assert(sizeof(EditPartModelRecord) == 20);

struct EditPartRecord {
  uint8_t bytes[26];
};
struct EditExtraPartRecord {
  uint8_t bytes[30];
};

// File 58: one cell (EditPartCell, edit_part_cells.h) per (part table,
// group, part number).
static_assert(sizeof(EditPartCell) == 16);

// File 60: the stock looks (face templates) of the officer editor and of
// the game's own officers.
struct EditFaceTemplate {
  uint8_t bytes[146];
};

// File 63. The word at 44 is kept as its two file bytes: the record is 47
// bytes long and has no room for alignment.
struct EditMixRecord {
  uint8_t bytes[44];
  uint8_t word44[2];
  uint8_t byte46;
};
static_assert(sizeof(EditMixRecord) == 47);

struct EditMixTable {
  int8_t bytes[kEditMixTableBytes];
};

// The two source officers kept apart while an officer is generated from
// two others: their data parts, appearance blocks and officer blocks.
struct EditMixSources {
  EditOfficerData cores[kEditMixSourceCount];
  EditAppearanceBlock looks[kEditMixSourceCount];
  OfficerMasterPart officerBlocks[kEditMixSourceCount];
};
static_assert(sizeof(EditMixSources) == 432);

// The work copies. Officer slots 0..3 are the editor's four whole copies
// of the officer being edited: 0 the saved copy (the editor's reference
// officer), 1 the committed copy, 2 the page backup, 3 the list backup;
// slot 4 (kEditPreviewSlot) is the spare record, the record being edited
// that the previews and the actor resources read. Soldier, horse and flag
// slot 0 are the saved copies and 1, 2 the two working copies; army slot 0
// is the saved copy and 1 the working copy.
struct EditWorkSlots {
  EditOfficerRecord officers[kEditWorkSlotCount];
  EditSoldierRecord soldiers[kEditWorkSlotCount];
  EditHorseRecord horses[kEditWorkSlotCount];
  EditFlagRecord flags[kEditWorkSlotCount];
  EditArmyRecord armies[kEditWorkSlotCount];
};
static_assert(sizeof(EditWorkSlots) == 1960);

// ================================================================ the block

// 32-bit sizes of the parts that live after the block.
inline constexpr uint32_t kEditBodyShapeRegionBytes = 64512;
inline constexpr uint32_t kEditTextRegionBytes = 132;
inline constexpr uint32_t kEditSavedEntryRegionBytes = 55640;

struct EditTableBlock {
  EditOfficerRecord officers[kEditWorkOfficerCount];
  EditSoldierRecord soldiers[kEditWorkSoldierCount];
  EditHorseRecord horses[kEditWorkHorseCount];
  EditFlagRecord flags[kEditWorkFlagCount];
  EditArmyRecord armies[kEditWorkArmyCount];
  EditWorkSlots work;
  EditMixSources mixSources;
  uint8_t bodyShapeRegion[kEditBodyShapeRegionBytes];
  int16_t horseModels[kEditHorseModelCount];            // file 52
  EditBodySizeValues bodySizes;                         // file 53
  EditWeaponTypeRow weaponTypes[kEditWeaponTypeCount];  // file 54
  EditPartModelRecord partModels[kEditPartModelCount];  // file 61
  EditPaletteEntry palettes[kEditPaletteEntryCount];    // file 55
  uint8_t partRecordAlignment[1];
  EditPartRecord partRecords[kEditPartRecordCount];                 // file 56
  EditExtraPartRecord extraPartRecords[kEditExtraPartRecordCount];  // file 57
  EditPartCell partCells[kEditPartCellCount];                       // file 58
  uint8_t textRegionAlignment[2];
  uint8_t textRegion[kEditTextRegionBytes];
  EditFaceTemplate faceTemplates[kEditFaceTemplateCount];  // file 60
  uint16_t modelWords[kEditModelWordCount];                // file 62
  EditMixRecord mixRecords[kEditMixRecordCount];           // file 63
  EditMixTable mixTables[kEditMixTableCount];              // file 64, group 0 then group 1
  int32_t current[EDIT_CURRENT_COUNT];
  // Per saved record, for the edit file and exchange screens.
  uint32_t savedWords[kEditSavedRecordCount];
  uint8_t savedEntryRegion[kEditSavedEntryRegionBytes];
  uint8_t tail[100];
};
static_assert(sizeof(EditTableBlock) == kEditTableBlockBytes);
static_assert(alignof(EditTableBlock) == 4);
static_assert(offsetof(EditTableBlock, soldiers) == 259200);
static_assert(offsetof(EditTableBlock, horses) == 261200);
static_assert(offsetof(EditTableBlock, flags) == 276400);
static_assert(offsetof(EditTableBlock, armies) == 277072);
static_assert(offsetof(EditTableBlock, work) == 279632);
static_assert(offsetof(EditTableBlock, work.officers[1]) == 279848);
static_assert(offsetof(EditTableBlock, work.officers[0].appearance) == 279760);
static_assert(offsetof(EditTableBlock, work.soldiers[0]) == 280712);
static_assert(offsetof(EditTableBlock, work.soldiers[1]) == 280732);
static_assert(offsetof(EditTableBlock, work.soldiers[2]) == 280752);
static_assert(offsetof(EditTableBlock, work.horses[0]) == 280812);
static_assert(offsetof(EditTableBlock, work.horses[1]) == 280888);
static_assert(offsetof(EditTableBlock, work.horses[2]) == 280964);
static_assert(offsetof(EditTableBlock, work.flags[0]) == 281192);
static_assert(offsetof(EditTableBlock, work.flags[1]) == 281208);
static_assert(offsetof(EditTableBlock, work.flags[2]) == 281224);
static_assert(offsetof(EditTableBlock, work.armies[0]) == 281272);
static_assert(offsetof(EditTableBlock, work.armies[1]) == 281336);
static_assert(offsetof(EditTableBlock, mixSources) == 281592);
static_assert(offsetof(EditTableBlock, bodyShapeRegion) == 282024);
static_assert(offsetof(EditTableBlock, horseModels) == 346536);
static_assert(offsetof(EditTableBlock, palettes) == 357632);
static_assert(offsetof(EditTableBlock, partRecords) == 359454);
static_assert(offsetof(EditTableBlock, partCells) == 451074);
static_assert(offsetof(EditTableBlock, textRegion) == 504100);
static_assert(offsetof(EditTableBlock, faceTemplates) == 504232);
static_assert(offsetof(EditTableBlock, mixTables) == 541956);
static_assert(offsetof(EditTableBlock, current[EDIT_CURRENT_OFFICER]) == 543956);
static_assert(offsetof(EditTableBlock, current[EDIT_CURRENT_FLAG]) == 543960);
static_assert(offsetof(EditTableBlock, current[EDIT_CURRENT_ARMY]) == 543972);
static_assert(offsetof(EditTableBlock, savedWords) == 543980);
static_assert(offsetof(EditTableBlock, savedEntryRegion) == 548260);
// Part sizes the files fill.
static_assert(sizeof(EditTableBlock::horseModels) == 120);
static_assert(sizeof(EditTableBlock::weaponTypes) == 1500);
static_assert(sizeof(EditTableBlock::partModels) == 9360);
static_assert(sizeof(EditTableBlock::palettes) == 1821);
static_assert(sizeof(EditTableBlock::partRecords) == 81900);
static_assert(sizeof(EditTableBlock::extraPartRecords) == 9720);
static_assert(sizeof(EditTableBlock::partCells) == 53024);
static_assert(sizeof(EditTableBlock::faceTemplates) == 37376);
static_assert(sizeof(EditTableBlock::modelWords) == 160);
static_assert(sizeof(EditTableBlock::mixRecords) == 188);
static_assert(sizeof(EditTableBlock::mixTables) == 2000);

// ============================================== the parts that hold pointers

// A buffer a saved-record entry may own: its block, its words and whether
// it belongs to the entry.
template <uint32_t Words>
struct EditOwnedBuffer {
  void* data = nullptr;
  uint32_t words[Words] = {};
  uint8_t owned = 0;

  // An owned block goes back to the program heap and the pointer is
  // cleared; a block the entry does not own is left alone.
  void Release() {
    if (owned != 0 && data != nullptr) {
      GetProgramHeap().heap.Free(data);
      data = nullptr;
    }
  }
};

// A node of an army reference list: the army number and its two links.
// The list record starts with the same three fields and is the circle's
// sentinel.
struct ArmyReferenceNode {
  uint8_t key = 0;
  ArmyReferenceNode* prev = nullptr;
  ArmyReferenceNode* next = nullptr;
};

// One saved record's entry for the edit file and exchange screens: the
// army reference list of the officer, flag, horse or soldier design (which
// armies use it; edit_work_blocks.h works it). bufferA is the node pool
// (words: capacity, nodes in use), bufferB the free-index ring of int32
// node indices (words: ring size, indices held, read position). Empty:
// key 0, both links to the entry itself, no buffers, no cursor. The entry
// gives back its owned buffers when it goes.
struct EditSavedRecordEntry : ArmyReferenceNode {
  EditSavedRecordEntry() {
    prev = this;
    next = this;
  }
  ~EditSavedRecordEntry() {
    bufferA.Release();
    bufferB.Release();
  }
  EditSavedRecordEntry(const EditSavedRecordEntry&) = delete;
  EditSavedRecordEntry& operator=(const EditSavedRecordEntry&) = delete;

  bool IsEmpty() const {
    return key == 0 && prev == this && next == this && bufferA.data == nullptr && bufferB.data == nullptr &&
           cursor == nullptr;
  }

  EditOwnedBuffer<2> bufferA;
  EditOwnedBuffer<3> bufferB;
  ArmyReferenceNode* cursor = nullptr;  // the node an iteration stands on
};
using ArmyReferenceList = EditSavedRecordEntry;

// The edit texts: the text package of file 59 (a program-heap block the
// holder owns), the container over it and its 13 XL tables. Every table
// is detached unless the package is one container of exactly 13 sound
// tables.
struct EditTextHolder {
  EditTextHolder() = default;
  ~EditTextHolder();
  EditTextHolder(const EditTextHolder&) = delete;
  EditTextHolder& operator=(const EditTextHolder&) = delete;

  uint8_t* package = nullptr;
  uint32_t packageBytes = 0;
  LinkDataContainer container;
  CXLSBinary tables[kEditTextTableCount];
};

// Detaches the tables and frees the package; nothing for null.
void ReleaseEditTexts(EditTextHolder* holder);

// ================================================================ the table

struct EditTable {
  // ConstructEditTable's state over a zeroed block.
  EditTable();
  // DestructEditTable's order: the saved-record entries give back their
  // owned buffers (soldiers, horses, flags, officers, each last to first),
  // then the edit texts and the body shape data go.
  ~EditTable() = default;
  EditTable(const EditTable&) = delete;
  EditTable& operator=(const EditTable&) = delete;

  EditTableBlock block;
  // Bit (id - 52) for each of files 52..64 whose part was read whole since
  // the data was last cleared.
  uint32_t loadedFiles = 0;
  CAllEditBodyShapeData bodyShapes;
  EditTextHolder texts;
  EditSavedRecordEntry savedOfficers[kEditOfficerCount];
  EditSavedRecordEntry savedFlags[kEditFlagCount];
  EditSavedRecordEntry savedHorses[kEditHorseCount];
  EditSavedRecordEntry savedSoldiers[kEditSoldierCount];
};

// ===================================================== the life of the table

// The process's table; null before CreateEditTable and after
// DestroyEditTable. Read from any thread, set on the main thread.
EditTable* GetEditTable();

// Makes the table on the program heap, under the heap's lock, when it does
// not exist; installs the two views of the game data (below). False, with
// nothing made, when the heap has no room for it.
bool CreateEditTable();
// Takes the views out again, destructs and frees the table and clears the
// pointer; nothing without a table.
void DestroyEditTable();

// The constructed state of the block: every record of the record parts and
// work slots zero; the mix sources' data parts at their defaults
// (EditOfficer::Init), their appearance blocks zero and their officer
// blocks -1 in words 0 and bytes 16..21, zero elsewhere; tables 52, 53,
// 54 and 61, the model words, mix records and mix tables 0xFF; palettes 0
// and 2..9 0xFF, palette 1 as it was (zero in a new table); the part
// tables, the face templates and the saved-record words zero; every
// current record -1. The parts that hold pointers are not touched.
// Nothing for null.
void ConstructEditTable(EditTable* table);
// The data parts back to their cleared state: mix records, mix tables,
// model words, every palette and tables 61, 54, 53, 52 0xFF; the face
// templates and the part tables zero; the edit texts released; no file
// counts as loaded. Nothing for null.
void ClearEditTableData(EditTable* table);
// Clears the data (ClearEditTableData), zeroes the record parts, the work
// slots and the saved-record words, sets the sixth current record to -1
// (the editors' five keep theirs) and zeroes the body shape tables, then
// reads files 52, 53, 54 and 61, the palettes, part records, extra part
// records, part atlas and edit texts, files 60 and 62, the mix records and
// the mix tables. A file that cannot be read, or that is shorter or
// otherwise not what its loader expects, leaves its part (or the one table
// of it that is wrong) cleared. Always true; false only for null.
bool ResetEditTable(EditTable* table);
// Runs the table's destructor in place (EditTable::~EditTable); the caller
// frees the memory. Nothing for null.
void DestructEditTable(EditTable* table);

// ============================================================== the loaders
// Each reads its file whole, copies what it holds into its part and frees
// the file; true when every table of the part was copied. A table whose
// sub-file is missing, lies outside the file or is shorter than the table
// is left as it was. False, nothing changed, for a null table.

inline constexpr int32_t kEditHorseModelFileId = 52;
inline constexpr int32_t kEditBodySizeFileId = 53;
inline constexpr int32_t kEditWeaponTypeFileId = 54;
inline constexpr int32_t kEditPaletteFileId = 55;          // 10 palettes
inline constexpr int32_t kEditPartRecordFileId = 56;       // 2 groups of 14 tables
inline constexpr int32_t kEditExtraPartRecordFileId = 57;  // 2 groups of 5 tables
inline constexpr int32_t kEditPartAtlasFileId = 58;        // 2 groups of up to 18 tables
inline constexpr int32_t kEditTextFileId = 59;             // one package per language
inline constexpr int32_t kEditFaceTemplateFileId = 60;
inline constexpr int32_t kEditPartModelFileId = 61;
inline constexpr int32_t kEditModelWordFileId = 62;
inline constexpr int32_t kEditMixRecordFileId = 63;        // 4 records
inline constexpr int32_t kEditMixTableFileId = 64;         // 10 tables

bool LoadEditPalettes(EditTable* table);
bool LoadEditPartRecords(EditTable* table);
bool LoadEditExtraPartRecords(EditTable* table);
bool LoadEditPartAtlas(EditTable* table);
bool LoadEditMixRecords(EditTable* table);
bool LoadEditMixTables(EditTable* table);
// Files 52, 53, 54, 61, 60 and 62: the first bytes of the file, as many as
// the part holds; a shorter file is refused whole.
bool LoadEditPlainFile(EditTable* table, int32_t fileId);

// File `fileId` (52..64) was read whole into its part since the data was
// last cleared; false for another id or a null table.
bool IsEditFileLoaded(const EditTable* table, int32_t fileId);
// Marks it so (the loaders) or not (whoever clears a part by hand).
void SetEditFileLoaded(EditTable* table, int32_t fileId, bool loaded);

// The copy behind every loader but the texts', from a file image in
// memory: `fileId` 52..58 or 60..64. False for another id.
bool CopyEditFileImage(EditTable* table, int32_t fileId, const uint8_t* image, uint32_t size);

// File 59: a container whose count must be 1, whose entry for the current
// language is the text package. The holder's previous package is released
// first. False, every edit text empty, when the file is not such a
// container or the package is not one container of 13 sound XL tables.
bool LoadEditTexts(EditTable* table);
// Takes `package` (a program-heap block of `bytes` bytes) into the holder
// and attaches its 13 tables; false, with the block freed and every table
// detached, when it is not a container of 13 sound XL tables. The holder
// must hold no package.
bool AttachEditTexts(EditTextHolder* holder, uint8_t* package, uint32_t bytes);

// ==================================================== the views of the game data
// The game data sees the table through two StateServices members
// (editWorkBlock and editScreenWorkBlock), which CreateEditTable installs
// and DestroyEditTable puts back to their defaults.
//
// The work block: the record parts, 40 armies, work officer 0 as the
// reference officer, and file 53's body-size values. Until file 53 is
// read the view offers no selector sizes, so every size factor is 1.0.
bool DescribeEditTable(EditWorkBlockView* view);
// The screens' view: weapon type t's substitute is row t's default weapon
// of file 54; an officer's flags word; the model word of models 149..228.
// Until file 54 is read, and for a type outside 0..124, the substitute is
// INT32_MIN, which names no weapon and so keeps the officer's: a missing
// file must not take the weapons of loaded officers away.
EditScreenWorkBlockView GetEditTableScreenView();
