/*
 * Holds the global pair of player-progress copies and the rules for reading, changing, saving and
 * streaming them. Changes to the bit sets pass through SetProgressFlag, which finds the set's row
 * in kSets, checks the index and reports an event where the row names one; the named setters and
 * tests are thin wrappers. Functions that take a copy pointer work on either copy, while the
 * ownership queries and the payload read the live copy of the global table.
 * InitGameProgressDefaults clears its copy, so SetDefaultWeaponFlags, which only adds bits, has to
 * run after it and once the master tables exist.
 */
#include "game/data/state/game_progress_data.h"

// Sections: the table and its life, copies, bit sets, the reporting
// setters, counters and small fields, defaults, queries across modes, the
// payload, the serialiser.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_field.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/state_services.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/tutorial_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/serial_stream.h"
#include "pf/os/codepage.h"

namespace {

// Stays null outside the table's life, so code that reaches for it directly passes it to functions
// that accept null or tests it first.
GameProgressData* g_gameProgressData = nullptr;

// Leaves copy 1 alone: a reset of the running game does not touch the saved state until the next
// backup.
void ResetLiveCopy(GameProgressData* table) {
  if (table != nullptr) InitGameProgressDefaults(&table->copies[0]);
}

using TableSlot = GameStateTableSlot<GameProgressData, g_gameProgressData,
                                     ConstructGameProgressData, ResetLiveCopy>;

// Describes one bit set by its place in a copy, so a single test and a single setter serve them
// all. Sixteen bits are enough for the offset because a copy is 38,968 bytes long.
struct SetInfo {
  uint16_t offset;  // of the set's first word in a copy
  uint16_t bits;
  int8_t event;     // reported when a bit is set; -1 for none
};

// In PROGRESS_SET_ID order.
constexpr SetInfo kSets[] = {
    {offsetof(GameProgressCopy, set128), 128, -1},
    {offsetof(GameProgressCopy, markSet), 1133, -1},
    {offsetof(GameProgressCopy, tutorialSet), 256, -1},
    {offsetof(GameProgressCopy, weaponFlags), static_cast<uint16_t>(kWeaponCount),
     kAchievementWeaponFlag},
    {offsetof(GameProgressCopy, stratagemSet), 128, -1},
    {offsetof(GameProgressCopy, equipItemSet), 128, -1},
    {offsetof(GameProgressCopy, secondSet256), 256, -1},
    {offsetof(GameProgressCopy, gallerySet), 1000, kAchievementGalleryFlag},
    {offsetof(GameProgressCopy, gallerySet2), 1000, -1},
    {offsetof(GameProgressCopy, galleryEventSet), 40, kAchievementGalleryEvent},
    {offsetof(GameProgressCopy, movieSet), 10, kAchievementMovieFlag},
    {offsetof(GameProgressCopy, musicSet), 850, -1},
    {offsetof(GameProgressCopy, realmSet100), 100, -1},
    {offsetof(GameProgressCopy, realmSet256), 256, -1},
    {offsetof(GameProgressCopy, calendarSet100), 100, -1},
    {offsetof(GameProgressCopy, set100B), 100, -1},
};
// Catches a missing or extra row but not two rows in the wrong order; a new set needs its row at
// the same position as its enumerator.
static_assert(std::size(kSets) == PROGRESS_SET_COUNT);

// The one range check for the bit sets. Null means an unknown set or a bit outside it, and callers
// must test for that before using WordOf. The bound is the set's bit count, not its storage: the
// movie set has a 32-bit word but accepts only 0..9.
const SetInfo* SetOf(PROGRESS_SET_ID set, int32_t n) {
  // The enum's underlying type is unsigned, so the upper bound alone rejects every bad id, and
  // PROGRESS_SET_COUNT itself counts as bad.
  if (set >= PROGRESS_SET_COUNT) return nullptr;
  const SetInfo& info = kSets[set];
  return n >= 0 && n < info.bits ? &info : nullptr;
}

// The word holding bit n of a set; the copy's words are naturally aligned.
uint32_t* WordOf(GameProgressCopy* copy, const SetInfo& info, int32_t n) {
  // Music track 67 gives word 67 / 32 = 2, which is byte 35132 + 8 = 35140 of the copy; MaskOf(67)
  // is then 1 << 3 = 8. Neither function checks n, so it must have passed SetOf.
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(copy) + info.offset) + n / 32;
}

// The shifted 1 is unsigned so that bit 31 is well defined.
constexpr uint32_t MaskOf(int32_t n) { return 1u << (n % 32); }

// The default lists of a new game. Movie 4 and music track 67 occur twice
// in them, as they always have; setting a bit twice is harmless but the
// movie is reported twice.
constexpr int32_t kDefaultMovies[] = {0, 1, 2, 3, 4, 4, 6};

// Both ends are included, so {600, 600} is the single track 600.
struct Range {
  int16_t first;
  int16_t last;
};
constexpr Range kDefaultMusic[] = {{0, 67},    {67, 67},   {69, 80},   {85, 103}, {170, 209},
                                   {380, 383}, {400, 411}, {414, 423}, {450, 469}, {600, 600}};
constexpr Range kDefaultGallery[] = {{0, 161}, {499, 512}};

// Copies at most 12 bytes of a CP950 text into a cleared 13-byte field. A
// longer text is cut before the character that would not fit whole, so the
// field never ends on half a double-byte character.
void CopyCutText(char* field, const char* text) {
  // Counts whole characters first and copies once. With eleven single-byte characters followed by
  // a double-byte one, 11 + 2 exceeds 12, so the loop stops and 11 bytes are copied. No terminator
  // is written, which is why the field must already be zero.
  size_t length = 0;
  while (text[length] != '\0') {
    // A lead byte directly before the terminator counts as one byte; taking it as two would step
    // over the terminator and read on past the text.
    const size_t width =
        pf::os::IsLeadByte(static_cast<uint8_t>(text[length])) && text[length + 1] != '\0' ? 2 : 1;
    if (length + width > static_cast<size_t>(kProgressTextBytes - 1)) break;
    length += width;
  }
  std::memcpy(field, text, length);
}
// Kept outside the table, so it survives a reset or release and is still there when the next new
// game reads it. Relaxed order is enough because the number stands alone and publishes no other
// data.
std::atomic<int32_t> g_defaultSelectorWord{0};

}  // namespace

// ---------------------------------------------------- the table and its life

GameProgressData* GetGameProgressData() { return g_gameProgressData; }

bool AllocateGameProgressData() { return TableSlot::Allocate(); }

void ReleaseGameProgressData() { TableSlot::Release(); }

// The two lambdas read the global pointer when they are called, not when this object is built, so
// they follow a table that is allocated or released later and do nothing while there is none.
const GameStateTableOps kGameProgressTableOps = {
    "GameProgressData",
    AllocateGameProgressData,
    TableSlot::ResetIfPresent,
    ReleaseGameProgressData,
    [] { BackupProgressCopy(g_gameProgressData); },
    [] { RestoreProgressCopy(g_gameProgressData); },
};

// Initialising the player blocks first would change nothing: the whole copy
// is cleared after it, so a constructed table is zero throughout.
void ConstructGameProgressData(GameProgressData* table) {
  if (table != nullptr) std::memset(table, 0, sizeof *table);
}

// -------------------------------------------------------------------- copies

void BackupProgressCopy(GameProgressData* table) {
  if (table != nullptr) CopyProgressCopy(&table->copies[0], &table->copies[1], false);
}

void RestoreProgressCopy(GameProgressData* table) {
  if (table != nullptr) CopyProgressCopy(&table->copies[0], &table->copies[1], true);
}

void SaveProgressCopy(bool stampOnly) {
  // The stamp is made in both cases, even when no table exists to back up.
  StampGameStateRoot();
  if (!stampOnly) BackupProgressCopy(g_gameProgressData);
}

void CopyProgressCopy(GameProgressCopy* a, GameProgressCopy* b, bool bOverA) {
  // Copying a block onto itself with memcpy is undefined, hence the test for equal pointers.
  if (a == nullptr || b == nullptr || a == b) return;
  if (bOverA) {
    std::memcpy(a, b, sizeof *a);
  } else {
    std::memcpy(b, a, sizeof *b);
  }
}

GameProgressCopy* SelectProgressCopy(GameProgressData* table, bool saved) {
  if (table == nullptr) return nullptr;
  return &table->copies[saved ? 1 : 0];
}

PlayerBlock* GetPlayerBlock(GameProgressCopy* copy, int32_t n) {
  if (copy == nullptr || n < 0 || n >= kProgressPlayerBlocks) return nullptr;
  return &copy->playerBlocks[n];
}

void StorePlayerBlock(GameProgressCopy* copy, int32_t n, const PlayerBlock* block) {
  PlayerBlock* slot = GetPlayerBlock(copy, n);
  // The slot's address may itself be handed in, since GetPlayerBlock gives out pointers into the
  // copy; that case is skipped because memcpy must not overlap.
  if (slot != nullptr && block != nullptr && slot != block) std::memcpy(slot, block, sizeof *slot);
}

// ------------------------------------------------------------------ bit sets

int32_t GetProgressSetBits(PROGRESS_SET_ID set) {
  return set < PROGRESS_SET_COUNT ? kSets[set].bits : 0;
}

bool TestProgressFlag(const GameProgressCopy* copy, PROGRESS_SET_ID set, int32_t n) {
  const SetInfo* info = SetOf(set, n);
  if (copy == nullptr || info == nullptr) return false;
  // The const_cast only lets the test share WordOf with the setter; the word is read and never
  // written here.
  return (*WordOf(const_cast<GameProgressCopy*>(copy), *info, n) & MaskOf(n)) != 0;
}

// Reports on every successful set, even if the bit was already on, and for whichever copy is
// passed. Callers that want one report per unlock must test the bit first.
void SetProgressFlag(GameProgressCopy* copy, PROGRESS_SET_ID set, int32_t n, bool on) {
  const SetInfo* info = SetOf(set, n);
  if (copy == nullptr || info == nullptr) return;
  uint32_t* word = WordOf(copy, *info, n);
  if (!on) {
    *word &= ~MaskOf(n);
    return;
  }
  *word |= MaskOf(n);
  // Comes after the write, so a handler that looks at this copy already finds the bit on.
  if (info->event >= 0) ReportAchievementEvent(info->event);
}

bool TestProgressFlag256(const GameProgressCopy* copy, int32_t n) {
  return TestProgressFlag(copy, PROGRESS_SET_TUTORIAL, n);
}

bool TestProgressFlag128B(const GameProgressCopy* copy, int32_t n) {
  return TestProgressFlag(copy, PROGRESS_SET_STRATAGEM, n);
}

bool TestProgressFlag128(const GameProgressCopy* copy, int32_t n) {
  return TestProgressFlag(copy, PROGRESS_SET_EQUIP_ITEM, n);
}

bool TestProgressFlag1000(const GameProgressCopy* copy, int32_t n) {
  return TestProgressFlag(copy, PROGRESS_SET_GALLERY_2, n);
}

void SetWallpaperSelected(GameProgressCopy* copy, int32_t n, bool selected) {
  SetProgressFlag(copy, PROGRESS_SET_GALLERY_2, n, selected);
}

bool TestProgressFlagByte(const GameProgressCopy* copy, int32_t n, int32_t b) {
  if (copy == nullptr || n < 0 || n >= kProgressFlagByteCount || b < 0 || b > 7) return false;
  return ((copy->flagBytes[n] >> b) & 1u) != 0;
}

void MarkBgmHeard(GameProgressData* table, int32_t n) {
  if (table == nullptr) return;
  // Writing copy 1 as well means a later restore of the saved state cannot take the bit away.
  for (GameProgressCopy& copy : table->copies) SetProgressFlag(&copy, PROGRESS_SET_MUSIC, n);
}

void SetProgressFlagByte(GameProgressCopy* copy, int32_t n, int32_t b, bool on) {
  if (copy == nullptr || n < 0 || n >= kProgressFlagByteCount || b < 0 || b > 7) return;
  const uint8_t mask = static_cast<uint8_t>(1u << b);
  // The operands are promoted to int, so ~mask has high bits set; the cast brings the result back
  // to eight. For b = 3 the mask is 8, and clearing it turns 0x0F into 0x07.
  copy->flagBytes[n] = static_cast<uint8_t>(on ? copy->flagBytes[n] | mask
                                               : copy->flagBytes[n] & ~mask);
}

bool IsTutorialEntryMarked(int32_t a, const GameProgressCopy* copy) {
  const TutorialTable* tutorials = GetTutorialTable();
  if (copy == nullptr || tutorials == nullptr || a < 0 || a >= 256) return false;
  for (int32_t i = 0; i < kTutorialRecordCount; ++i) {
    const TutorialRecord& record = tutorials->records[i];
    // The first matching record decides, even when its bit is off; later records with the same
    // byte 4 are not looked at. The record's index doubles as the bit number in the tutorial set.
    if (record.bytes[4] == a && record.bytes[5] == 0) return TestProgressFlag256(copy, i);
  }
  return false;
}

// ------------------------------------------------------- the reporting setters

void SetWeaponFlag(GameProgressCopy* copy, int32_t weapon) {
  SetProgressFlag(copy, PROGRESS_SET_WEAPON, weapon);
}

void SetMovieFlag(GameProgressCopy* copy, int32_t movie) {
  SetProgressFlag(copy, PROGRESS_SET_MOVIE, movie);
}

void SetGalleryEventFlag(GameProgressCopy* copy, int32_t event) {
  SetProgressFlag(copy, PROGRESS_SET_GALLERY_EVENT, event);
}

void SetGalleryFlag(GameProgressCopy* copy, int32_t entry) {
  SetProgressFlag(copy, PROGRESS_SET_GALLERY, entry);
}

// ---------------------------------------------------- counters and small fields

uint32_t GetProgressTime(const GameProgressCopy* copy) {
  return copy != nullptr ? std::min(copy->timeCounter, kProgressTimeMax) : 0;
}

void SetProgressTime(GameProgressCopy* copy, uint32_t value) {
  // A value above the limit is dropped and the old time kept, whereas the getter and the adder cap
  // it.
  if (copy != nullptr && value <= kProgressTimeMax) copy->timeCounter = value;
}

uint32_t AddClampedTimeCounter(GameProgressCopy* copy, int32_t amount) {
  if (copy == nullptr) return 0;
  // A copy filled from a stream or a block copy may hold more than the limit. Capping first makes
  // 4,000,000 with an amount of -1 end at 3,599,998; clamping only the sum would give 3,599,999.
  copy->timeCounter = std::min(copy->timeCounter, kProgressTimeMax);
  return AddClampedUInt32(&copy->timeCounter, amount, 0, kProgressTimeMax);
}

int32_t AddProgressCountA(GameProgressCopy* copy) {
  if (copy == nullptr) return 0;
  // Sent on each call with a copy, also when the counter already stands at its maximum and the
  // addition changes nothing.
  ReportAchievementEvent(kAchievementCountA);
  return AddClampedUInt8(&copy->countA, 1, 0, kProgressCountAMax);
}

int32_t AddProgressCountB(GameProgressCopy* copy) {
  if (copy == nullptr) return 0;
  ReportAchievementEvent(kAchievementCountB);
  return AddClampedUInt8(&copy->countB, 1, 0, kProgressCountBMax);
}

int32_t GetProgressCountA(const GameProgressCopy* copy) {
  // The byte can hold up to 255 after a load, so the cap is applied on reading too. Counter B
  // needs none because its limit is the byte's own.
  return copy != nullptr ? std::min<int32_t>(copy->countA, kProgressCountAMax) : 0;
}

int32_t GetProgressCountB(const GameProgressCopy* copy) {
  return copy != nullptr ? copy->countB : 0;
}

uint32_t AddProgressCount999999(GameProgressCopy* copy, int32_t amount) {
  if (copy == nullptr) return 0;
  return AddClampedUInt32(&copy->count999999, amount, 0, kProgressCountMax);
}

uint32_t AddProgressCountUncapped(GameProgressCopy* copy, int32_t amount) {
  if (copy == nullptr) return 0;
  // The upper bound is the type's own maximum, so a large amount stops there instead of wrapping
  // to a small number.
  return AddClampedUInt32(&copy->countUncapped, amount, 0, UINT32_MAX);
}

uint32_t GetEditGuidanceWord(const GameProgressCopy* copy) {
  if (copy == nullptr) return 0;
  uint32_t word = 0;
  // The tail is a byte array, so the word is moved with memcpy rather than through a cast pointer,
  // which would break the aliasing rules. Its bytes are in the machine's own order.
  std::memcpy(&word, copy->tail, sizeof word);
  return word;
}

void MarkEditGuidanceShown(GameProgressCopy* copy, uint32_t bits) {
  if (copy == nullptr) return;
  // Bits already set are kept: a word of 1 marked with 2 becomes 3. The rest of the tail is not
  // touched.
  const uint32_t word = GetEditGuidanceWord(copy) | bits;
  std::memcpy(copy->tail, &word, sizeof word);
}

int32_t GetCostumeOf(const GameProgressCopy* copy, int32_t officer) {
  if (copy == nullptr || officer < 0 || officer >= kProgressCostumeCount) return -1;
  const int32_t costume = copy->costumes[officer];
  // -1 keeps an invalid stored byte, such as 200, apart from costume 0, which is a real choice and
  // also the cleared default.
  return costume <= kProgressCostumeMax ? costume : -1;
}

void SetCostumeOf(GameProgressCopy* copy, int32_t officer, int32_t costume) {
  if (copy == nullptr || officer < 0 || officer >= kProgressCostumeCount) return;
  if (costume >= 0 && costume <= kProgressCostumeMax) {
    copy->costumes[officer] = static_cast<uint8_t>(costume);
  }
}

const char* GetProgressText(const GameProgressCopy* copy, int32_t k) {
  if (copy == nullptr || k < 0 || k >= kProgressTextCount) return "";
  const char* text = copy->texts[k];
  // Without a zero among the field's 13 bytes, a reader would run on into the next text, or into
  // countB after the last one. The pointer returned leads into the copy, so later writes to the
  // copy show through it.
  return std::memchr(text, 0, kProgressTextBytes) != nullptr ? text : "";
}

// ------------------------------------------------------------------ defaults

int32_t GetDefaultSelectorWord() { return g_defaultSelectorWord.load(std::memory_order_relaxed); }

void SetDefaultSelectorWord(int32_t word) {
  g_defaultSelectorWord.store(word, std::memory_order_relaxed);
}

void InitGameProgressDefaults(GameProgressCopy* copy) {
  if (copy == nullptr) return;
  // Must come first: the setters below only turn bits on, and CopyCutText relies on zeroed fields
  // for its terminators.
  std::memset(copy, 0, sizeof *copy);

  // A selector word outside 0..255 sets no bit at all, since the setter ignores it.
  SetProgressFlag(copy, PROGRESS_SET_SECOND_256, GetDefaultSelectorWord());

  for (const Range& range : kDefaultMusic) {
    for (int32_t track = range.first; track <= range.last; ++track) {
      SetProgressFlag(copy, PROGRESS_SET_MUSIC, track);
    }
  }
  for (int32_t movie : kDefaultMovies) SetMovieFlag(copy, movie);
  for (const Range& range : kDefaultGallery) {
    for (int32_t entry = range.first; entry <= range.last; ++entry) SetGalleryFlag(copy, entry);
  }
  // Marks past the set's end are skipped by the setter itself.
  for (int32_t movie : kDefaultMovies) {
    // Movie 6 marks bit 83 + 6 = 89.
    SetProgressFlag(copy, PROGRESS_SET_MARK, kProgressMarkMovie + movie);
  }
  for (const Range& range : kDefaultGallery) {
    for (int32_t entry = range.first; entry <= range.last; ++entry) {
      // Entry 512, the last default, marks bit 133 + 512 = 645, well inside the 1,133 bits. The
      // mark set has no event, so these loops report nothing more.
      SetProgressFlag(copy, PROGRESS_SET_MARK, kProgressMarkGallery + entry);
    }
  }

  // Rows 552 to 568 are asked for. A row without text leaves its field empty and the loop goes on
  // to the next.
  const ProgressTextSource source = GetStateServices().progressText;
  for (int32_t k = 0; k < kProgressTextCount; ++k) {
    const char* text = source != nullptr ? source(kProgressTextFirstRow + k) : nullptr;
    if (text != nullptr) CopyCutText(copy->texts[k], text);
  }

  // The clear above also wiped the blocks, so each one is given its own initial state here.
  for (PlayerBlock& block : copy->playerBlocks) InitPlayerBlock(&block);
}

// Only adds flags and never clears any, so weapons already unlocked stay so. The two master tables
// are handled independently: if one is missing, the other still gives its defaults.
void SetDefaultWeaponFlags(GameProgressCopy* copy) {
  if (copy == nullptr) return;
  WeaponTable* weapons = GetWeaponTable();
  if (weapons != nullptr) {
    for (int32_t w = 0; w < kWeaponCount; ++w) {
      const WeaponRecord* record = &weapons->records[w];
      // Both conditions must hold, so a grade 0 weapon with a negative unlock value is not given
      // from the start. Each weapon that qualifies is reported as an achievement event.
      if (GetWeaponGrade(record) == 0 && GetWeaponUnlock(record) >= 0) SetWeaponFlag(copy, w);
    }
  }
  StratagemTable* stratagems = GetStratagemTable();
  if (stratagems != nullptr) {
    for (int32_t s = 0; s < kStratagemRecordCount; ++s) {
      const int32_t kind = GetStratagemField(&stratagems->records[s], STRATAGEM_KIND);
      if (kind == 1 || kind == 2) SetProgressFlag(copy, PROGRESS_SET_STRATAGEM, s);
    }
  }
}

// Each qualifying weapon is reported once per copy, hence twice when the table exists. Without a
// table both calls receive null and do nothing.
void SetDefaultWeaponFlagsBoth() {
  SetDefaultWeaponFlags(SelectProgressCopy(g_gameProgressData, false));
  SetDefaultWeaponFlags(SelectProgressCopy(g_gameProgressData, true));
}

// ---------------------------------------------------------- queries across modes

bool IsWeaponFlagSet(int32_t weapon) {
  // Checked before the mode is looked at, so both branches get an index in range.
  if (weapon < 0 || weapon >= kWeaponCount) return false;
  if (GetRunningMode() == kRunningModeRealm) {
    return TestOwnedWeapon(GetRealmPlayerRecord(), weapon);
  }
  return TestProgressFlag(SelectProgressCopy(g_gameProgressData, false), PROGRESS_SET_WEAPON,
                          weapon);
}

bool IsEquipmentFlagSet(int32_t item) {
  // The same bound as the equipment row of kSets; the two must change together.
  if (item < 0 || item >= 128) return false;
  if (GetRunningMode() == kRunningModeRealm) {
    return TestOwnedEquipItem(GetRealmPlayerRecord(), item);
  }
  return TestProgressFlag128(SelectProgressCopy(g_gameProgressData, false), item);
}

// ---------------------------------------------------------------- the payload

bool BuildProgressPayload(ProgressPayload* payload) {
  const ItemTable* items = GetItemTable();
  if (payload == nullptr || g_gameProgressData == nullptr || items == nullptr) return false;
  // Takes the live copy, so changes not yet backed up to copy 1 are included. Both tables were
  // tested beforehand, so the payload is never left half filled.
  std::memcpy(&payload->progress, &g_gameProgressData->copies[0], sizeof payload->progress);
  std::memcpy(payload->items, items->records, sizeof payload->items);
  return true;
}

bool RestorePayloadItems(const ProgressPayload* payload) {
  ItemTable* items = GetItemTable();
  if (payload == nullptr || items == nullptr) return false;
  // Overwrites all 83 records, 1,660 bytes, without looking at their contents.
  std::memcpy(items->records, payload->items, sizeof payload->items);
  return true;
}

// -------------------------------------------------------------- the serialiser

namespace {

void SerializeTexts(CArchive* archive, char* texts, uint32_t bytes) {
  // The 17 fields lie back to back, so they pass as one run of 17 * 13 = 221 bytes, with the
  // unused bytes after each terminator included.
  archive->SerializeByteArray(reinterpret_cast<uint8_t*>(texts), bytes);
}

}  // namespace

// One body describes the stream for whichever direction the archive works in, so reading and
// writing cannot drift apart. The order of the calls is the format: moving, adding or dropping one
// makes existing streams unreadable.
bool SerializeGameProgress(CArchive* archive, GameProgressCopy* copy) {
  if (archive == nullptr) return false;
  // Moved through a copy: a stream cut short must leave the whole copy as
  // it was, player blocks included.
  return SerializeThroughCopy(*archive, copy, [&](GameProgressCopy& m) {
    // A block that runs out fails the stream, so the rest move nothing.
    for (PlayerBlock& block : m.playerBlocks) SerializePlayerBlock(archive, &block);
    // Starts at byte 33984, right after the four player blocks of 8,496 bytes each.
    archive->SerializeDword(&m.timeCounter);
    archive->SerializeArray(m.set128);
    archive->SerializeArray(m.markSet);
    archive->SerializeArray(m.tutorialSet);
    archive->SerializeArray(m.weaponFlags);
    archive->SerializeArray(m.stratagemSet);
    archive->SerializeArray(m.equipItemSet);
    archive->SerializeArray(m.secondSet256);
    archive->SerializeArray(m.gallerySet);
    archive->SerializeArray(m.gallerySet2);
    archive->SerializeArray(m.galleryEventSet);
    // The movie set is a single word rather than an array, hence the scalar call.
    archive->SerializeDword(&m.movieSet);
    archive->SerializeArray(m.musicSet);
    // The 100 pairs go as 200 consecutive words, both words of a pair together.
    archive->SerializeDwordArray(&m.pairs[0][0], 2 * 100);
    archive->SerializeArray(m.realmSet100);
    archive->SerializeArray(m.realmSet256);
    archive->SerializeArray(m.costumes);
    archive->SerializeDword(&m.word36188);
    archive->SerializeArray(m.flagBytes);
    archive->SerializeU16(&m.word36292);
    archive->SerializeByte(&m.countA);
    SerializeTexts(archive, &m.texts[0][0], kProgressTextCount * kProgressTextBytes);
    archive->SerializeByte(&m.countB);
    // These three bytes fill the gap between countB at 36516 and the aligned words at 36520. They
    // have to be moved as well for the stream to keep the copy's offsets.
    archive->SerializeArray(m.bytes36517);
    archive->SerializeArray(m.calendarSet100);
    archive->SerializeArray(m.set100B);
    archive->SerializeDword(&m.count999999);
    archive->SerializeDword(&m.countUncapped);
    // Carries the edit guidance word in its first four bytes and brings the total to 36560 + 2408
    // = 38,968.
    archive->SerializeArray(m.tail);
  });
}
