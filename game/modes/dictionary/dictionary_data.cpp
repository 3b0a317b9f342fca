/*
 * Turns the raw dictionary file into tables of checked pointers and answers the screens' lookups
 * from one shared object. Loading publishes the object in g_data, reads the file, resolves the
 * five sections in a fixed order and takes the buffer over once all five pass; a refusal undoes
 * the sections done before it. The resolved pointers aim into that buffer, so buffer, sections and
 * entries have to be dropped together. Readers first select an entry or a story category, then ask
 * for fields, years or plain texts of the current selection.
 */
#include "game/modes/dictionary/dictionary_data.h"

#include <cstring>
#include <new>

#include "engine/core/files/le_bytes.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/modes/dictionary/dict_map.h"

// Sections: layout tables, checks, the per-section resolutions, loading and
// release, accessors, plain texts.

namespace {

// ------------------------------------------------------------ layout tables ---

constexpr int32_t kEntryCounts[DICT_SECTION_COUNT] = {kDictStoryEntryCount, kDictCharaEntryCount,
                                                      kDictWarEntryCount, kDictWordEntryCount,
                                                      kDictTableEntryCount};
constexpr uint32_t kEntrySizes[DICT_SECTION_COUNT] = {16, 20, 20, 20, 12};
// At 4 bytes a link, 80 bytes hold 20 links and the table section's 40 bytes hold 10.
constexpr uint32_t kLinkAreas[DICT_SECTION_COUNT] = {80, 80, 80, 80, 40};
// Up to the end of the last field any reader takes from the block.
constexpr uint32_t kBlockSizes[DICT_SECTION_COUNT] = {100, 100, 92, 84, 44};
// The largest link area, 80 / 4. A table block has room for 10 links, but CheckedBlock has found
// an end link among them, so a count stops there first.
constexpr uint32_t kMaxLinks = 20;
constexpr size_t kPlainNameBytes = 32;
constexpr size_t kPlainTextBytes = 1024;

// Set by LoadDictionaryData and nulled by ReleaseDictionaryData; an unload leaves it pointing at
// the emptied object.
DictionaryData* g_data = nullptr;

bool IsSection(int32_t section) { return section >= 0 && section < DICT_SECTION_COUNT; }

DictEntry* SectionEntries(DictionaryData* data, int32_t section) {
  switch (section) {
    case DICT_SECTION_STORY: return data->stories;
    case DICT_SECTION_CHARA: return data->charas;
    case DICT_SECTION_WAR: return data->wars;
    case DICT_SECTION_WORD: return data->words;
    case DICT_SECTION_TABLE: return data->tables;
    default: return nullptr;
  }
}

// ------------------------------------------------------------------- checks ---

// The start of `section` when its header and every entry lie in the image.
const uint8_t* SectionStart(const uint8_t* image, uint32_t size, int32_t section) {
  if (size < kDictFileHeaderBytes) return nullptr;
  const uint64_t start = LoadLe32(image + section * 4);
  // Summed in 64 bits, so a huge stored offset cannot wrap round and pass the size test. The story
  // section needs 16 + 16 * 145 = 2336 bytes from its start.
  const uint64_t end =
      start + kDictSectionHeaderBytes + uint64_t{kEntrySizes[section]} * static_cast<uint64_t>(kEntryCounts[section]);
  if (end > size) return nullptr;
  return image + start;
}

// A text at `offset` from the section start, whose terminator lies inside
// the image; null otherwise.
const char* CheckedText(const uint8_t* image, uint32_t size, const uint8_t* section, uint32_t offset) {
  // The offset counts from the section, the bound from the image, so the section's own position is
  // added first, again in 64 bits.
  const uint64_t at = static_cast<uint64_t>(section - image) + offset;
  if (at >= size) return nullptr;
  if (std::memchr(image + at, 0, size - at) == nullptr) return nullptr;
  return reinterpret_cast<const char*>(image + at);
}

// A link block at `offset` from the section start: inside the image,
// 4-aligned (the character list reads it as a DictLinkBlock), with an end
// link inside its link area.
const uint8_t* CheckedBlock(const uint8_t* image, uint32_t size, const uint8_t* section, uint32_t offset,
                            int32_t which) {
  const uint64_t at = static_cast<uint64_t>(section - image) + offset;
  // The whole block is bounded here, before the loop reads it; each link area is shorter than its
  // block, so the link reads need no test of their own. Alignment is measured from the image
  // start, so the image itself must be 4-aligned too.
  if (at + kBlockSizes[which] > size || at % 4 != 0) return nullptr;
  const uint8_t* block = image + at;
  for (uint32_t link = 0; link < kLinkAreas[which] / 4; ++link) {
    if (LoadLe16(block + link * 4) == kDictLinkEnd) return block;
  }
  return nullptr;
}

// ------------------------------------------------ the per-section resolutions ---

// Every entry of `section`: the link block and the `texts` text fields
// checked and resolved.
bool ResolveSection(DictionaryData* data, const uint8_t* image, uint32_t size, int32_t section) {
  const uint8_t* start = SectionStart(image, size, section);
  if (start == nullptr) return false;
  // A record is the link block offset, the texts and the value, 4 bytes each. Taking off the two
  // that are not texts leaves 2 for stories (16 / 4 - 2), 3 for characters, wars and words, and 1
  // for table rows.
  const uint32_t textFields = kEntrySizes[section] / 4 - 2;
  DictEntry* entries = SectionEntries(data, section);
  for (int32_t i = 0; i < kEntryCounts[section]; ++i) {
    const uint8_t* record = start + kDictSectionHeaderBytes + static_cast<size_t>(i) * kEntrySizes[section];
    DictEntry entry;
    entry.linkBlock = CheckedBlock(image, size, start, LoadLe32(record), section);
    if (entry.linkBlock == nullptr) return false;
    // Filled in stored order, so a story page sets name and second, and a table row name alone;
    // the fields left over keep the empty text from DictEntry's initialisers.
    const char** texts[3] = {&entry.name, &entry.second, &entry.description};
    for (uint32_t field = 0; field < textFields; ++field) {
      *texts[field] = CheckedText(image, size, start, LoadLe32(record + 4 + field * 4));
      if (*texts[field] == nullptr) return false;
    }
    // The value follows the last text: byte 12 of a story record, 16 of a 20-byte one, 8 of a
    // table row.
    entry.value = static_cast<int32_t>(LoadLe32(record + 4 + textFields * 4));
    entries[i] = entry;
  }
  // Set last, so a non-null section start means every entry of it resolved; GetDictEntry relies on
  // this. After a failure the entries stored so far remain until ParseDictionaryImage drops them.
  data->sections[section] = start;
  return true;
}

// Everything resolved from the file back to its constructed state; the
// marks stay: the screens that set them own them, not the file.
void DropResolvedEntries(DictionaryData* data) {
  // InitDictionaryData rebuilds the whole object, marks included, so they are set aside on the
  // stack and copied back.
  uint8_t marks[kDictCharaEntryCount];
  std::memcpy(marks, data->marks, sizeof(marks));
  InitDictionaryData(data);
  std::memcpy(data->marks, marks, sizeof(marks));
}

}  // namespace

int32_t DictSectionEntryCount(int32_t section) { return IsSection(section) ? kEntryCounts[section] : 0; }
uint32_t DictSectionEntrySize(int32_t section) { return IsSection(section) ? kEntrySizes[section] : 0; }
uint32_t DictLinkAreaBytes(int32_t section) { return IsSection(section) ? kLinkAreas[section] : 0; }
uint32_t DictLinkBlockBytes(int32_t section) { return IsSection(section) ? kBlockSizes[section] : 0; }

bool FixDictCategorySection(DictionaryData* data, const uint8_t* image, uint32_t size) {
  if (!ResolveSection(data, image, size, DICT_SECTION_STORY)) return false;
  // The pages come in runs of one category each, 0 to 13 in order. A run
  // may not skip a category or hold more pages than the page list has
  // room for: the counts and the page list are indexed by them.
  int32_t counts[kDictStoryCategoryCount] = {};
  int32_t category = 0;
  for (const DictEntry& page : data->stories) {
    const int32_t pageCategory = GetDictLinkField(page.linkBlock, kDictStoryCategoryField);
    // After a page of category 3 only 3 or 4 may follow; 2 or 5 refuses the file. The second test
    // keeps category below 14, inside counts.
    if (pageCategory == category + 1 && category + 1 < kDictStoryCategoryCount) {
      ++category;
    } else if (pageCategory != category) {
      return false;
    }
    // The fifteenth page of a category passes, the sixteenth is refused, since storyPages has 15
    // slots.
    if (++counts[category] > kDictStoryPageMax) return false;
  }
  // The last page must belong to category 13. With every page counted once, the counts add up to
  // 145, and the runs SelectDictStoryCategory derives from them stay inside stories.
  if (category != kDictStoryCategoryCount - 1) return false;
  std::memcpy(data->categoryCounts, counts, sizeof(counts));
  return true;
}

bool FixDictCharaSection(DictionaryData* data, const uint8_t* image, uint32_t size) {
  if (!ResolveSection(data, image, size, DICT_SECTION_CHARA)) return false;
  for (int32_t i = 0; i < kDictCharaEntryCount; ++i) {
    // The cast rests on CheckedBlock's alignment and size tests. charaList and charas share their
    // indices, which GetCurrentDictPair uses to get from one to the other.
    data->charaList[i].linkBlock = reinterpret_cast<const DictLinkBlock*>(data->charas[i].linkBlock);
  }
  return true;
}

bool FixDictWarSection(DictionaryData* data, const uint8_t* image, uint32_t size) {
  return ResolveSection(data, image, size, DICT_SECTION_WAR);
}

bool FixDictWordSection(DictionaryData* data, const uint8_t* image, uint32_t size) {
  return ResolveSection(data, image, size, DICT_SECTION_WORD);
}

bool FixDictTableSection(DictionaryData* data, const uint8_t* image, uint32_t size) {
  return ResolveSection(data, image, size, DICT_SECTION_TABLE);
}

// ------------------------------------------------------- loading and release ---

void InitDictionaryData(DictionaryData* data) {
  if (data == nullptr) return;
  // The buffer and its size are carried over the rebuild because the object still owns that
  // memory; a caller that has freed it must null both fields first.
  uint8_t* buffer = data->buffer;
  const uint32_t bufferSize = data->bufferSize;
  // In place: the object is too large for a temporary on a reader's stack.
  data->~DictionaryData();
  new (data) DictionaryData();
  data->buffer = buffer;
  data->bufferSize = bufferSize;
  DictionaryListContext& context = GetDictionaryListContext();
  // The list context is shared, so it is reset only while it shows this object's table; another
  // owner's table stays in place.
  if (context.entries == data->charaList) context = DictionaryListContext{};
}

void ClearDictionaryData(DictionaryData* data) { InitDictionaryData(data); }

bool ParseDictionaryImage(DictionaryData* data, uint8_t* image, uint32_t size) {
  if (data == nullptr) return false;
  // Done before the null test, so that a missing file also leaves no entry of an earlier image
  // behind.
  DropResolvedEntries(data);
  if (image == nullptr) return false;
  // The chain stops at the first refused section, and the sections before it are already filled in
  // by then; hence the second drop below.
  const bool sound = FixDictCategorySection(data, image, size) && FixDictCharaSection(data, image, size) &&
                     FixDictWarSection(data, image, size) && FixDictWordSection(data, image, size) &&
                     FixDictTableSection(data, image, size);
  if (!sound) {
    DropResolvedEntries(data);
    return false;
  }
  DictionaryListContext& context = GetDictionaryListContext();
  // Emptied before it is pointed at the new table, so no current entry or record from an earlier
  // selection survives a reload.
  context = DictionaryListContext{};
  context.entries = data->charaList;
  context.entryCount = kDictCharaEntryCount;
  return true;
}

bool ParseDictionaryData() {
  DictionaryData* data = g_data;
  if (data == nullptr) return false;
  WholeLinkDataFile file(kDictionaryDataFile);
  // On refusal the old buffer is still held, though nothing resolved points into it; the next
  // successful parse or the unload frees it.
  if (!ParseDictionaryImage(data, file.data(), file.size())) return false;
  // A file read before: nothing points into it any more.
  if (data->buffer != nullptr) GetProgramHeap().heap.Free(data->buffer);
  data->bufferSize = file.size();
  // The entries were resolved against this block, so it has to be kept as long as they are. The
  // map table loaded next is optional: its failure does not change the answer.
  data->buffer = file.Take();
  (void)LoadDictMap();
  return true;
}

DictionaryData* LoadDictionaryData() {
  DictionaryData* data = NewOnProgramHeap<DictionaryData>();
  if (data == nullptr) return nullptr;
  // Published before parsing because ParseDictionaryData works on g_data. The object is returned
  // even when the file is refused, so a non-null answer does not mean there are entries.
  g_data = data;
  InitDictionaryData(data);
  (void)ParseDictionaryData();
  return data;
}

void UnloadDictionaryData() {
  // Released before the null test, so the map table goes even when there is no data object.
  ReleaseDictMap();
  DictionaryData* data = g_data;
  if (data == nullptr) return;
  // The resolved entries point into the buffer: they go with it.
  if (data->buffer != nullptr) GetProgramHeap().heap.Free(data->buffer);
  // Nulled before the drop, which preserves both fields: a freed address left here would be freed
  // again by the next parse or unload.
  data->buffer = nullptr;
  data->bufferSize = 0;
  DropResolvedEntries(data);
}

void ReleaseDictionaryData() {
  UnloadDictionaryData();
  DictionaryData* data = g_data;
  g_data = nullptr;
  if (data == nullptr) return;
  // The unload kept the marks; this clears them as well. The buffer is already freed and null by
  // now, so nothing is lost with the object.
  ClearDictionaryData(data);
  DeleteOnProgramHeap(data);
}

DictionaryData* GetDictionaryData() { return g_data; }

// --------------------------------------------------------------- accessors ---

const DictEntry* GetDictEntry(int32_t section, int32_t index) {
  DictionaryData* data = g_data;
  // A null section start means no file or a refused one; the entry array then holds only empty
  // defaults, so the lookup answers null instead of one of those.
  if (data == nullptr || !IsSection(section) || data->sections[section] == nullptr) return nullptr;
  if (index < 0 || index >= kEntryCounts[section]) return nullptr;
  return &SectionEntries(data, section)[index];
}

const DictEntry* SelectDictEntry(int32_t section, int32_t index) {
  // Checks the section and the index for the switch below, which uses the index on charaList
  // without a test of its own.
  const DictEntry* entry = GetDictEntry(section, index);
  if (entry == nullptr) return nullptr;
  DictionaryData* data = g_data;
  const DictPair pair{entry->linkBlock, entry};
  switch (section) {
    case DICT_SECTION_CHARA: {
      DictionaryListContext& context = GetDictionaryListContext();
      // Both fields move together, since readers of the context may take either one.
      context.currentEntry = &data->charaList[index];
      context.currentRecord = data->charaList[index].linkBlock;
      break;
    }
    case DICT_SECTION_WAR: data->currentWar = pair; break;
    case DICT_SECTION_WORD: data->currentWord = pair; break;
    case DICT_SECTION_TABLE: data->currentTable = pair; break;
    // A story page is answered but changes no cursor; its pages are reached through
    // SelectDictStoryCategory.
    default: break;
  }
  return entry;
}

DictPair GetCurrentDictPair(int32_t section) {
  DictionaryData* data = g_data;
  if (data == nullptr) return {};
  switch (section) {
    case DICT_SECTION_CHARA: {
      const DictionaryListContext& context = GetDictionaryListContext();
      // The context may show another table or have no selection. Testing the owner first also
      // keeps the pointer subtraction below within one array.
      if (context.entries != data->charaList || context.currentEntry == nullptr) return {};
      const ptrdiff_t index = context.currentEntry - data->charaList;
      if (index < 0 || index >= kDictCharaEntryCount) return {};
      // The context points at a DictCharaEntry, so the full entry is fetched from charas at the
      // same index.
      return {data->charas[index].linkBlock, &data->charas[index]};
    }
    case DICT_SECTION_WAR: return data->currentWar;
    case DICT_SECTION_WORD: return data->currentWord;
    case DICT_SECTION_TABLE: return data->currentTable;
    default: return {};
  }
}

const DictPair* SelectDictStoryCategory(int32_t category) {
  DictionaryData* data = g_data;
  if (data == nullptr) return nullptr;
  // Zeroed first, so an unknown category leaves a count of 0. The old pairs stay in the slots, and
  // callers must go by storyPageCount rather than by the array's contents.
  data->storyPageCount = 0;
  if (category < 0 || category >= kDictStoryCategoryCount || data->sections[DICT_SECTION_STORY] == nullptr) {
    return data->storyPages;
  }
  int32_t start = 0;
  // The categories lie one after another in stories, so a run starts at the sum of the counts
  // before it: with counts 10 and 12, category 2 starts at page 22.
  for (int32_t c = 0; c < category; ++c) start += data->categoryCounts[c];
  const int32_t count = data->categoryCounts[category];
  for (int32_t i = 0; i < count; ++i) {
    const DictEntry& page = data->stories[start + i];
    data->storyPages[i] = {page.linkBlock, &page};
  }
  data->storyPageCount = count;
  return data->storyPages;
}

// The limit is tested before the read, so no link past the twentieth is touched. Kinds 1, 3, 5
// give 2.
int32_t CountDictLinks(const uint8_t* linkBlock) {
  if (linkBlock == nullptr) return 0;
  int32_t count = 0;
  while (count < static_cast<int32_t>(kMaxLinks) && LoadLe16(linkBlock + count * 4) != kDictLinkEnd) ++count;
  return count;
}

// The offset is not checked here; the caller must pass one inside the section's block.
int32_t GetDictLinkField(const uint8_t* linkBlock, uint32_t offset) {
  return linkBlock != nullptr ? static_cast<int32_t>(LoadLe32(linkBlock + offset)) : 0;
}

uint16_t GetDictLinkField16(const uint8_t* linkBlock, uint32_t offset) {
  return linkBlock != nullptr ? LoadLe16(linkBlock + offset) : 0;
}

// For a war (links up to 80, block of 92), offset 88 passes because 88 + 4 is not above 92, while
// 92 gives 0, as does 76, which lies among the links.
int32_t GetCurrentDictField(int32_t section, uint32_t offset) {
  // Only the fields every block of the section holds.
  if (!IsSection(section) || offset < kLinkAreas[section] || offset + 4 > kBlockSizes[section]) return 0;
  return GetDictLinkField(GetCurrentDictPair(section).linkBlock, offset);
}

// The two years share one 32-bit word, at bytes 80 and 82, so each is read as 16 bits.
int32_t GetDictCharaYear(bool first) {
  return GetDictLinkField16(GetCurrentDictPair(DICT_SECTION_CHARA).linkBlock,
                            first ? kDictCharaFirstYearField : kDictCharaSecondYearField);
}

int32_t GetDictWarYear(bool first) {
  return GetDictLinkField16(GetCurrentDictPair(DICT_SECTION_WAR).linkBlock,
                            first ? kDictWarFirstYearField : kDictWarSecondYearField);
}

int32_t GetDictTableYear() {
  return GetDictLinkField16(GetCurrentDictPair(DICT_SECTION_TABLE).linkBlock, kDictTableYearField);
}

// Kingdoms 0..4 are bits 3..7, above the three event bits 0..2. With bits 0x11, kingdom 1 (bit 4)
// and event 0 (bit 0) are true. Without a current row the bits read 0 and both tests are false.
bool IsDictTableKingdom(int32_t kingdom) {
  if (kingdom < 0 || kingdom > 4) return false;
  const uint16_t bits = GetDictLinkField16(GetCurrentDictPair(DICT_SECTION_TABLE).linkBlock, kDictTableBitsField);
  return (bits >> (kingdom + 3)) & 1u;
}

bool IsDictTableEvent(int32_t event) {
  if (event < 0 || event > 2) return false;
  const uint16_t bits = GetDictLinkField16(GetCurrentDictPair(DICT_SECTION_TABLE).linkBlock, kDictTableBitsField);
  return (bits >> event) & 1u;
}

uint8_t GetDictCharaMark(int32_t chara) {
  const DictionaryData* data = g_data;
  if (data == nullptr || chara < 0 || chara >= kDictCharaEntryCount) return 0;
  return data->marks[chara];
}

// Needs only the data object, not a loaded file: a mark set while the sections are empty survives
// the next parse.
void SetDictCharaMark(int32_t chara, uint8_t mark) {
  DictionaryData* data = g_data;
  if (data == nullptr || chara < 0 || chara >= kDictCharaEntryCount) return;
  data->marks[chara] = mark;
}

// -------------------------------------------------------------- plain texts ---

void CopyDictTextPlain(const char* text, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  size_t length = 0;
  const auto* in = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
  while (*in != 0) {
    // Tested at the start of a character only; a trail byte is copied with its lead byte and never
    // reaches this test.
    if (*in == '*') {
      ++in;
      continue;
    }
    // A lead byte takes its trail byte along; a character that does not
    // fit whole ends the copy rather than leaving half of it behind.
    const size_t width = (*in >= 0x81 && in[1] != 0) ? 2 : 1;
    // One byte is held back for the terminator. With a capacity of 4, one double-byte character
    // fits (2 of 3 bytes) and a second ends the copy at 2 + 2.
    if (length + width > capacity - 1) break;
    for (size_t i = 0; i < width; ++i) out[length++] = static_cast<char>(*in++);
  }
  out[length] = '\0';
}

const char* GetDictEntryNamePlain() {
  static char buffer[kPlainNameBytes];
  const DictPair pair = GetCurrentDictPair(DICT_SECTION_CHARA);
  CopyDictTextPlain(pair.entry != nullptr ? pair.entry->name : "", buffer, sizeof(buffer));
  return buffer;
}

// Has its own buffer, apart from the name's, so a caller can hold both results at once.
const char* GetDictEntryTextPlain() {
  static char buffer[kPlainTextBytes];
  const DictPair pair = GetCurrentDictPair(DICT_SECTION_CHARA);
  CopyDictTextPlain(pair.entry != nullptr ? pair.entry->description : "", buffer, sizeof(buffer));
  return buffer;
}
