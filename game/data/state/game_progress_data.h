#pragma once
// GameProgressData: what the player has unlocked or collected across all
// modes, in two copies: copy 0 is the live state every rule reads and
// changes, copy 1 the saved state that the system save stores.
//
// Sections: one copy, the table and its life, copies, bit sets, the
// reporting setters, counters and small fields, defaults, queries across
// modes, the payload, the serialiser.
//
// The unlabelled words, bytes and lists of a copy belong to the screens and
// rules that use them; this file fixes their place, width and default
// (zero). Bit n of a set lives in 32-bit word n / 32, mask 1 << (n % 32).

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/state/item_record.h"
#include "game/data/state/player_block.h"

class CArchive;

inline constexpr uint32_t kGameProgressCopyBytes = 38968;
inline constexpr int32_t kProgressPlayerBlocks = 4;
inline constexpr int32_t kProgressTextCount = 17;
inline constexpr int32_t kProgressTextBytes = 13;
inline constexpr uint32_t kProgressTimeMax = 3599999;
inline constexpr uint32_t kProgressCountMax = 999999;
inline constexpr int32_t kProgressCountAMax = 5;
inline constexpr int32_t kProgressCountBMax = 255;
inline constexpr int32_t kProgressCostumeCount = 100;
inline constexpr int32_t kProgressCostumeMax = 63;
inline constexpr int32_t kProgressFlagByteCount = 100;
// First row of the system texts that give the 17 default texts.
inline constexpr int32_t kProgressTextFirstRow = 552;
// First bit of the mark set for movies and for gallery entries.
inline constexpr int32_t kProgressMarkMovie = 83;
inline constexpr int32_t kProgressMarkGallery = 133;

// Achievement events reported by the setters.
inline constexpr int32_t kAchievementWeaponFlag = 10;
inline constexpr int32_t kAchievementMovieFlag = 12;
inline constexpr int32_t kAchievementGalleryEvent = 13;
inline constexpr int32_t kAchievementGalleryFlag = 14;
inline constexpr int32_t kAchievementCountA = 16;
inline constexpr int32_t kAchievementCountB = 17;

// ----------------------------------------------------------------- one copy
struct GameProgressCopy {
  PlayerBlock playerBlocks[kProgressPlayerBlocks];
  uint32_t timeCounter;        // 0..3,599,999
  uint32_t set128[4];
  uint32_t markSet[36];        // 1,133 bits
  uint32_t tutorialSet[8];     // bit i: TutorialRecord i
  uint32_t weaponFlags[155];   // weapons 0..4,943
  uint32_t stratagemSet[4];
  uint32_t equipItemSet[4];
  uint32_t secondSet256[8];
  uint32_t gallerySet[32];     // gallery entries 0..999
  uint32_t gallerySet2[32];
  uint32_t galleryEventSet[2]; // bits 0..39
  uint32_t movieSet;           // bits 0..9
  uint32_t musicSet[27];       // tracks 0..849
  uint32_t pairs[100][2];
  uint32_t realmSet100[4];     // merged from the realm player record
  uint32_t realmSet256[8];     // merged from the realm player record
  uint8_t costumes[kProgressCostumeCount];  // officers 0..99: 0..63
  uint32_t word36188;
  uint8_t flagBytes[kProgressFlagByteCount];
  uint16_t word36292;
  uint8_t countA;              // 0..5
  char texts[kProgressTextCount][kProgressTextBytes];
  uint8_t countB;              // 0..255
  uint8_t bytes36517[3];
  uint32_t calendarSet100[4];  // merged from the realm calendar
  uint32_t set100B[4];
  uint32_t count999999;        // 0..999,999
  uint32_t countUncapped;
  uint8_t tail[2408];
};
static_assert(sizeof(GameProgressCopy) == kGameProgressCopyBytes);
static_assert(offsetof(GameProgressCopy, timeCounter) == 33984);
static_assert(offsetof(GameProgressCopy, set128) == 33988);
static_assert(offsetof(GameProgressCopy, markSet) == 34004);
static_assert(offsetof(GameProgressCopy, tutorialSet) == 34148);
static_assert(offsetof(GameProgressCopy, weaponFlags) == 34180);
static_assert(offsetof(GameProgressCopy, stratagemSet) == 34800);
static_assert(offsetof(GameProgressCopy, equipItemSet) == 34816);
static_assert(offsetof(GameProgressCopy, secondSet256) == 34832);
static_assert(offsetof(GameProgressCopy, gallerySet) == 34864);
static_assert(offsetof(GameProgressCopy, gallerySet2) == 34992);
static_assert(offsetof(GameProgressCopy, galleryEventSet) == 35120);
static_assert(offsetof(GameProgressCopy, movieSet) == 35128);
static_assert(offsetof(GameProgressCopy, musicSet) == 35132);
static_assert(offsetof(GameProgressCopy, pairs) == 35240);
static_assert(offsetof(GameProgressCopy, realmSet100) == 36040);
static_assert(offsetof(GameProgressCopy, realmSet256) == 36056);
static_assert(offsetof(GameProgressCopy, costumes) == 36088);
static_assert(offsetof(GameProgressCopy, word36188) == 36188);
static_assert(offsetof(GameProgressCopy, flagBytes) == 36192);
static_assert(offsetof(GameProgressCopy, word36292) == 36292);
static_assert(offsetof(GameProgressCopy, countA) == 36294);
static_assert(offsetof(GameProgressCopy, texts) == 36295);
static_assert(offsetof(GameProgressCopy, countB) == 36516);
static_assert(offsetof(GameProgressCopy, calendarSet100) == 36520);
static_assert(offsetof(GameProgressCopy, set100B) == 36536);
static_assert(offsetof(GameProgressCopy, count999999) == 36552);
static_assert(offsetof(GameProgressCopy, countUncapped) == 36556);
static_assert(offsetof(GameProgressCopy, tail) == 36560);

// ---------------------------------------------------- the table and its life
struct GameProgressData {
  GameProgressCopy copies[2];  // 0 live, 1 saved
};
static_assert(sizeof(GameProgressData) == 2 * kGameProgressCopyBytes);

// The global table: null until AllocateGameProgressData, which constructs
// it and gives copy 0 the defaults of a new game (nothing when it exists;
// false when the program heap has no room).
GameProgressData* GetGameProgressData();
bool AllocateGameProgressData();
void ReleaseGameProgressData();
// The root's entry: the reset gives copy 0 the new-game defaults, saving
// the state copies copy 0 over copy 1 and reverting copies it back.
extern const GameStateTableOps kGameProgressTableOps;

// Both copies entirely zero. Nothing for null.
void ConstructGameProgressData(GameProgressData* table);

// -------------------------------------------------------------------- copies
// Copy 0 over copy 1, and back; nothing for null.
void BackupProgressCopy(GameProgressData* table);
void RestoreProgressCopy(GameProgressData* table);
// Stamps the game-state root; when `stampOnly` is false also copies the
// global table's copy 0 over its copy 1.
void SaveProgressCopy(bool stampOnly);
// `bOverA` true copies b over a, false a over b; nothing when either is
// missing or both are the same copy.
void CopyProgressCopy(GameProgressCopy* a, GameProgressCopy* b, bool bOverA);
// Copy 1 when `saved`, else copy 0; null for a null table.
GameProgressCopy* SelectProgressCopy(GameProgressData* table, bool saved);
// Slot n (0..3) of the copy; null for another n or a null copy.
PlayerBlock* GetPlayerBlock(GameProgressCopy* copy, int32_t n);
// Copies the block into slot n (0..3); nothing otherwise.
void StorePlayerBlock(GameProgressCopy* copy, int32_t n, const PlayerBlock* block);

// ------------------------------------------------------------------ bit sets
// Every set of a copy, with its number of bits. Tests answer false and
// setters change nothing for a null copy or an index outside 0..bits-1.
// Setting a bit of the weapon, movie, gallery-event and gallery entry sets
// reports its achievement event, as the named setters below do; clearing
// reports nothing.
enum PROGRESS_SET_ID : uint8_t {
  PROGRESS_SET_128,            // 128
  PROGRESS_SET_MARK,           // 1,133
  PROGRESS_SET_TUTORIAL,       // 256
  PROGRESS_SET_WEAPON,         // 4,944 (event 10)
  PROGRESS_SET_STRATAGEM,      // 128
  PROGRESS_SET_EQUIP_ITEM,     // 128
  PROGRESS_SET_SECOND_256,     // 256
  PROGRESS_SET_GALLERY,        // 1,000 (event 14)
  PROGRESS_SET_GALLERY_2,      // 1,000
  PROGRESS_SET_GALLERY_EVENT,  // 40 (event 13)
  PROGRESS_SET_MOVIE,          // 10 (event 12)
  PROGRESS_SET_MUSIC,          // 850
  PROGRESS_SET_REALM_100,      // 100
  PROGRESS_SET_REALM_256,      // 256
  PROGRESS_SET_CALENDAR_100,   // 100
  PROGRESS_SET_100_B,          // 100
  PROGRESS_SET_COUNT,
};
int32_t GetProgressSetBits(PROGRESS_SET_ID set);  // 0 for another id
bool TestProgressFlag(const GameProgressCopy* copy, PROGRESS_SET_ID set, int32_t n);
void SetProgressFlag(GameProgressCopy* copy, PROGRESS_SET_ID set, int32_t n, bool on = true);

// The named tests of single sets.
bool TestProgressFlag256(const GameProgressCopy* copy, int32_t n);    // tutorial set
bool TestProgressFlag128B(const GameProgressCopy* copy, int32_t n);   // stratagem set
bool TestProgressFlag128(const GameProgressCopy* copy, int32_t n);    // equipment items
bool TestProgressFlag1000(const GameProgressCopy* copy, int32_t n);   // second gallery set
// Writes bit n of the second gallery set (the wallpapers the player has
// selected); nothing outside 0..999 or for a null copy. Reports nothing.
void SetWallpaperSelected(GameProgressCopy* copy, int32_t n, bool selected);

// Bit b (0..7) of flag byte n (0..99).
bool TestProgressFlagByte(const GameProgressCopy* copy, int32_t n, int32_t b);
void SetProgressFlagByte(GameProgressCopy* copy, int32_t n, int32_t b, bool on = true);

// For a below 256: the first TutorialRecord (of the global table) whose
// byte 4 is a and byte 5 is 0 gives its bit of the tutorial set. False
// otherwise, and without the tutorial table.
bool IsTutorialEntryMarked(int32_t a, const GameProgressCopy* copy);

// ------------------------------------------------------- the reporting setters
// Each ignores an index outside its range; otherwise sets the bit, then
// reports its achievement event.
void SetWeaponFlag(GameProgressCopy* copy, int32_t weapon);       // 0..4,943, event 10
void SetMovieFlag(GameProgressCopy* copy, int32_t movie);         // 0..9, event 12
void SetGalleryEventFlag(GameProgressCopy* copy, int32_t event);  // 0..39, event 13
void SetGalleryFlag(GameProgressCopy* copy, int32_t entry);       // 0..999, event 14
// Music number n (0..849) heard: its bit of the music set in both copies,
// so the music lists show it whether or not the game is saved afterwards.
// Nothing for a null table or another n; reports nothing.
void MarkBgmHeard(GameProgressData* table, int32_t n);

// ---------------------------------------------------- counters and small fields
// The time counter: the setter takes 0..3,599,999 only, the getter caps
// there (0 for a null copy). The adder caps the old value first, then adds,
// keeping the sum inside 0..3,599,999; it returns the new value.
uint32_t GetProgressTime(const GameProgressCopy* copy);
void SetProgressTime(GameProgressCopy* copy, uint32_t value);
uint32_t AddClampedTimeCounter(GameProgressCopy* copy, int32_t amount);
// Report event 16 (17), then raise the counter by one to at most 5 (255);
// they return the counter, 0 for a null copy (which reports nothing).
int32_t AddProgressCountA(GameProgressCopy* copy);
int32_t AddProgressCountB(GameProgressCopy* copy);
int32_t GetProgressCountA(const GameProgressCopy* copy);
int32_t GetProgressCountB(const GameProgressCopy* copy);
// The counter capped at 999,999 and the one without a cap (held inside
// its 32 bits); both stop a negative amount at 0 and return the value.
uint32_t AddProgressCount999999(GameProgressCopy* copy, int32_t amount);
uint32_t AddProgressCountUncapped(GameProgressCopy* copy, int32_t amount);
// Costume choice of officer 0..99: the setter stores 0..63 only; the
// getter reads -1 for another officer or a stored value above 63.
int32_t GetCostumeOf(const GameProgressCopy* copy, int32_t officer);
void SetCostumeOf(GameProgressCopy* copy, int32_t officer, int32_t costume);
// Text k (0..16), or the empty text (also for a field without terminator).
const char* GetProgressText(const GameProgressCopy* copy, int32_t k);
// The edit mode's guidance word, the first four bytes of the tail: each
// bit records that one first-visit guidance message has been shown, so it
// is shown once per player, not once per run. 0 for a null copy; marking
// ORs the bits in and does nothing for a null copy.
inline constexpr uint32_t kEditGuidanceSelectableOfficers = 1u;
inline constexpr uint32_t kEditGuidanceAddCreatedOfficer = 2u;
uint32_t GetEditGuidanceWord(const GameProgressCopy* copy);
void MarkEditGuidanceShown(GameProgressCopy* copy, uint32_t bits);

// ------------------------------------------------------------------ defaults
// The 17 default texts come from the StateServices member `progressText`
// (state_services.h): the system text of a row. Without it every text is
// empty, as it is before the tables are loaded.
// The game-wide default selector word (0 unless a screen sets it): its bit
// of the second 256-bit set is on in a new game.
int32_t GetDefaultSelectorWord();
void SetDefaultSelectorWord(int32_t word);

// The defaults of a new game in one copy: cleared, the selector bit, the
// default music, movies and gallery entries (each movie and gallery entry
// reported), their marks, the 17 texts and four initial player blocks.
void InitGameProgressDefaults(GameProgressCopy* copy);
// Every weapon of grade 0 with a non-negative unlock byte (through
// SetWeaponFlag), then every stratagem of kind 1 or 2, from the global
// master tables; nothing of a table that does not exist.
void SetDefaultWeaponFlags(GameProgressCopy* copy);
// The same on both copies of the global table.
void SetDefaultWeaponFlagsBoth();

// ---------------------------------------------------------- queries across modes
// Weapon 0..4,943 (equipment item 0..127) is owned: while the realm mode
// runs, by the realm player record's own bits, else by copy 0 of the global
// table. False for another id and when the record or table is missing.
bool IsWeaponFlagSet(int32_t weapon);
bool IsEquipmentFlagSet(int32_t item);

// ---------------------------------------------------------------- the payload
// Copy 0 followed by the 83 item records (five 32-bit words each).
struct ProgressPayload {
  GameProgressCopy progress;
  ItemRecord items[kItemCount];
};
static_assert(sizeof(ProgressPayload) == kGameProgressCopyBytes + 1660);
static_assert(offsetof(ProgressPayload, items) == kGameProgressCopyBytes);
// Fills the payload from the global tables; false, and the payload
// untouched, when either table is missing or the payload is null.
bool BuildProgressPayload(ProgressPayload* payload);
// Copies the item records back into the global item table; the progress
// part is not read. False when either is missing.
bool RestorePayloadItems(const ProgressPayload* payload);

// -------------------------------------------------------------- the serialiser
// The four player blocks, then every field in layout order (32-bit words and
// set words through the 32-bit primitive, 16-bit words through the 16-bit
// one, bytes and texts byte by byte): 38,968 bytes, the copy's own order.
// A stream that runs out leaves the copy as it was and gives false.
bool SerializeGameProgress(CArchive* archive, GameProgressCopy* copy);
