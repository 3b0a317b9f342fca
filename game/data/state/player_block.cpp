/*
 * Fills a player block with its defaults, serialises it and guards access to its members. Numeric
 * fields and texts each have a table indexed by an enum id, so the getters and setters share one
 * set of bounds per field. A block needs InitPlayerBlock or a successful load before use: zero is
 * a valid officer, so a merely zeroed block would seem to hold officer 0 in each officer field.
 * The serialiser ignores both tables and moves the members directly.
 */
#include "game/data/state/player_block.h"

// Sections: initial state, serialiser, field accessors, texts.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"

// ----------------------------------------------------------- initial state

void InitPlayerBlock(PlayerBlock* block) {
  if (block == nullptr) return;
  // Must come first, since the fills below overwrite parts of it. It alone sets the 16-bit values,
  // texts and spare bytes, for which zero is the default.
  std::memset(block, 0, sizeof *block);
  std::fill(std::begin(block->listASecond), std::end(block->listASecond), uint8_t{255});
  std::fill(std::begin(block->listAOfficers), std::end(block->listAOfficers), int16_t{-1});
  std::fill(std::begin(block->listASixth), std::end(block->listASixth), int8_t{-1});
  std::fill(std::begin(block->pairOfficers), std::end(block->pairOfficers), int16_t{-1});
  block->officerA = -1;
  std::fill(std::begin(block->quadOfficers), std::end(block->quadOfficers), int16_t{-1});
  std::fill(std::begin(block->listBOfficers), std::end(block->listBOfficers), int16_t{-1});
  std::fill(std::begin(block->listBFourth), std::end(block->listBFourth), uint8_t{255});
  block->officerC = -1;
  block->officerD = -1;
  // The VALUE_E row accepts 0..99 on writes, so once the word is set, SetPlayerBlockField cannot
  // return it to -1.
  block->valueE = -1;
}

// -------------------------------------------------------------- serialiser

namespace {

// A text travels byte by byte, so the swapped modes leave it in order.
void SerializeText(CArchive* archive, char* text, uint32_t bytes) {
  archive->SerializeByteArray(reinterpret_cast<uint8_t*>(text), bytes);
}

// The entries lie back to back, so the whole array moves as one run: 200 names are 2,600 bytes. N
// is deduced from the member and follows its size.
template <size_t N>
void SerializeTexts(CArchive* archive, char (&texts)[N][kPlayerBlockTextBytes]) {
  SerializeText(archive, &texts[0][0], static_cast<uint32_t>(N * kPlayerBlockTextBytes));
}

}  // namespace

bool SerializePlayerBlock(CArchive* archive, PlayerBlock* block) {
  if (archive == nullptr) return false;
  // Moved through a copy: a stream cut short must not leave half a block.
  return SerializeThroughCopy(*archive, block, [&](PlayerBlock& m) {
    // The order of these calls is the stored format. Moving, adding or dropping one shifts the
    // fields after it, and blocks stored earlier would then load wrongly.
    archive->SerializeArray(m.listAFirst);
    archive->SerializeArray(m.listASecond);
    archive->SerializeArray(m.listAThird);
    SerializeTexts(archive, m.listANames);
    archive->SerializeArray(m.listAOfficers);
    archive->SerializeArray(m.listASixth);
    archive->SerializeArray(m.pairValues);
    SerializeTexts(archive, m.pairNames);
    archive->SerializeArray(m.pairBytes);
    archive->SerializeArray(m.pairOfficers);
    archive->SerializeU16(&m.valueA);
    archive->SerializeU16(&m.officerA);
    SerializeText(archive, m.nameA, kPlayerBlockTextBytes);
    // Spare bytes are stored too. They pad a 13-byte name to 16, which keeps the next 16-bit
    // member on an even offset, and they keep the stored size equal to the struct size.
    archive->SerializeArray(m.spareA);
    archive->SerializeU16(&m.valueB);
    SerializeText(archive, m.nameB, kPlayerBlockTextBytes);
    archive->SerializeArray(m.spareB);
    archive->SerializeArray(m.values256);
    archive->SerializeArray(m.quadValues);
    SerializeTexts(archive, m.quadNames);
    archive->SerializeArray(m.quadOfficers);
    archive->SerializeArray(m.listBFirst);
    SerializeTexts(archive, m.listBNames);
    archive->SerializeArray(m.listBOfficers);
    archive->SerializeArray(m.listBFourth);
    archive->SerializeU16(&m.valueC);
    archive->SerializeU16(&m.officerC);
    SerializeText(archive, m.nameC, kPlayerBlockTextBytes);
    archive->SerializeArray(m.spareC);
    archive->SerializeU16(&m.officerD);
    SerializeText(archive, m.nameD, kPlayerBlockTextBytes);
    archive->SerializeArray(m.spareD);
    archive->SerializeU16(&m.valueD);
    archive->SerializeU16(&m.valueE);
  });
}

// --------------------------------------------------------- field accessors

namespace {

constexpr int32_t kValueMax = 999;

// The last argument is the fallback for reads: a stored 1000 reads as 0, and a write of 1000 is
// ignored.
constexpr MasterField Value16(size_t offset, uint16_t count = 1) {
  return MasterRange<uint16_t>(offset, 0, kValueMax, count, MASTER_WRITE_RANGE, 0);
}
// Writes also accept -1, so a caller can clear an officer field through the setter.
constexpr MasterField Officer(size_t offset, uint16_t count = 1) {
  return MasterRange<int16_t>(offset, 0, kLastOfficer, count, MASTER_WRITE_RANGE_OR_NONE, -1);
}
// The unset byte 255 is outside 0..23 and therefore reads as -1. Writes take 0..23 alone, so
// neither -1 nor 255 can be written to empty an entry again.
constexpr MasterField Slot24(size_t offset) {
  return MasterRange<uint8_t>(offset, 0, 23, kPlayerBlockListEntries, MASTER_WRITE_RANGE, -1);
}

constexpr uint16_t kList = kPlayerBlockListEntries;

// In PLAYER_BLOCK_FIELD_ID order.
constexpr MasterField kPlayerBlockFields[] = {
    Value16(offsetof(PlayerBlock, listAFirst), kList),
    Slot24(offsetof(PlayerBlock, listASecond)),
    Value16(offsetof(PlayerBlock, listAThird), kList),
    Officer(offsetof(PlayerBlock, listAOfficers), kList),
    MasterRange<int8_t>(offsetof(PlayerBlock, listASixth), 0, 9, kList),
    Value16(offsetof(PlayerBlock, pairValues), 2),
    Officer(offsetof(PlayerBlock, pairOfficers), 2),
    Value16(offsetof(PlayerBlock, valueA)),
    Officer(offsetof(PlayerBlock, officerA)),
    Value16(offsetof(PlayerBlock, valueB)),
    Value16(offsetof(PlayerBlock, values256), 256),
    Value16(offsetof(PlayerBlock, quadValues), 4),
    Officer(offsetof(PlayerBlock, quadOfficers), 4),
    Value16(offsetof(PlayerBlock, listBFirst), kList),
    Officer(offsetof(PlayerBlock, listBOfficers), kList),
    Slot24(offsetof(PlayerBlock, listBFourth)),
    Value16(offsetof(PlayerBlock, valueC)),
    Officer(offsetof(PlayerBlock, officerC)),
    Officer(offsetof(PlayerBlock, officerD)),
    Value16(offsetof(PlayerBlock, valueD)),
    MasterRange<int16_t>(offsetof(PlayerBlock, valueE), 0, 99, 1, MASTER_WRITE_RANGE),
};
// Catches a missing or extra row, but not two rows in the wrong order; a new id needs its row at
// the same position.
static_assert(std::size(kPlayerBlockFields) == PLAYER_BLOCK_FIELD_COUNT);

constexpr MasterFieldTable<PlayerBlock, PLAYER_BLOCK_FIELD_ID, PLAYER_BLOCK_FIELD_COUNT>
    kFieldTable{kPlayerBlockFields};

struct TextField {
  uint16_t offset;
  uint16_t count;
};

// In PLAYER_BLOCK_TEXT_ID order.
constexpr TextField kTextFields[] = {
    {offsetof(PlayerBlock, listANames), kList},
    {offsetof(PlayerBlock, pairNames), 2},
    {offsetof(PlayerBlock, nameA), 1},
    {offsetof(PlayerBlock, nameB), 1},
    {offsetof(PlayerBlock, quadNames), 4},
    {offsetof(PlayerBlock, listBNames), kList},
    {offsetof(PlayerBlock, nameC), 1},
    {offsetof(PlayerBlock, nameD), 1},
};
static_assert(std::size(kTextFields) == PLAYER_BLOCK_TEXT_COUNT);

// The 13-byte field, or null.
const char* TextAt(const PlayerBlock* block, PLAYER_BLOCK_TEXT_ID id, int32_t entry) {
  // The enum's underlying type is unsigned, so the upper bound is the whole check on the id.
  if (block == nullptr || id >= PLAYER_BLOCK_TEXT_COUNT) return nullptr;
  const TextField& field = kTextFields[id];
  if (entry < 0 || entry >= field.count) return nullptr;
  // Entry 2 of LIST_B_NAME is at 5254 + 2 x 13 = byte 5280 of the block.
  return reinterpret_cast<const char*>(block) + field.offset + entry * kPlayerBlockTextBytes;
}

}  // namespace

int32_t GetPlayerBlockField(const PlayerBlock* block, PLAYER_BLOCK_FIELD_ID id, int32_t entry) {
  return kFieldTable.Get(block, id, entry);
}

void SetPlayerBlockField(PlayerBlock* block, PLAYER_BLOCK_FIELD_ID id, int32_t value,
                         int32_t entry) {
  kFieldTable.Set(block, id, value, entry);
}

// Relies on the -1 fallback: a null block or an out-of-range stored officer answers false, while
// officer 0 answers true.
bool HasPlayerBlockOfficerD(const PlayerBlock* block) {
  return GetPlayerBlockField(block, PLAYER_BLOCK_OFFICER_D) >= 0;
}

// ------------------------------------------------------------------- texts

const char* GetPlayerBlockText(const PlayerBlock* block, PLAYER_BLOCK_TEXT_ID id, int32_t entry) {
  const char* text = TextAt(block, id, entry);
  if (text == nullptr) return "";
  // The search stops at the field's 13 bytes. The result points into the block itself, so a later
  // write to that field changes the text the caller holds.
  return std::memchr(text, 0, kPlayerBlockTextBytes) != nullptr ? text : "";
}

void SetPlayerBlockText(PlayerBlock* block, PLAYER_BLOCK_TEXT_ID id, const char* text,
                        int32_t entry) {
  // Casting const away is sound here because the block arrived as non-const; TextAt takes a const
  // block so that the getter can share it.
  char* field = const_cast<char*>(TextAt(block, id, entry));
  if (field == nullptr || text == nullptr) return;
  // Clearing comes before the text is read, so `text` must not point into this same field. The
  // zeros also supply the terminator.
  std::memset(field, 0, kPlayerBlockTextBytes);
  // Counting stops at 13, so 12 characters are copied and the last byte stays 0, while a count of
  // 13 means too long and nothing is copied.
  const size_t length = strnlen(text, kPlayerBlockTextBytes);
  if (length < static_cast<size_t>(kPlayerBlockTextBytes)) std::memcpy(field, text, length);
}
