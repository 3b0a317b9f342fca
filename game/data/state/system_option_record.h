#pragma once
// SystemOptionRecord: the options that travel with the system save, the
// button maps of the two pads and a row of option bytes (three of them the
// sound volumes). One game-state table, read every frame by the pad-state
// building.
//
// Sections: the record, the table's life, pad maps, option bytes, pad
// option bytes and predicates, the serialiser.
//
// Option and pad option bytes are signed: several setters store a
// negative value as it comes, and the getters read it back clamped.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kPadMapCount = 2;
inline constexpr int32_t kPadCodeCount = 16;
inline constexpr int32_t kPadMapBytes = 32;
inline constexpr int32_t kPadOptionCount = 6;
inline constexpr int32_t kSystemOptionByteCount = 24;
inline constexpr uint32_t kSystemOptionRecordBytes = 224;
// Option bytes 5, 6 and 7 are the volumes of sound channels 0, 1 and 2.
inline constexpr int32_t kSystemOptionFirstVolume = 5;

// --------------------------------------------------------------- the record
struct PadMap {
  uint32_t codes[kPadCodeCount];  // button codes
  int8_t bytes[kPadMapBytes];     // 0..5: the pad's option bytes
};
static_assert(sizeof(PadMap) == 96);
static_assert(offsetof(PadMap, bytes) == 64);

struct SystemOptionRecord {
  PadMap padMaps[kPadMapCount];
  int8_t options[kSystemOptionByteCount];
  uint64_t optionWord;
};
static_assert(sizeof(SystemOptionRecord) == kSystemOptionRecordBytes);
static_assert(offsetof(SystemOptionRecord, padMaps) == 0);
static_assert(offsetof(SystemOptionRecord, options) == 192);
static_assert(offsetof(SystemOptionRecord, optionWord) == 216);

// --------------------------------------------------------- the table's life
// The global record: null until AllocateSystemOptionRecord, which
// constructs it and runs ResetSystemOptions (nothing when it exists; false
// when the program heap has no room).
SystemOptionRecord* GetSystemOptionRecord();
bool AllocateSystemOptionRecord();
void ReleaseSystemOptionRecord();
// The root's entry; the record keeps no saved copy.
extern const GameStateTableOps kSystemOptionTableOps;

// Empty pad maps, options 0, 0, 0, 0, 0, 15, 15, 15, 0, 8 and zeros after.
void ConstructSystemOptionRecord(SystemOptionRecord* record);
// Both pad maps to the default map, every option byte to its default
// except byte 3, which keeps its value, and the option word 0. The sound
// settings' volumes go to 15 too. Nothing for null.
void ResetSystemOptions(SystemOptionRecord* record);
// Both pad maps to the default map only. Nothing for null.
void ResetPadMaps(SystemOptionRecord* record);

// ----------------------------------------------------------------- pad maps
// Pad map 0..1, else null.
PadMap* GetPadMap(SystemOptionRecord* record, int32_t i);
// The 16 default button codes; the pad's bytes are left alone.
void FillDefaultPadCodes(PadMap* map);
// The default codes, then all 32 bytes cleared.
void ResetPadMap(PadMap* map);

// ------------------------------------------------------------- option bytes
// Byte n (0..23) by its own rule:
//   0, 1      0..2; the setter ignores 3 and above, stores negatives; the
//             getter reads a negative as 0 and above 2 as 2
//   2, 3, 4   0..1, the same way
//   5, 6, 7   the volumes 0..15: the setter stores 0..15 in the byte and in
//             the sound settings; the getter reads the sound settings (the
//             byte without them), clamped to 0..15
//   8         the setter stores values below 1; no getter (-1)
//   9         0..15; the setter stores -1 for a negative and ignores 16 and
//             above; the getter reads -1 outside 0..15
//   10..14    0..1, the same way as byte 9
//   15..23    read and written as stored
// Another n, or a null record, reads -1 and writes nothing.
int32_t GetSystemOption(const SystemOptionRecord* record, int32_t n);
void SetSystemOption(SystemOptionRecord* record, int32_t n, int32_t value);
// Byte 0 through its getter.
int32_t GetGradeClamped(const SystemOptionRecord* record);

// ------------------------------------------- pad option bytes and predicates
// Pad option byte b (0..5) of pad map `pad` (0..1): 0..1; the setter
// ignores 2 and above and stores negatives (byte 5 stores -1 for them);
// the getter reads a negative as 0 and above 1 as 1. Bad arguments read 0
// and write nothing.
int32_t GetPadOption(const SystemOptionRecord* record, int32_t pad, int32_t b);
void SetPadOption(SystemOptionRecord* record, int32_t pad, int32_t b, int32_t value);
// Through the getter: pad option byte 0 reads 1; reads 0; byte 4 reads 1.
// False for a bad pad.
bool IsPadOption0On(const SystemOptionRecord* record, int32_t pad);
bool IsPadOption0Off(const SystemOptionRecord* record, int32_t pad);
bool IsPadOption4On(const SystemOptionRecord* record, int32_t pad);

// ------------------------------------------------------------- the serialiser
// Pad map 0 and 1 (the 16 codes as 32-bit fields, then the 32 bytes as
// they are), option bytes 0..23, the 64-bit option word: 224 bytes. A
// stream that runs out leaves the record as it was and gives false.
bool SerializeSystemOptions(CArchive* archive, SystemOptionRecord* record);
