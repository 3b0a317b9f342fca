/*
 * Keeps one heap-allocated table of edit data behind an atomic pointer and fills it from numbered
 * data files. A load reads a file whole, spreads its bytes over the matching part of the block and
 * then sets that file's bit in loadedFiles, which tells loaded data from cleared bytes. The texts
 * differ: their package stays in memory and belongs to the holder. The table has to be created
 * before it is reset, and a reset clears before it loads. The views at the end hand out pointers
 * and functions that reach into the live table.
 */
#include "game/app/edit_table.h"

// Sections: part shapes, the parts that hold pointers, the life of the
// table, the loaders, the views of the game data.

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>

#include "game/app/game_services.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/tables/language_tables.h"

// ============================================================= part shapes

namespace {

// The palettes lie end to end in one array, so a size also moves the start of those after it:
// palette 2 starts at 256 + 256 = 512 and palette 3 at 527.
constexpr int32_t kPaletteSizes[kEditPaletteCount] = {256, 256, 15, 14, 10, 18, 10, 8, 9, 11};
// The first 14 tables are shared by the part records and the part atlas.
constexpr int32_t kPartCellTableSizes[kEditPartCellTableCount] = {10,  92,  54,  54, 125, 200, 200, 200, 200,
                                                                  200, 70,  70,  50, 50,  20,  32,  20,  10};
constexpr int32_t kExtraPartTableSizes[kEditExtraPartTableCount] = {20, 32, 30, 10, 70};

constexpr int32_t Sum(const int32_t* sizes, int32_t count) {
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += sizes[i];
  return total;
}
static_assert(Sum(kPaletteSizes, kEditPaletteCount) == kEditPaletteEntryCount);
// Doubled because a table is stored once for group 0 and once for group 1. A size edited without
// its record count stops the build here instead of shifting records at run time.
static_assert(2 * Sum(kPartCellTableSizes, kEditPartTableCount) == kEditPartRecordCount);
static_assert(2 * Sum(kPartCellTableSizes, kEditPartCellTableCount) == kEditPartCellCount);
static_assert(2 * Sum(kExtraPartTableSizes, kEditExtraPartTableCount) == kEditExtraPartRecordCount);

// Index of the first record of (table, group) in a part whose tables each
// hold their group-0 run, then their group-1 run.
int32_t GroupedFirst(const int32_t* sizes, int32_t table, int32_t group) {
  // For the part records, table 1 of group 1 starts at 2 * 10 + 1 * 92 = 112: table 0 takes 0 to
  // 19 and group 0 of table 1 takes 20 to 111.
  return 2 * Sum(sizes, table) + group * sizes[table];
}

}  // namespace

int32_t GetEditPaletteSize(int32_t palette) {
  return palette >= 0 && palette < kEditPaletteCount ? kPaletteSizes[palette] : 0;
}

// An unknown palette gives 0, which is also the true start of palette 0, so a caller that must
// tell them apart has to look at the size, which is 0 only for the unknown one.
int32_t GetEditPaletteFirst(int32_t palette) {
  return palette >= 0 && palette < kEditPaletteCount ? Sum(kPaletteSizes, palette) : 0;
}

// Reads the size list shared with the atlas but stops at the part records' own table count: table
// 14 gives 0 here and 20 from GetEditPartCellTableSize.
int32_t GetEditPartTableSize(int32_t table) {
  return table >= 0 && table < kEditPartTableCount ? kPartCellTableSizes[table] : 0;
}

int32_t GetEditExtraPartTableSize(int32_t table) {
  return table >= 0 && table < kEditExtraPartTableCount ? kExtraPartTableSizes[table] : 0;
}

int32_t GetEditPartCellTableSize(int32_t table) {
  return table >= 0 && table < kEditPartCellTableCount ? kPartCellTableSizes[table] : 0;
}

// ============================================== the parts that hold pointers

EditTextHolder::~EditTextHolder() { ReleaseEditTexts(this); }

// The tables are detached while the package they were attached to still exists, and only then is
// it freed. Clearing the pointer lets this run again without a second free, as happens when a
// cleared table is later destroyed.
void ReleaseEditTexts(EditTextHolder* holder) {
  if (holder == nullptr) return;
  DetachLanguageTables(&holder->container, holder->tables, kEditTextTableCount);
  if (holder->package != nullptr) GetProgramHeap().heap.Free(holder->package);
  holder->package = nullptr;
  holder->packageBytes = 0;
}

// ===================================================== the life of the table

namespace {

std::atomic<EditTable*> g_table{nullptr};

// Taking the part by reference keeps its array type, so sizeof spans the whole array and not a
// pointer. A fill of 0xFF makes signed integers of any width read as -1.
template <typename T, size_t N>
void FillBytes(T (&part)[N], uint8_t value) {
  std::memset(part, value, sizeof(part));
}

template <typename T>
void FillBytes(T& part, uint8_t value) {
  std::memset(&part, value, sizeof(part));
}

// The officer block of a mix source: -1 in the first word and in bytes
// 16..21 (the third byte group, byte D, E and F), zero elsewhere.
void ClearMixOfficerBlock(OfficerMasterPart* block) {
  *block = OfficerMasterPart{};
  block->wordA = -1;
  for (int8_t& value : block->byteGroup3) value = -1;
  block->byteD = -1;
  block->byteE = -1;
  block->byteF = -1;
}

// An unknown palette has size 0, so the call then writes nothing.
void FillPalette(EditTableBlock& block, int32_t palette, uint8_t value) {
  std::memset(&block.palettes[GetEditPaletteFirst(palette)], value,
              sizeof(EditPaletteEntry) * static_cast<size_t>(GetEditPaletteSize(palette)));
}

// These parts are emptied on construction and on reset. ClearEditTableData leaves them alone, so
// the records outlive a release of the file data.
void ClearRecordParts(EditTableBlock& block) {
  FillBytes(block.officers, 0);
  FillBytes(block.soldiers, 0);
  FillBytes(block.horses, 0);
  FillBytes(block.flags, 0);
  FillBytes(block.armies, 0);
  FillBytes(block.work, 0);
}

}  // namespace

// The block is value-initialised before ConstructEditTable runs, and palette 1 keeps that state
// because the function passes over it.
EditTable::EditTable() : block{} { ConstructEditTable(this); }

EditTable* GetEditTable() { return g_table.load(std::memory_order_acquire); }

// A second call keeps the existing table and its data. The new table is fully constructed before
// the release store, so a thread that gets the pointer from GetEditTable also sees the starting
// values.
bool CreateEditTable() {
  if (GetEditTable() != nullptr) return true;
  EditTable* table = NewOnProgramHeap<EditTable>();
  if (table == nullptr) return false;
  g_table.store(table, std::memory_order_release);
  InstallEditTableServices();
  return true;
}

// Undoes the creation in reverse: the services go first, then the pointer, so GetEditTable no
// longer hands out the table once its destruction begins.
void DestroyEditTable() {
  EditTable* table = GetEditTable();
  if (table == nullptr) return;
  RemoveEditTableServices();
  g_table.store(nullptr, std::memory_order_release);
  // This ends the object's life, which also frees the text package through the holder's
  // destructor; the table's own memory goes back in the separate step after it.
  DestructEditTable(table);
  GetProgramHeap().heap.Free(table);
}

// Writes starting values into an object that already exists. It leaves loadedFiles and the texts
// as they are, so it suits a table just made; ClearEditTableData is the one that empties a loaded
// table.
void ConstructEditTable(EditTable* table) {
  if (table == nullptr) return;
  EditTableBlock& block = table->block;
  ClearRecordParts(block);
  // Neither ClearEditTableData nor ResetEditTable touches the mix sources, so what is put there
  // after construction survives both.
  for (int32_t i = 0; i < kEditMixSourceCount; ++i) {
    EditOfficer::Init(&block.mixSources.cores[i]);
    block.mixSources.looks[i] = EditAppearanceBlock{};
    ClearMixOfficerBlock(&block.mixSources.officerBlocks[i]);
  }
  FillBytes(block.horseModels, 0xFF);
  FillBytes(block.bodySizes, 0xFF);
  FillBytes(block.weaponTypes, 0xFF);
  FillBytes(block.partModels, 0xFF);
  // Palette 1 keeps its colours until the data is first cleared.
  for (int32_t palette = 0; palette < kEditPaletteCount; ++palette) {
    if (palette != 1) FillPalette(block, palette, 0xFF);
  }
  FillBytes(block.partRecords, 0);
  FillBytes(block.extraPartRecords, 0);
  FillBytes(block.partCells, 0);
  FillBytes(block.faceTemplates, 0);
  FillBytes(block.modelWords, 0xFF);
  FillBytes(block.mixRecords, 0xFF);
  FillBytes(block.mixTables, 0xFF);
  for (int32_t& current : block.current) current = -1;
  FillBytes(block.savedWords, 0);
}

void ClearEditTableData(EditTable* table) {
  if (table == nullptr) return;
  // The bits are dropped before the parts are wiped, so IsEditFileLoaded stops vouching for data
  // that is about to become filler.
  table->loadedFiles = 0;
  EditTableBlock& block = table->block;
  FillBytes(block.mixRecords, 0xFF);
  FillBytes(block.mixTables, 0xFF);
  FillBytes(block.modelWords, 0xFF);
  FillBytes(block.faceTemplates, 0);
  ReleaseEditTexts(&table->texts);
  FillBytes(block.partCells, 0);
  FillBytes(block.extraPartRecords, 0);
  FillBytes(block.partRecords, 0);
  // Unlike the constructor, this fills the whole palette array, palette 1 included.
  FillBytes(block.palettes, 0xFF);
  FillBytes(block.partModels, 0xFF);
  FillBytes(block.weaponTypes, 0xFF);
  FillBytes(block.bodySizes, 0xFF);
  FillBytes(block.horseModels, 0xFF);
}

// The result tells only that there was a table. A loader that fails does not stop the ones after
// it, and IsEditFileLoaded tells afterwards which files arrived.
bool ResetEditTable(EditTable* table) {
  if (table == nullptr) return false;
  // Clearing has to come first: a failed load leaves its bit as it was, so an old bit and old data
  // would otherwise pass for the new file.
  ClearEditTableData(table);
  EditTableBlock& block = table->block;
  ClearRecordParts(block);
  // Only the extra word goes back to -1; the other current words, such as the current officer,
  // keep their values through a reset.
  block.current[EDIT_CURRENT_EXTRA] = -1;
  FillBytes(block.savedWords, 0);
  // The body shapes are only emptied here; ResetEditSystems fills them after this function has
  // returned.
  ClearShapeTables(&table->bodyShapes);

  LoadEditPlainFile(table, kEditHorseModelFileId);
  LoadEditPlainFile(table, kEditBodySizeFileId);
  LoadEditPlainFile(table, kEditWeaponTypeFileId);
  LoadEditPlainFile(table, kEditPartModelFileId);
  LoadEditPalettes(table);
  LoadEditPartRecords(table);
  LoadEditExtraPartRecords(table);
  LoadEditPartAtlas(table);
  LoadEditTexts(table);
  LoadEditPlainFile(table, kEditFaceTemplateFileId);
  LoadEditPlainFile(table, kEditModelWordFileId);
  LoadEditMixRecords(table);
  LoadEditMixTables(table);
  return true;
}

void DestructEditTable(EditTable* table) {
  if (table != nullptr) table->~EditTable();
}

// ============================================================== the loaders

namespace {

// The part a plain file fills.
struct PlainPart {
  void* bytes;
  uint32_t size;
};

// Doubles as the test for a plain file: false means that the id has another layout or is unknown,
// and part is then left untouched.
bool FindPlainPart(EditTableBlock& block, int32_t fileId, PlainPart* part) {
  switch (fileId) {
    case kEditHorseModelFileId: *part = {block.horseModels, sizeof(block.horseModels)}; return true;
    case kEditBodySizeFileId: *part = {&block.bodySizes, sizeof(block.bodySizes)}; return true;
    case kEditWeaponTypeFileId: *part = {block.weaponTypes, sizeof(block.weaponTypes)}; return true;
    case kEditPartModelFileId: *part = {block.partModels, sizeof(block.partModels)}; return true;
    case kEditFaceTemplateFileId: *part = {block.faceTemplates, sizeof(block.faceTemplates)}; return true;
    case kEditModelWordFileId: *part = {block.modelWords, sizeof(block.modelWords)}; return true;
    default: return false;
  }
}

// `size` bytes at `image` seen as a kind-0 container. The record only
// reads them.
bool AttachImage(LinkDataContainer* container, const uint8_t* image, uint32_t size) {
  return container->Attach(0, const_cast<uint8_t*>(image), size);
}

// Copies the first `bytes` bytes of sub-file n into `destination` when the
// sub-file lies inside the image and holds that many.
bool CopySubFile(const LinkDataContainer& container, uint32_t n, void* destination, uint32_t bytes) {
  uint32_t offset = 0;
  uint32_t size = 0;
  // A longer sub-file passes and its tail is ignored. A shorter one copies nothing, so the
  // destination keeps what it held.
  if (!container.GetSubFileRange(n, &offset, &size) || size < bytes) return false;
  std::memcpy(destination, static_cast<const uint8_t*>(container.GetBuffer()) + offset, bytes);
  return true;
}

// Sub-file i of the file gives the `bytesOf(i)` bytes at `destinationOf(i)`,
// for i below `count`; every sub-file that can be copied is.
template <typename BytesOf, typename DestinationOf>
bool CopySubFiles(const uint8_t* image, uint32_t size, uint32_t count, BytesOf bytesOf,
                  DestinationOf destinationOf) {
  LinkDataContainer container;
  if (!AttachImage(&container, image, size)) return false;
  bool complete = true;
  // The &= form still calls the copy after a failure, where && would skip it. If one of ten
  // sub-files is short, the other nine are in place but the result is false, so LoadFile does not
  // mark the file as loaded.
  for (uint32_t i = 0; i < count; ++i) complete &= CopySubFile(container, i, destinationOf(i), bytesOf(i));
  return complete;
}

// A file of two group sub-files, each a container whose sub-file t is
// table t of that group: at most `tableCount` tables per group, records of
// `recordBytes` bytes, table t of group g at GroupedFirst.
bool CopyGroupedTables(const uint8_t* image, uint32_t size, const int32_t* sizes, uint32_t tableCount,
                       uint32_t recordBytes, uint8_t* destination) {
  LinkDataContainer groups;
  if (!AttachImage(&groups, image, size)) return false;
  bool complete = true;
  for (uint32_t g = 0; g < kEditPartGroupCount; ++g) {
    uint32_t offset = 0;
    uint32_t groupSize = 0;
    LinkDataContainer tables;
    // The inner container is attached at the group's own start, so its sub-file offsets count from
    // there and not from the start of the file.
    if (!groups.GetSubFileRange(g, &offset, &groupSize) || !AttachImage(&tables, image + offset, groupSize)) {
      complete = false;
      continue;
    }
    // A group may hold more tables than the part has room for; those are
    // not read.
    const uint32_t present = tables.GetSubFileCount();
    // Too few tables make the result false, yet those present are still copied; extra tables do
    // not count as a failure.
    complete &= present >= tableCount;
    for (uint32_t t = 0; t < tableCount && t < present; ++t) {
      // For the part records, table 2 of group 1 goes to record 2 * (10 + 92) + 54 = 258 and
      // brings 54 records.
      const int32_t first = GroupedFirst(sizes, static_cast<int32_t>(t), static_cast<int32_t>(g));
      complete &= CopySubFile(tables, t, destination + size_t{recordBytes} * static_cast<uint32_t>(first),
                              recordBytes * static_cast<uint32_t>(sizes[t]));
    }
  }
  return complete;
}

bool CopyPlainImage(EditTableBlock& block, int32_t fileId, const uint8_t* image, uint32_t size) {
  PlainPart part{};
  // A file longer than its part is accepted and cut to the part's size; a shorter one is refused
  // whole, so a plain part is never half filled.
  if (!FindPlainPart(block, fileId, &part) || image == nullptr || size < part.size) return false;
  std::memcpy(part.bytes, image, part.size);
  return true;
}

// The horse model file has bit 0 and each following id the next bit. The id must be range-checked
// before the call, as both users do, because shifting by a negative count or by 32 or more is
// undefined.
uint32_t FileBit(int32_t fileId) { return 1u << (fileId - kEditHorseModelFileId); }

bool LoadFile(EditTable* table, int32_t fileId) {
  if (table == nullptr) return false;
  const WholeLinkDataFile file(fileId);
  // The bytes are copied into the block while file is still in scope, so nothing in the table
  // points into it afterwards. On failure the bit is not cleared here, even when some sub-files
  // were already copied.
  if (file.data() == nullptr || !CopyEditFileImage(table, fileId, file.data(), file.size())) return false;
  SetEditFileLoaded(table, fileId, true);
  return true;
}

}  // namespace

bool IsEditFileLoaded(const EditTable* table, int32_t fileId) {
  if (table == nullptr || fileId < kEditHorseModelFileId || fileId > kEditMixTableFileId) return false;
  return (table->loadedFiles & FileBit(fileId)) != 0;
}

void SetEditFileLoaded(EditTable* table, int32_t fileId, bool loaded) {
  if (table == nullptr || fileId < kEditHorseModelFileId || fileId > kEditMixTableFileId) return;
  table->loadedFiles = loaded ? (table->loadedFiles | FileBit(fileId)) : (table->loadedFiles & ~FileBit(fileId));
}

// Fills the block but leaves the loaded bit to the caller. The text file is not handled here: its
// id falls to the default case, where FindPlainPart refuses it.
bool CopyEditFileImage(EditTable* table, int32_t fileId, const uint8_t* image, uint32_t size) {
  if (table == nullptr || image == nullptr) return false;
  EditTableBlock& block = table->block;
  switch (fileId) {
    case kEditPaletteFileId:
      return CopySubFiles(
          image, size, kEditPaletteCount,
          [](uint32_t i) { return static_cast<uint32_t>(sizeof(EditPaletteEntry) * kPaletteSizes[i]); },
          [&block](uint32_t i) { return &block.palettes[GetEditPaletteFirst(static_cast<int32_t>(i))]; });
    case kEditPartRecordFileId:
      return CopyGroupedTables(image, size, kPartCellTableSizes, kEditPartTableCount, sizeof(EditPartRecord),
                               block.partRecords[0].bytes);
    case kEditExtraPartRecordFileId:
      return CopyGroupedTables(image, size, kExtraPartTableSizes, kEditExtraPartTableCount,
                               sizeof(EditExtraPartRecord), block.extraPartRecords[0].bytes);
    case kEditPartAtlasFileId:
      return CopyGroupedTables(image, size, kPartCellTableSizes, kEditPartCellTableCount, sizeof(EditPartCell),
                               reinterpret_cast<uint8_t*>(block.partCells));
    case kEditMixRecordFileId:
      return CopySubFiles(
          image, size, kEditMixRecordCount, [](uint32_t) { return static_cast<uint32_t>(sizeof(EditMixRecord)); },
          [&block](uint32_t i) { return &block.mixRecords[i]; });
    case kEditMixTableFileId:
      return CopySubFiles(
          image, size, kEditMixTableCount, [](uint32_t) { return static_cast<uint32_t>(sizeof(EditMixTable)); },
          [&block](uint32_t i) { return &block.mixTables[i]; });
    default:
      return CopyPlainImage(block, fileId, image, size);
  }
}

bool LoadEditPlainFile(EditTable* table, int32_t fileId) {
  PlainPart part{};
  // The layout is tested before the load, so the id of a palette or grouped file fails here
  // without the file being read.
  return table != nullptr && FindPlainPart(table->block, fileId, &part) && LoadFile(table, fileId);
}

bool LoadEditPalettes(EditTable* table) { return LoadFile(table, kEditPaletteFileId); }
bool LoadEditPartRecords(EditTable* table) { return LoadFile(table, kEditPartRecordFileId); }
bool LoadEditExtraPartRecords(EditTable* table) { return LoadFile(table, kEditExtraPartRecordFileId); }
bool LoadEditPartAtlas(EditTable* table) { return LoadFile(table, kEditPartAtlasFileId); }
bool LoadEditMixRecords(EditTable* table) { return LoadFile(table, kEditMixRecordFileId); }
bool LoadEditMixTables(EditTable* table) { return LoadFile(table, kEditMixTableFileId); }

bool LoadEditTexts(EditTable* table) {
  if (table == nullptr) return false;
  // The old texts and their bit go before the read, so a failed load leaves no texts and no claim
  // to have them.
  ReleaseEditTexts(&table->texts);
  uint32_t bytes = 0;
  SetEditFileLoaded(table, kEditTextFileId, false);
  uint8_t* package = ReadLanguageEntry(kEditTextFileId, &bytes);
  if (package == nullptr || !AttachEditTexts(&table->texts, package, bytes)) return false;
  SetEditFileLoaded(table, kEditTextFileId, true);
  return true;
}

// With both pointers given, the holder takes the package over, even when attaching fails. The
// package must come from the program heap, where ReleaseEditTexts frees it, and the holder must be
// empty, since its old pointer is overwritten without a free.
bool AttachEditTexts(EditTextHolder* holder, uint8_t* package, uint32_t bytes) {
  if (holder == nullptr || package == nullptr) return false;
  // Stored before the attach so that ReleaseEditTexts can find and free the package if the attach
  // fails.
  holder->package = package;
  holder->packageBytes = bytes;
  if (AttachLanguageTables(&holder->container, package, bytes, holder->tables, kEditTextTableCount)) return true;
  ReleaseEditTexts(holder);
  return false;
}

// ==================================================== the views of the game data

namespace {

// Having no answer is INT32_MIN here, not the -1 of the two functions below. IsEditFileLoaded also
// covers a null table, so the table can be read after it without a test of its own.
int32_t WeaponSubstitute(int32_t type) {
  const EditTable* table = GetEditTable();
  if (!IsEditFileLoaded(table, kEditWeaponTypeFileId) || type < 0 || type >= kEditWeaponTypeCount) {
    return INT32_MIN;
  }
  return table->block.weaponTypes[type].defaultWeapon;
}

// The -1 for a missing officer has every bit set, so a caller must rule it out before testing
// single flags.
int32_t OfficerFlags(int32_t n) {
  const EditTable* table = GetEditTable();
  if (table == nullptr || n < 0 || n >= kEditWorkOfficerCount) return -1;
  return table->block.officers[n].data.flags;
}

// Model numbers count from kEditFirstWordModel, which reads word 0. A cleared word is -1 as well,
// so a file that was not loaded looks the same as a number out of range.
int32_t ModelValue(int32_t model) {
  const EditTable* table = GetEditTable();
  const int32_t i = model - kEditFirstWordModel;
  if (table == nullptr || i < 0 || i >= kEditModelWordCount) return -1;
  return table->block.modelWords[i];
}

}  // namespace

// Where the actor resources' parts lie: the records they read are laid
// out by the part catalogue's and extra table's users at these offsets.
static_assert(offsetof(EditTableBlock, partRecords) == 359454);
static_assert(offsetof(EditTableBlock, extraPartRecords) == 441354);
static_assert(sizeof(EditTableBlock::partRecords) == kEditPartCatalogueBytes);
static_assert(sizeof(EditTableBlock::extraPartRecords) == kEditExtraTableBytes);
// The remap must end exactly on the last model word; otherwise the pointer handed out below would
// run past the array or miss its end.
static_assert(kEditVoiceRemapFirst - kEditFirstWordModel + kEditVoiceRemapCount == kEditModelWordCount);
// The view passes the start of the records as scaleBytes and steps by whole records, so the scale
// has to be the first field.
static_assert(offsetof(EditPartModelRecord, scale) == 0);

// The view holds pointers into the block, so later changes to the records show through it and it
// must not be used after DestroyEditTable. The current officer, the selector count and the choice
// of voice remap are fixed at the call, so they need a new call after a load or a change.
bool DescribeEditTable(EditWorkBlockView* view) {
  EditTable* table = GetEditTable();
  if (table == nullptr || view == nullptr) return false;
  EditTableBlock& block = table->block;
  view->officers = block.officers;
  view->soldiers = block.soldiers;
  view->horses = block.horses;
  view->flags = block.flags;
  view->armies = block.armies;
  view->armyCount = kEditWorkArmyCount;
  view->reference = &block.work.officers[0];
  view->selectorSizes = block.bodySizes.selectorSizes;
  // Without the file the count is 0 while the pointer stays set, so a reader bound by the count
  // does not take the cleared sizes for real ones.
  view->selectorSizeCount = IsEditFileLoaded(table, kEditBodySizeFileId) ? kEditSelectorSizeCount : 0;
  view->styleSizes = block.bodySizes.styleSizes;
  view->shapeTriples = block.bodySizes.shapeTriples;
  // The parts the actor resources read: the officer being edited is the
  // spare work copy, the part catalogue and extra table are files 56 and 57,
  // the atlas file 58, the voice remap the model words of the voices from
  // 189 on, and the scales the percentages at the front of table 61's
  // records.
  view->preview = &block.work.officers[kEditPreviewSlot];
  view->currentOfficer = block.current[EDIT_CURRENT_OFFICER];
  view->partCells = reinterpret_cast<const uint8_t*>(block.partCells);
  view->partCatalogue = reinterpret_cast<const uint8_t*>(block.partRecords);
  view->extraTable = reinterpret_cast<const uint8_t*>(block.extraPartRecords);
  // Without file 62 the model words are all cleared (-1), which would map
  // every remapped voice to the first basic voice: leave the remap out.
  view->voiceRemap =
      IsEditFileLoaded(table, kEditModelWordFileId)
          ? reinterpret_cast<const int16_t*>(&block.modelWords[kEditVoiceRemapFirst - kEditFirstWordModel])
          : nullptr;
  view->scaleBytes = reinterpret_cast<const uint8_t*>(block.partModels);
  view->scaleCount = kEditPartModelCount;
  view->scaleStride = static_cast<int32_t>(sizeof(EditPartModelRecord));
  return true;
}

// The functions look up the table on each call, so this view can be taken before the table exists
// and stays usable after it is destroyed, giving the no-answer values meanwhile.
EditScreenWorkBlockView GetEditTableScreenView() { return {&WeaponSubstitute, &OfficerFlags, &ModelValue}; }
