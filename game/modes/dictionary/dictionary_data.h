#pragma once
// DictionaryData: the dictionary data file (every encyclopaedia text and
// link: story pages, characters, wars, words and table rows) held in memory
// for the dictionary screens, the loading screen, the edit mode and the
// in-battle info menu.
//
// Sections: the file layout, the data object, loading and release, the
// entry accessors, the plain-text copies.
//
// The file: five u32 section offsets from the start of the file; each
// section is 16 unread bytes and a fixed number of entries. An entry's
// first field is the offset of its link block, the next ones offsets of
// NUL-terminated Big5 texts, all counted from the section's start; its
// last field is a 32-bit value. The entry counts are fixed by the program.
// A link block holds 4-byte links {u16 kind, u16 value} ending at the first
// link of kind 5, then the section's own fields (see the accessors).
//
// The reader checks every section, entry, link block and text against the
// file before anything reads it, and refuses the whole file when one lies
// outside it, a link list has no end inside its area, a link block is not
// 4-aligned, or the story pages do not form the 14 category runs of 1 to 15
// pages. The entries are resolved into a table of pointers beside the file
// bytes; the file stays as read.
//
// The current pairs (link block and entry) of the character, war, word and
// table sections are a cursor shared by every reader: each selection of an
// entry of the section overwrites its pair. The character pair is the
// character list's (DictionaryListContext::currentRecord and
// currentEntry).
//
// Threads: loaded on background reader 0 while the screen waits for it;
// read and released on the thread that steps the screens.

#include <cstddef>
#include <cstdint>

#include "game/modes/gallery/dictionary_list_context.h"

// ------------------------------------------------------------ the file layout ---

inline constexpr int32_t kDictionaryDataFile = 25879;

enum DICT_SECTION_ID : int32_t {
  DICT_SECTION_STORY,
  DICT_SECTION_CHARA,
  DICT_SECTION_WAR,
  DICT_SECTION_WORD,
  DICT_SECTION_TABLE,
  DICT_SECTION_COUNT
};

inline constexpr int32_t kDictStoryEntryCount = 145;
inline constexpr int32_t kDictWarEntryCount = 55;
inline constexpr int32_t kDictWordEntryCount = 55;
inline constexpr int32_t kDictTableEntryCount = 228;
inline constexpr int32_t kDictStoryCategoryCount = 14;
inline constexpr int32_t kDictStoryPageMax = 15;
inline constexpr uint32_t kDictFileHeaderBytes = 20;
inline constexpr uint32_t kDictSectionHeaderBytes = 16;

// Link kinds; a link's value is the entry index in the kind's section.
inline constexpr uint16_t kDictLinkChara = 1;
inline constexpr uint16_t kDictLinkWar = 2;
inline constexpr uint16_t kDictLinkWord = 3;
inline constexpr uint16_t kDictLinkEnd = 5;

struct DictLink {
  uint16_t kind;
  uint16_t value;
};
static_assert(sizeof(DictLink) == 4);

// Entry records as stored: offsets from the section's start.
struct DictStoryRecord {
  uint32_t linkBlock;
  uint32_t title;
  uint32_t text;
  int32_t value;
};
static_assert(sizeof(DictStoryRecord) == 16);
// Characters, wars and words.
struct DictTextRecord {
  uint32_t linkBlock;
  uint32_t name;
  uint32_t second;
  uint32_t description;
  int32_t value;
};
static_assert(sizeof(DictTextRecord) == 20);
static_assert(offsetof(DictTextRecord, description) == 12);
struct DictTableRecord {
  uint32_t linkBlock;
  uint32_t name;
  int32_t value;
};
static_assert(sizeof(DictTableRecord) == 12);

// Entries, entry size, bytes of the link area and of the whole link block
// (up to the last field read) of a section; 0 outside 0..4.
int32_t DictSectionEntryCount(int32_t section);
uint32_t DictSectionEntrySize(int32_t section);
uint32_t DictLinkAreaBytes(int32_t section);
uint32_t DictLinkBlockBytes(int32_t section);

// Fields behind the links, by byte offset in the block.
inline constexpr uint32_t kDictStoryCategoryField = 80;  // 0..13
inline constexpr uint32_t kDictStoryCharaField = 88;     // 0..82, 255 none
inline constexpr uint32_t kDictStoryIconField = 92;
inline constexpr uint32_t kDictStoryMapField = 96;
inline constexpr uint32_t kDictCharaFirstYearField = 80;   // u16, 0 none
inline constexpr uint32_t kDictCharaSecondYearField = 82;  // u16, 0 none
inline constexpr uint32_t kDictCharaPersonField = 84;
inline constexpr uint32_t kDictCharaInitialField = 88;   // 0..26
inline constexpr uint32_t kDictCharaCategoryField = 92;  // 0..4
inline constexpr uint32_t kDictWarPictureField = 80;
inline constexpr uint32_t kDictWarMapField = 84;
inline constexpr uint32_t kDictWarFirstYearField = 88;   // u16, 0 none
inline constexpr uint32_t kDictWarSecondYearField = 90;  // u16, 0 none
inline constexpr uint32_t kDictWordMapField = 80;        // 0 none
inline constexpr uint32_t kDictTableBitsField = 40;      // u16
inline constexpr uint32_t kDictTableYearField = 42;      // u16

// ------------------------------------------------------------ the data object ---

// An entry resolved to pointers into the file. Story pages: name is the
// title, second the page text; tables have only a name. Missing texts are
// the empty text.
struct DictEntry {
  const uint8_t* linkBlock = nullptr;
  const char* name = "";
  const char* second = "";
  const char* description = "";
  int32_t value = 0;
};

struct DictPair {
  const uint8_t* linkBlock = nullptr;
  const DictEntry* entry = nullptr;
};

struct DictionaryData {
  // The file as read (program heap, owned) and its size.
  uint8_t* buffer = nullptr;
  uint32_t bufferSize = 0;
  const uint8_t* sections[DICT_SECTION_COUNT] = {};
  // The pages of the selected story category.
  DictPair storyPages[kDictStoryPageMax] = {};
  int32_t storyPageCount = 0;
  // A marked character's name is drawn in colour 11 in the character list.
  uint8_t marks[kDictCharaEntryCount] = {};
  DictPair currentWar;
  DictPair currentWord;
  DictPair currentTable;
  int32_t categoryCounts[kDictStoryCategoryCount] = {};
  // The resolved entries of each section, and the character list's table.
  DictEntry stories[kDictStoryEntryCount];
  DictEntry charas[kDictCharaEntryCount];
  DictEntry wars[kDictWarEntryCount];
  DictEntry words[kDictWordEntryCount];
  DictEntry tables[kDictTableEntryCount];
  DictCharaEntry charaList[kDictCharaEntryCount];
};

// ------------------------------------------------------- loading and release ---

// A new data object on the program heap, cleared and parsed (the file
// missing or refused leaves it empty, sections null); null when the heap is
// short. The caller releases an earlier object first.
DictionaryData* LoadDictionaryData();
// Reads the file into the current object (freeing a copy read before) and
// loads the map table; false, sections null, when the file is missing or
// refused.
bool ParseDictionaryData();
// Checks `image` and resolves its entries into `data`, which keeps
// pointers into the image but does not take it; the character list's
// entry table is pointed at the object's. False, the sections and entries
// cleared, when the image is refused. The marks are kept either way.
bool ParseDictionaryImage(DictionaryData* data, uint8_t* image, uint32_t size);
// The per-section checks and resolutions of ParseDictionaryImage, in the
// order it runs them; the story one also counts the category runs.
bool FixDictCategorySection(DictionaryData* data, const uint8_t* image, uint32_t size);
bool FixDictCharaSection(DictionaryData* data, const uint8_t* image, uint32_t size);
bool FixDictWarSection(DictionaryData* data, const uint8_t* image, uint32_t size);
bool FixDictWordSection(DictionaryData* data, const uint8_t* image, uint32_t size);
bool FixDictTableSection(DictionaryData* data, const uint8_t* image, uint32_t size);
// Everything but the buffer back to its constructed state.
void InitDictionaryData(DictionaryData* data);
// The same, done before the object is freed.
void ClearDictionaryData(DictionaryData* data);
// The map table released, the file freed, the object cleared and freed;
// the character list's table emptied.
void ReleaseDictionaryData();
// The map table and the file freed and the sections and entries cleared;
// the object stays, with its marks.
void UnloadDictionaryData();

DictionaryData* GetDictionaryData();

// ------------------------------------------------------------ the accessors ---

// Entry `index` of `section`; null without data or out of range.
const DictEntry* GetDictEntry(int32_t section, int32_t index);
// Makes entry `index` the current pair of `section` (characters, wars,
// words, tables) and answers it; null, the pair kept, when there is none.
const DictEntry* SelectDictEntry(int32_t section, int32_t index);
// The current pair of `section` (the story section has none).
DictPair GetCurrentDictPair(int32_t section);
// Fills the story page list with the pages of `category` (0..13) and
// answers it; an unknown category leaves it empty.
const DictPair* SelectDictStoryCategory(int32_t category);
// Links before the first end link; a block without one counts its whole
// 20-link area.
int32_t CountDictLinks(const uint8_t* linkBlock);
// The 32-bit (or 16-bit) field at `offset` of a link block; 0 for a null
// block.
int32_t GetDictLinkField(const uint8_t* linkBlock, uint32_t offset);
uint16_t GetDictLinkField16(const uint8_t* linkBlock, uint32_t offset);
// The current pair's 32-bit field at 80, 84, 88, 92 or 96 (0 without one).
int32_t GetCurrentDictField(int32_t section, uint32_t offset);
// The current character's and war's first or second year; the current
// table row's year, kingdom test (kingdom 0..4) and event test (event
// 0..2).
int32_t GetDictCharaYear(bool first);
int32_t GetDictWarYear(bool first);
int32_t GetDictTableYear();
bool IsDictTableKingdom(int32_t kingdom);
bool IsDictTableEvent(int32_t event);
// A character's mark byte; indices outside 0..814 read 0 and are not
// written.
uint8_t GetDictCharaMark(int32_t chara);
void SetDictCharaMark(int32_t chara, uint8_t mark);

// ------------------------------------------------------ the plain-text copies ---

// The current character's name and description without '*' (which marks
// text the plain copies leave out), at most 31 and 1,023 bytes, in static
// buffers that the next call overwrites; a double-byte character that does
// not fit whole is left out. Empty without a current character.
const char* GetDictEntryNamePlain();
const char* GetDictEntryTextPlain();
// The copy behind both: at most `capacity` - 1 bytes into `out`.
void CopyDictTextPlain(const char* text, char* out, size_t capacity);
