/*
 * Resets, marks, names and serialises the small soldier, horse and flag records. A reset writes in
 * place and passes over some bytes, which keep whatever the record held before. The in-use marks
 * share one pair of helpers working on bit 0 of a record's first word, and each reset clears that
 * word, so a reset design is also no longer in use. Each serialiser hands a field-by-field move to
 * SerializeThroughCopy, and the order of the calls in that move is the stream layout.
 */
#include "game/data/state/edit_design_records.h"

// Sections: resets, in-use marks, texts, serialisers.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/data/state/edit_officer_record.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

namespace {

// Bit 0 of a design's first word marks it in use, as for the edit
// officers and armies.
constexpr uint16_t kInUseBit = 1;

bool TestInUse(const uint16_t* word) { return word != nullptr && (*word & kInUseBit) != 0; }

void SetInUse(uint16_t* word, bool on) {
  // The other 15 bits stay as they are: a word of 3 becomes 2 when the mark is cleared. The
  // arithmetic runs in int, hence the cast back.
  if (word != nullptr) *word = static_cast<uint16_t>(on ? (*word | kInUseBit) : (*word & ~kInUseBit));
}

// Reserved bytes travel as zeros and are never taken from the stream.
template <size_t N>
void SkipReserved(CArchive& archive) {
  // On loading, the stream's bytes land in this local array and are dropped, which still moves the
  // stream on to the next field.
  uint8_t reserved[N] = {};
  archive.SerializeArray(reserved);
}

}  // namespace

// ------------------------------------------------------------------ resets

void ResetEditSoldier(EditSoldierRecord* record) {
  if (record == nullptr) return;
  constexpr uint8_t kBytes[9] = {1, 10, 10, 1, 4, 255, 0, 2, 0};
  record->word = 0;
  std::copy(std::begin(kBytes), std::end(kBytes), record->bytes);
  // Only the first text byte is cleared. That is enough for an empty text, because CopyEditText
  // stops at the first zero.
  record->text[0] = '\0';
  std::fill(record->tail, record->tail + 4, uint8_t{0});
}

void ResetHorseLook(HorseLook* look) {
  if (look == nullptr) return;
  constexpr uint8_t kBytes16To22[7] = {1, 1, 1, 2, 2, 2, 2};
  look->word = 0;
  std::memset(look->name, 0, sizeof(look->name));
  look->bytes[0] = 0;  // byte 15
  // The array starts at position 15, so index 1 is position 16 and the seven values end at index
  // 7, position 22.
  std::copy(std::begin(kBytes16To22), std::end(kBytes16To22), look->bytes + 1);
  look->bytes[8] = 0;  // byte 23
  look->bytes[9] = 0;  // byte 24
}

void InitEditSlotRecord(EditHorseRecord* record) {
  if (record == nullptr) return;
  ResetHorseLook(&record->look);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(record);
  // Clears the 36 bytes from position 28 up to 64 in one go, reserved bytes included. It covers
  // bytes46 too, so the 0xFF fill has to come after it.
  std::memset(bytes + offsetof(EditHorseRecord, words28), 0,
              offsetof(EditHorseRecord, dwords64) - offsetof(EditHorseRecord, words28));
  std::fill(std::begin(record->bytes46), std::end(record->bytes46), uint8_t{0xFF});
  record->dwords64[0] = 0;
}

void ResetEditFlag(EditFlagRecord* record) {
  if (record == nullptr) return;
  record->word = 0;
  std::memset(record->text, 0, sizeof(record->text));
  // Bytes 5..8 and 10..12; byte 9 is kept.
  std::fill(record->bytes, record->bytes + 4, uint8_t{0});
  // The array starts at position 5, so indexes 5 to 7 are positions 10 to 12 and the skipped index
  // 4 is position 9.
  std::fill(record->bytes + 5, record->bytes + 8, uint8_t{0});
}

// ----------------------------------------------------------- in-use marks

bool IsEditSoldierInUse(const EditSoldierRecord* record) {
  // The member's address is taken only from a real record; a null one is passed on as a null word,
  // which TestInUse answers with false.
  return TestInUse(record != nullptr ? &record->word : nullptr);
}
void SetEditSoldierInUse(EditSoldierRecord* record, bool on) {
  SetInUse(record != nullptr ? &record->word : nullptr, on);
}
bool IsEditHorseInUse(const EditHorseRecord* record) {
  // The horse has no mark of its own: it lives in the look's word, so resetting or loading the
  // look alone changes it as well.
  return TestInUse(record != nullptr ? &record->look.word : nullptr);
}
void SetEditHorseInUse(EditHorseRecord* record, bool on) {
  SetInUse(record != nullptr ? &record->look.word : nullptr, on);
}
bool IsEditFlagInUse(const EditFlagRecord* record) {
  return TestInUse(record != nullptr ? &record->word : nullptr);
}
void SetEditFlagInUse(EditFlagRecord* record, bool on) {
  SetInUse(record != nullptr ? &record->word : nullptr, on);
}

// ------------------------------------------------------------------- texts

int32_t GetEditSoldierText(const EditSoldierRecord* record, char* out, int32_t outBytes) {
  return CopyEditText(record != nullptr ? record->text : nullptr, kEditShortTextBytes, out,
                      outBytes);
}
bool SetEditSoldierText(EditSoldierRecord* record, const char* text) {
  // With three bytes, "ab" fits beside its terminator, while "abc" is refused and the old text
  // stays.
  return record != nullptr && StoreEditText(record->text, kEditShortTextBytes, text);
}
int32_t GetHorseName(const HorseLook* look, char* out, int32_t outBytes) {
  return CopyEditText(look != nullptr ? look->name : nullptr, kHorseNameBytes, out, outBytes);
}
bool SetHorseName(HorseLook* look, const char* text) {
  return look != nullptr && StoreEditText(look->name, kHorseNameBytes, text);
}
int32_t GetEditFlagText(const EditFlagRecord* record, char* out, int32_t outBytes) {
  return CopyEditText(record != nullptr ? record->text : nullptr, kEditShortTextBytes, out,
                      outBytes);
}
bool SetEditFlagText(EditFlagRecord* record, const char* text) {
  return record != nullptr && StoreEditText(record->text, kEditShortTextBytes, text);
}

// ------------------------------------------------------------- serialisers

bool SerializeEditSoldier(CArchive& archive, EditSoldierRecord* record) {
  return SerializeThroughCopy(archive, record, [&](EditSoldierRecord& moved) {
    archive.SerializeU16(&moved.word);
    archive.SerializeArray(moved.bytes);
    archive.SerializeArray(moved.text);
    archive.SerializeArray(moved.tail);
  });
}

namespace {
// Shared by the look alone and the whole horse, so both forms keep the same 28 leading bytes (2 +
// 13 + 13).
void MoveHorseLook(CArchive& archive, HorseLook& look) {
  archive.SerializeU16(&look.word);
  archive.SerializeArray(look.name);
  archive.SerializeArray(look.bytes);
}
}  // namespace

bool SerializeHorseLook(CArchive& archive, HorseLook* look) {
  return SerializeThroughCopy(archive, look, [&](HorseLook& moved) { MoveHorseLook(archive, moved); });
}

bool SerializeEditHorse(CArchive& archive, EditHorseRecord* record) {
  return SerializeThroughCopy(archive, record, [&](EditHorseRecord& moved) {
    // Calls the bare move, not SerializeHorseLook, so that look and remaining fields succeed or
    // fail as one record.
    MoveHorseLook(archive, moved.look);
    archive.SerializeArray(moved.words28);
    archive.SerializeByte(&moved.byte34);
    SkipReserved<1>(archive);
    archive.SerializeArray(moved.words36);
    archive.SerializeArray(moved.bytes46);
    SkipReserved<2>(archive);
    archive.SerializeDword(&moved.dword52);
    archive.SerializeByte(&moved.byte56);
    SkipReserved<1>(archive);
    archive.SerializeU16(&moved.word58);
    archive.SerializeByte(&moved.byte60);
    SkipReserved<3>(archive);
    archive.SerializeArray(moved.dwords64);
  });
}

bool SerializeEditFlag(CArchive& archive, EditFlagRecord* record) {
  return SerializeThroughCopy(archive, record, [&](EditFlagRecord& moved) {
    archive.SerializeU16(&moved.word);
    archive.SerializeArray(moved.text);
    archive.SerializeArray(moved.bytes);
  });
}
