/*
 * Translates officers of the earlier edition into current edit records, field by field. Fixed
 * arrays built at compile time translate weapon kinds, look keys, value keys and class indices,
 * while other keys and ranges go through sub-files of a container read by ConversionTables. A
 * container lookup that finds nothing leaves its field alone, so what the target held before shows
 * through. ConvertLegacyEditOfficer writes the flags first because the body shape step reads them
 * back. The whole-record functions pick the target: the spare officer in one mode, the next free
 * slots in the other.
 */
#include "game/data/state/legacy_edit_conversion.h"

// Sections: fixed tables, container tables, the legacy officer's fields,
// one officer, the whole record.

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "game/data/archive/linkdata_container.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/legacy_edit_payload.h"
#include "game/data/state/param_block.h"
#include "pf/os/codepage.h"

namespace {

// ------------------------------------------------------------- fixed tables

constexpr int32_t kWeaponKindCount = 62;
constexpr int32_t kLookKeyCount = 144;
constexpr int32_t kValueKeyCount = 99;
constexpr int32_t kWeaponKindDefaultType = 47;

// The position is the legacy weapon kind and the content the current weapon type: kind 2 gives
// type 86. The last seven kinds, 55..61, give type 0, which is also the proper result of kind 37.
constexpr std::array<int16_t, kWeaponKindCount> kWeaponTypeOfKind = {
    1,  7,  86, 37, 53, 58, 8,  61, 38, 84, 13, 83, 50, 88, 45, 87, 90, 89, 49, 42, 15,
    32, 33, 24, 28, 17, 26, 56, 5,  3,  30, 23, 16, 31, 20, 14, 91, 0,  10, 12, 11, 64,
    85, 35, 70, 62, 19, 43, 21, 46, 25, 59, 54, 65, 52, 0,  0,  0,  0,  0,  0,  0};

// A run of keys first..last that translate to value, value + 1, ...
struct KeyRun {
  int16_t first;
  int16_t last;
  int16_t value;
};

// Every key translates to itself unless a run says otherwise.
template <size_t N, size_t R>
constexpr std::array<int16_t, N> BuildKeyTable(const std::array<KeyRun, R>& runs) {
  std::array<int16_t, N> table{};
  // The identity fill comes first so that the runs can overwrite it. With the run {39, 41, 84},
  // keys 39, 40 and 41 give 84, 85 and 86, while key 38 stays 38. The tables are constant
  // expressions, so a run past the last key stops the build.
  for (size_t k = 0; k < N; ++k) table[k] = static_cast<int16_t>(k);
  for (const KeyRun& run : runs) {
    for (int32_t k = run.first; k <= run.last; ++k) {
      table[static_cast<size_t>(k)] = static_cast<int16_t>(run.value + (k - run.first));
    }
  }
  return table;
}

// Neighbouring runs are not always continuous: keys 67..78 give 104..115, keys 79..81 give
// 117..119, and key 82 goes back to 116.
constexpr auto kValueKeyRuns = std::to_array<KeyRun>({
    {2, 2, 92},    {4, 4, 93},    {6, 6, 94},     {9, 9, 95},     {18, 18, 96},
    {22, 22, 97},  {27, 27, 98},  {29, 29, 83},   {34, 34, 99},   {36, 36, 100},
    {39, 41, 84},  {44, 44, 101}, {47, 47, 102},  {48, 48, 87},   {51, 51, 103},
    {55, 55, 88},  {57, 57, 89},  {60, 60, 90},   {63, 63, 91},   {66, 66, 120},
    {67, 78, 104}, {79, 81, 117}, {82, 82, 116},
});
// Keys 83..98 give 0; a run cannot express a constant, so they are set apart.
constexpr std::array<int16_t, kValueKeyCount> BuildValueKeyTable() {
  std::array<int16_t, kValueKeyCount> table = BuildKeyTable<kValueKeyCount>(kValueKeyRuns);
  // Without this loop the identity fill would leave key 83 as 83, a value that key 29 already
  // translates to.
  for (int32_t k = 83; k < kValueKeyCount; ++k) table[static_cast<size_t>(k)] = 0;
  return table;
}
constexpr std::array<int16_t, kValueKeyCount> kValue18OfKey = BuildValueKeyTable();

// The highest result is 290, for key 143. That is below kLookWordCount, so StoreBounded accepts
// every value this table gives.
constexpr auto kLookKeyRuns = std::to_array<KeyRun>({
    {29, 29, 91},    {39, 41, 92},    {48, 48, 95},    {55, 55, 96},    {57, 57, 97},
    {60, 60, 98},    {63, 63, 99},    {66, 66, 90},    {67, 68, 84},    {69, 69, 87},
    {70, 70, 83},    {71, 75, 100},   {76, 76, 197},   {77, 78, 106},   {79, 79, 200},
    {80, 80, 109},   {81, 82, 202},   {83, 83, 112},   {84, 85, 205},   {86, 87, 115},
    {88, 88, 209},   {89, 89, 118},   {90, 90, 211},   {91, 91, 120},   {92, 96, 213},
    {97, 97, 126},   {98, 98, 219},   {99, 99, 128},   {100, 101, 221}, {102, 102, 278},
    {103, 103, 224}, {104, 104, 133}, {105, 107, 226}, {108, 108, 137}, {109, 111, 230},
    {112, 112, 186}, {113, 114, 280}, {115, 116, 236}, {117, 117, 146}, {118, 120, 239},
    {121, 121, 282}, {122, 122, 151}, {123, 123, 244}, {124, 125, 153}, {126, 126, 247},
    {127, 127, 156}, {128, 128, 283}, {129, 129, 250}, {130, 130, 284}, {131, 132, 252},
    {133, 133, 285}, {134, 134, 163}, {135, 135, 256}, {136, 136, 193}, {137, 138, 166},
    {139, 139, 277}, {140, 140, 288}, {141, 141, 287}, {142, 143, 289},
});
constexpr std::array<int16_t, kLookKeyCount> kLookValueOfKey =
    BuildKeyTable<kLookKeyCount>(kLookKeyRuns);

// The class numbers have gaps, so the index cannot be used as the class: index 3 gives class 7.
constexpr std::array<uint8_t, 6> kClassOfIndex = {0, 1, 3, 7, 9, 11};

// The weapon-type rules; every type the kind table gives is 0..91.
constexpr int32_t kLastRuledType = 91;
// Each type owns a block of 24 weapon ids and the result is the seventh of its block: type 47
// gives 6 + 24 * 47 = 1134. The highest type, 91, gives 2190, inside the weapon id range.
int32_t WeaponOfType(int32_t type) { return type <= kLastRuledType ? 6 + 24 * type : 6; }
// Types 0..91 fill 102..193 exactly, the range kLookWord2First..kLookWord2Last that
// ConvertWeaponAndLooks tests against.
int32_t LookWord2Default(int32_t type) { return type <= kLastRuledType ? 102 + type : 102; }
int32_t LookWord3Default(int32_t type) {
  // The sequence leaves out 277: type 82 gives 276 and type 83 gives 278.
  if (type <= 82) return 194 + type;
  return type <= kLastRuledType ? 195 + type : 194;
}

// Where the fixed rules store a value, and the bounds they store it in.
constexpr int32_t kWeaponIdCount = 4944;
constexpr int32_t kLookWordCount = 468;
constexpr int32_t kModelCount = 239;
constexpr int32_t kReferenceKeyMax = 790;
constexpr int32_t kModelKeyMax = 127;
constexpr int32_t kLookWord2First = 102;
constexpr int32_t kLookWord2Last = 193;
constexpr int32_t kLookWord4First = 291;
constexpr int32_t kLookWord4Last = 387;
constexpr int32_t kOptionLimit = 10;

// Appearance flag that marks a record converted from the earlier edition.
constexpr uint32_t kAppearanceConvertedBit = 1u << 31;
constexpr uint16_t kFlagInUse = 1u << 0;
constexpr uint16_t kFlagBodyVariant = 1u << 1;
constexpr uint16_t kFlagCopied = 1u << 2;

// -------------------------------------------------------- container tables

enum CONVERSION_SUBFILE : uint32_t {
  // The values are sub-file positions in the container, so they must not be renumbered. Where a
  // table has a BODY twin, the twin is used when bit 1 of the legacy flags is set.
  PAIR_WORD6_BODY = 0,
  PAIR_WORDS7_10_BODY = 1,
  PAIR_WORD6 = 2,
  PAIR_WORDS7_10 = 3,
  PAIR_WORD1 = 4,  // 4..8: words 1..5
  PAIR_PART_P3 = 9,
  PAIR_PART_P5_P6 = 10,
  PAIR_PART_P4 = 11,
  PAIR_WORD11_BODY = 12,
  PAIR_WORD11 = 13,
  TRIPLE_WORDS12_14_BODY = 14,
  PAIR_WORD12 = 15,
  INDEXED_BYTE5 = 16,
  PAIR_PART_P1_P2 = 17,
  PAIR_PART_P7 = 18,
  INDEXED_BYTES6_10 = 19,
  PAIR_REFERENCE = 20,
  RANGE_COLOUR_STYLE = 21,
  RANGE_BODY_STEPS = 22,
  VARIANT_COLOUR_STYLE_2 = 23,
  VARIANT_COLOUR_STYLE_4 = 24,
  PAIR_MODEL = 25,
};

// Put together byte by byte, so the address may be odd and the host's byte order does not matter:
// bytes 0x34, 0x12 give 0x1234.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

class ConversionTables {
 public:
  // Keeps a bare pointer and reads the sub-files in place, so the container must outlive this
  // object and any entry Find returns. A null container is accepted: each sub-file is then empty
  // and each lookup fails.
  explicit ConversionTables(const LinkDataContainer* container) : container_(container) {}

  // The entry of `entryBytes` whose first word is `key`, or null.
  const uint8_t* Find(uint32_t subFile, uint32_t entryBytes, uint16_t key) const {
    const std::span<const uint8_t> bytes = SubFile(subFile);
    // A linear search in which the first of two equal keys wins. A cut-off entry at the end is not
    // read: with 4-byte entries, 10 bytes hold two.
    for (size_t at = 0; at + entryBytes <= bytes.size(); at += entryBytes) {
      if (Le16(&bytes[at]) == key) return &bytes[at];
    }
    return nullptr;
  }

  // Pair table: the current value of `key`.
  bool Pair(uint32_t subFile, uint16_t key, uint16_t* value) const {
    // On failure `value` is left unwritten, so callers must test the result before using it.
    const uint8_t* entry = Find(subFile, 4, key);
    if (entry == nullptr) return false;
    *value = Le16(entry + 2);
    return true;
  }

  // Indexed table: byte 2 of entry `key`.
  bool Indexed(uint32_t subFile, uint32_t key, uint8_t* value) const {
    const std::span<const uint8_t> bytes = SubFile(subFile);
    // The key is the position here and is not compared with anything stored: key 5 reads byte 22.
    // Widening before the multiplication keeps a large key from wrapping back into the table.
    const size_t at = size_t{key} * 4;
    if (at + 4 > bytes.size()) return false;
    *value = bytes[at + 2];
    return true;
  }

  // Range table: the legacy minimum and maximum of value `i`.
  bool Range(uint32_t subFile, uint32_t i, int32_t* minimum, int32_t* maximum) const {
    const std::span<const uint8_t> bytes = SubFile(subFile);
    // Entries are 8 bytes apart but only the first two words are used. Both are taken as signed,
    // so a range may begin below zero.
    const size_t at = size_t{i} * 8;
    if (at + 8 > bytes.size()) return false;
    *minimum = static_cast<int16_t>(Le16(&bytes[at]));
    *maximum = static_cast<int16_t>(Le16(&bytes[at + 2]));
    return true;
  }

 private:
  std::span<const uint8_t> SubFile(uint32_t n) const {
    uint32_t offset = 0;
    uint32_t size = 0;
    // An empty span makes a missing sub-file look like a table without entries, so the lookups
    // need no separate error path.
    if (container_ == nullptr || !container_->GetSubFileRange(n, &offset, &size)) return {};
    return {static_cast<const uint8_t*>(container_->GetBuffer()) + offset, size};
  }

  const LinkDataContainer* container_;
};

// Stores a pair lookup into a 16-bit word, or leaves it.
void PairInto(const ConversionTables& tables, uint32_t subFile, uint16_t key, int16_t* word) {
  uint16_t value = 0;
  if (tables.Pair(subFile, key, &value)) *word = static_cast<int16_t>(value);
}

// The same into a byte: the current value's low byte.
void PairInto(const ConversionTables& tables, uint32_t subFile, uint16_t key, uint8_t* byte) {
  uint16_t value = 0;
  if (tables.Pair(subFile, key, &value)) *byte = static_cast<uint8_t>(value);
}

void IndexedInto(const ConversionTables& tables, uint32_t subFile, uint8_t key, uint8_t* byte) {
  uint8_t value = 0;
  if (tables.Indexed(subFile, key, &value)) *byte = value;
}

// (value - min) / (max - min), times `maximum`, in single precision and cut
// toward zero, then held to 0..maximum; a range of one point gives 0.
// False when the range table has no entry for `slot`.
bool Rescale(const ConversionTables& tables, uint32_t subFile, uint32_t slot, int32_t value,
             int32_t maximum, uint8_t* out) {
  int32_t low = 0;
  int32_t high = 0;
  if (!tables.Range(subFile, slot, &low, &high)) return false;
  int32_t step = 0;
  // Equal ends would divide by zero.
  if (low != high) {
    const float ratio = static_cast<float>(value - low) / static_cast<float>(high - low);
    const float scaled = ratio * static_cast<float>(maximum);
    // Value 30 in a legacy range 20..40 with maximum 15 gives 0.5, then 7.5, cut to 7. Value 10
    // gives -7, and the clamp must come before the narrowing to a byte, where -7 would turn into
    // 249.
    step = static_cast<int32_t>(scaled);
  }
  *out = static_cast<uint8_t>(std::clamp(step, 0, maximum));
  return true;
}

// A value stored only when it is 0..count-1 or -1.
void StoreBounded(int16_t* field, int32_t value, int32_t count) {
  // A refused value leaves the field as it was; it is not replaced by -1.
  if (value == -1 || (value >= 0 && value < count)) *field = static_cast<int16_t>(value);
}

// ------------------------------------------------ the legacy officer's fields

struct LegacyReader {
  // A view of the officer's raw bytes that it does not own. No offset is tested, so each must lie
  // inside the legacy record, with room for two bytes when a word is read.
  const uint8_t* bytes;
  uint8_t Byte(uint32_t at) const { return bytes[at]; }
  uint16_t Word(uint32_t at) const { return Le16(bytes + at); }
  int16_t SignedWord(uint32_t at) const { return static_cast<int16_t>(Word(at)); }
  // Keys are numbered from 1, to match the word numbers in the sub-file names: KeyL(3) lies four
  // bytes after KeyL(1).
  uint16_t KeyL(int32_t n) const { return Word(LEGACY_OFFICER_KEYS_L + 2 * (n - 1)); }
};

constexpr int32_t kLegacyPartSizes = 26;

// ------------------------------------------------------------- one officer

void ConvertFlags(EditOfficerRecord* target, const LegacyReader& legacy) {
  const uint16_t from = legacy.Word(LEGACY_OFFICER_FLAGS);
  // The target's other flag bits are kept, and bit 0 is set whatever the legacy record says.
  uint16_t flags = static_cast<uint16_t>(target->data.flags | kFlagInUse);
  flags = static_cast<uint16_t>((flags & ~kFlagCopied) | (from & kFlagCopied));
  // The body variant bit has the opposite sense in the two editions, so it is cleared and then set
  // when the legacy bit is clear. Legacy flags 5 on a target with flags 0 give 7: in use, copied,
  // and variant because legacy bit 1 was 0.
  flags = static_cast<uint16_t>(flags & ~kFlagBodyVariant);
  if ((from & kFlagBodyVariant) == 0) flags = static_cast<uint16_t>(flags | kFlagBodyVariant);
  target->data.flags = flags;
  target->appearance.flags |= kAppearanceConvertedBit;
}

void ConvertName(EditOfficerData* data, const LegacyReader& legacy) {
  // The copy at the end writes no terminator; this fill supplies it and wipes what is left of a
  // longer earlier name.
  std::memset(data->name, 0, sizeof data->name);
  // The legacy field has no room reserved for a terminator; the current one
  // keeps its last byte for it, so a full 13-byte legacy name loses its
  // last character: cut before it whole, so that the name never ends on
  // the lead byte of a double-byte character.
  constexpr int32_t kLegacyNameBytes = 13;
  int32_t length = 0;
  while (length < kLegacyNameBytes) {
    const uint8_t c = legacy.Byte(LEGACY_OFFICER_NAME + length);
    if (c == 0) break;
    // A lead byte in the field's last position, or one followed by zero, counts as a single byte,
    // so the scan neither reads past the field nor steps over its end.
    const bool pair = pf::os::IsLeadByte(c) && length + 1 < kLegacyNameBytes &&
                      legacy.Byte(LEGACY_OFFICER_NAME + length + 1) != 0;
    const int32_t width = pair ? 2 : 1;
    // With room for 12 bytes, eleven single-byte characters followed by a pair would need 13, so
    // the pair is dropped whole and the length stays 11.
    if (length + width > kEditNameBytes - 1) break;
    length += width;
  }
  std::memcpy(data->name, legacy.bytes + LEGACY_OFFICER_NAME, static_cast<size_t>(length));
}

void ConvertAppearance(EditOfficerData* data, const LegacyReader& legacy,
                       const ConversionTables& tables, bool bodyType) {
  int16_t* words = data->appearanceWords;
  uint8_t* bytes = data->appearanceBytes;
  for (int32_t n = 1; n <= 5; ++n) {
    // Each of the first five words has a sub-file of its own: n = 3 reads sub-file 6 into
    // words[2].
    PairInto(tables, PAIR_WORD1 + (n - 1), legacy.KeyL(n), &words[n - 1]);
  }
  bytes[0] = legacy.Byte(LEGACY_OFFICER_BYTE_A);
  for (int32_t i = 0; i < 3; ++i) bytes[1 + i] = legacy.Byte(LEGACY_OFFICER_BYTES_BCD + i);
  // Must come before the body type branch below, which copies bytes[4] into two further bytes.
  IndexedInto(tables, INDEXED_BYTE5, legacy.Byte(LEGACY_OFFICER_INDEX_X), &bytes[4]);

  PairInto(tables, bodyType ? PAIR_WORD6_BODY : PAIR_WORD6, legacy.KeyL(6), &words[5]);
  for (int32_t n = 7; n <= 10; ++n) {
    PairInto(tables, bodyType ? PAIR_WORDS7_10_BODY : PAIR_WORDS7_10, legacy.KeyL(n),
             &words[n - 1]);
  }
  for (int32_t i = 0; i < 5; ++i) {
    IndexedInto(tables, INDEXED_BYTES6_10, legacy.Byte(LEGACY_OFFICER_INDICES_Y + i),
                &bytes[5 + i]);
  }
  PairInto(tables, bodyType ? PAIR_WORD11_BODY : PAIR_WORD11, legacy.KeyL(11), &words[10]);
  bytes[10] = legacy.Byte(LEGACY_OFFICER_BYTE_E);

  if (bodyType) {
    // An 8-byte entry holds the key and three words, so one legacy key sets words 12..14 together
    // or, when it is not found, none of them.
    const uint8_t* entry = tables.Find(TRIPLE_WORDS12_14_BODY, 8, legacy.KeyL(12));
    if (entry != nullptr) {
      for (int32_t i = 0; i < 3; ++i) words[11 + i] = static_cast<int16_t>(Le16(entry + 2 + 2 * i));
    }
    // One legacy value feeds three current bytes. If the indexed lookup failed, all three share
    // what the target already held in bytes[4].
    bytes[12] = bytes[4];
    bytes[13] = bytes[4];
  } else {
    // Without the body type one word is translated; words 13 and 14 and bytes 12 and 13 of the
    // arrays keep the target's values.
    PairInto(tables, PAIR_WORD12, legacy.KeyL(12), &words[11]);
  }
}

void ConvertParts(EditOfficerData* data, const LegacyReader& legacy,
                  const ConversionTables& tables) {
  // Numbers the seven part keys 1..7 across two separate byte runs: p(3) is the third byte of the
  // first run and p(4) the first byte of the second.
  const auto p = [&legacy](int32_t n) -> uint16_t {
    return n <= 3 ? legacy.Byte(LEGACY_OFFICER_KEYS_P1 + (n - 1))
                  : legacy.Byte(LEGACY_OFFICER_KEYS_P4 + (n - 4));
  };
  PairInto(tables, PAIR_PART_P1_P2, p(1), &data->partBytes1[0]);
  PairInto(tables, PAIR_PART_P1_P2, p(2), &data->partBytes1[1]);
  PairInto(tables, PAIR_PART_P3, p(3), &data->partBytes1[2]);
  // Index 3 is passed over on purpose of the layout: no legacy key feeds partBytes1[3], which
  // keeps its value.
  PairInto(tables, PAIR_PART_P4, p(4), &data->partBytes1[4]);
  PairInto(tables, PAIR_PART_P5_P6, p(5), &data->partBytes2[0]);
  PairInto(tables, PAIR_PART_P5_P6, p(6), &data->partBytes2[1]);
  PairInto(tables, PAIR_PART_P7, p(7), &data->partBytes2[2]);
  // These two bytes have the same meaning for the code on both sides and are copied without a
  // table.
  data->partBytes2[3] = legacy.Byte(LEGACY_OFFICER_BYTES_Q);
  data->partBytes2[4] = legacy.Byte(LEGACY_OFFICER_BYTES_Q + 1);
}

void ConvertBodyShape(EditOfficerData* data, const LegacyReader& legacy,
                      const ConversionTables& tables) {
  // Reads the current flags, not the legacy ones, so ConvertFlags must have run already. It is
  // therefore true exactly when the legacy bit is clear.
  const bool variant = (data->flags & kFlagBodyVariant) != 0;
  for (int32_t i = 0; i < kEditColourStyleBytes; ++i) {
    const uint8_t value = legacy.Byte(LEGACY_OFFICER_BODY_VALUES + i);
    const int32_t maximum = GetEditColourStyleMax(i);
    // Values 2 and 4 are not rescaled but looked up by exact value, in 6-byte entries that hold
    // the key and one result for each state of the variant flag.
    if (i == 2 || i == 4) {
      const uint32_t subFile = i == 2 ? VARIANT_COLOUR_STYLE_2 : VARIANT_COLOUR_STYLE_4;
      const uint8_t* entry = tables.Find(subFile, 6, value);
      if (entry == nullptr) continue;
      // The word at offset 4 serves the variant and the one at offset 2 the other case. Reading it
      // as signed lets the clamp turn a negative entry into 0 rather than the maximum.
      const int32_t current = static_cast<int16_t>(Le16(entry + (variant ? 4 : 2)));
      data->colourStyle[i] = static_cast<uint8_t>(std::clamp(current, 0, maximum));
    } else {
      Rescale(tables, RANGE_COLOUR_STYLE, static_cast<uint32_t>(i), value, maximum,
              &data->colourStyle[i]);
    }
  }
  // Only the 26 steps the legacy record has are written; the range sub-file has one entry for
  // each, in the same order.
  for (int32_t i = 0; i < kLegacyPartSizes; ++i) {
    Rescale(tables, RANGE_BODY_STEPS, static_cast<uint32_t>(i),
            legacy.Byte(LEGACY_OFFICER_PART_SIZES + i), GetEditBodyStepMax(i),
            &data->bodySteps[i]);
  }
}

void ConvertWeaponAndLooks(EditOfficerRecord* target, const LegacyReader& legacy) {
  EditAppearanceBlock& appearance = target->appearance;
  const int32_t type = GetLegacyWeaponType(legacy.SignedWord(LEGACY_OFFICER_WEAPON_KIND));
  appearance.weaponType = static_cast<int16_t>(type);
  StoreBounded(&appearance.weapon, WeaponOfType(type), kWeaponIdCount);

  const int32_t value18 = GetLegacyValue18(legacy.SignedWord(LEGACY_OFFICER_VALUE_KEY));
  // -1 marks a key outside the table and keeps the old value, while 0 is a real translation and is
  // stored.
  if (value18 >= 0) appearance.value18 = static_cast<int16_t>(value18);

  StoreBounded(&appearance.lookWords[0],
               GetLegacyLookValue(legacy.SignedWord(LEGACY_OFFICER_LOOK_KEY_1)), kLookWordCount);
  const int32_t look = GetLegacyLookValue(legacy.SignedWord(LEGACY_OFFICER_LOOK_KEY_2));
  // The second look key may yield a value for either word 2 or word 3; its range decides which,
  // and the weapon type supplies the other. Key 73 gives 102, which goes to lookWords[1]; key 70
  // gives 83, which goes to lookWords[2].
  if (look >= kLookWord2First && look <= kLookWord2Last) {
    StoreBounded(&appearance.lookWords[1], look, kLookWordCount);
    StoreBounded(&appearance.lookWords[2], LookWord3Default(type), kLookWordCount);
  } else {
    StoreBounded(&appearance.lookWords[1], LookWord2Default(type), kLookWordCount);
    StoreBounded(&appearance.lookWords[2], look, kLookWordCount);
  }

  // Look word 4: the first position of the weapon-type run that names this
  // type, else the run's start.
  int32_t look4 = kLookWord4First;
  const RanbuParamBlock* runs = GetRanbuParamBlock();
  for (int32_t j = kLookWord4First; j <= kLookWord4Last; ++j) {
    // A byte outside 0..124 names no type; `type` is always one.
    if (GetRanbuParamByte(runs, j) == type) {
      look4 = j;
      break;
    }
  }
  // Needs no bounds test: look4 is either the run's start or a position within 291..387, all below
  // kLookWordCount.
  appearance.lookWords[3] = static_cast<int16_t>(look4);
}

}  // namespace

// -------------------------------------------------------------- fixed tables

int32_t GetLegacyWeaponType(int32_t weaponKind) {
  // A bad kind gives a real type rather than -1, because ConvertWeaponAndLooks derives the weapon
  // and the look words from the result without testing it.
  if (weaponKind < 0 || weaponKind >= kWeaponKindCount) return kWeaponKindDefaultType;
  return kWeaponTypeOfKind[static_cast<size_t>(weaponKind)];
}

int32_t GetLegacyLookValue(int32_t lookKey) {
  // 0 is also what key 0 gives, so a caller cannot tell a bad key from that one.
  if (lookKey < 0 || lookKey >= kLookKeyCount) return 0;
  return kLookValueOfKey[static_cast<size_t>(lookKey)];
}

int32_t GetLegacyValue18(int32_t valueKey) {
  // Returns -1 rather than 0 because 0 is a result of the table, for keys 83..98 among others.
  if (valueKey < 0 || valueKey >= kValueKeyCount) return -1;
  return kValue18OfKey[static_cast<size_t>(valueKey)];
}

int32_t GetLegacyClass(int32_t classIndex) {
  if (classIndex < 0 || classIndex >= static_cast<int32_t>(kClassOfIndex.size())) return -1;
  return kClassOfIndex[static_cast<size_t>(classIndex)];
}

// ---------------------------------------------------------------- one officer

void ConvertLegacyEditOfficer(EditOfficerRecord* target, const LegacyEditOfficer* legacy,
                              const LinkDataContainer* tables, bool fillReferenceWord) {
  if (target == nullptr || legacy == nullptr) return;
  const LegacyReader from{legacy->bytes};
  const ConversionTables lookup(tables);
  // Taken from the legacy flags, since this bit is inverted in the target. It selects the tables
  // for the appearance words.
  const bool bodyType = (from.Word(LEGACY_OFFICER_FLAGS) & kFlagBodyVariant) != 0;
  EditOfficerData* data = &target->data;

  ConvertFlags(target, from);
  const int16_t reference = from.SignedWord(LEGACY_OFFICER_REFERENCE);
  // The word is read as signed, so 0xFFFF is -1 and is passed over; the target then keeps its
  // reference, as it does when the caller did not ask for it to be filled.
  if (fillReferenceWord && reference >= 0 && reference <= kReferenceKeyMax) {
    PairInto(lookup, PAIR_REFERENCE, static_cast<uint16_t>(reference), &data->reference);
  }
  ConvertName(data, from);
  ConvertAppearance(data, from, lookup, bodyType);
  ConvertParts(data, from, lookup);
  data->selector = from.Byte(LEGACY_OFFICER_SELECTOR);
  ConvertBodyShape(data, from, lookup);
  ConvertWeaponAndLooks(target, from);

  // The legacy byte is signed: 200 means -56, is held to -10 and is stored as byte 246. Without
  // the cast it would be clamped to +10.
  const int32_t offset = static_cast<int8_t>(from.Byte(LEGACY_OFFICER_OFFSET_VALUE));
  data->option103 = static_cast<uint8_t>(std::clamp(offset, -kOptionLimit, kOptionLimit));

  const int16_t modelWord = from.SignedWord(LEGACY_OFFICER_MODEL_KEY);
  // A key outside 0..127 is not skipped but looked up as 65535, so the table itself may name the
  // model for that case; without such an entry the model stays.
  const int16_t modelKey = modelWord >= 0 && modelWord <= kModelKeyMax ? modelWord : int16_t{-1};
  uint16_t model = 0;
  if (lookup.Pair(PAIR_MODEL, static_cast<uint16_t>(modelKey), &model)) {
    // The cast to signed turns 65535 into -1, which StoreBounded accepts as none.
    StoreBounded(&target->appearance.model, static_cast<int16_t>(model), kModelCount);
  }

  const int32_t officerClass = GetLegacyClass(from.Byte(LEGACY_OFFICER_CLASS_INDEX));
  // An index past the sixth class gives -1 and leaves the target's class unchanged.
  if (officerClass >= 0) data->officerClass = static_cast<uint8_t>(officerClass);
}

// ------------------------------------------------------------ the whole record

bool ConvertLegacyEditOfficers(EditDataBlock* block, const LinkDataContainer* tables,
                               int32_t mode, const LegacyWorkRecord* record,
                               bool fillReferenceWord) {
  // The container is not tested: without it the fixed tables and the plain copies still apply, and
  // the result is still true.
  if (block == nullptr || record == nullptr) return false;
  if (mode == kLegacyConvertEditData) {
    // This mode does not look at the legacy in-use flag, and it overwrites the spare officer
    // whether or not that is in use.
    ConvertLegacyEditOfficer(&block->spareOfficer, &record->editOfficer, tables,
                             fillReferenceWord);
    return true;
  }
  if (mode != kLegacyConvertSystemData) return false;
  int32_t next = 0;  // no slot before this one is free
  for (const LegacyEditOfficer& legacy : record->officers) {
    // Unused legacy entries take no slot, so the converted officers close up: their positions in
    // the legacy record are not kept.
    if ((Le16(legacy.bytes + LEGACY_OFFICER_FLAGS) & kFlagInUse) == 0) continue;
    while (next < kEditOfficerCount && IsEditOfficerInUse(&block->officers[next].data)) ++next;
    // Running out of slots is not a failure: the result stays true, and the caller is not told
    // that officers were left out.
    if (next == kEditOfficerCount) break;  // every slot taken: the rest are skipped
    // `next` is not advanced here: the conversion sets the in-use flag, so the search passes this
    // slot for the next officer. With slots 0 and 2 taken, the first two officers go to 1 and 3.
    ConvertLegacyEditOfficer(&block->officers[next], &legacy, tables, fillReferenceWord);
  }
  return true;
}

bool ConvertLegacyEditOfficers(int32_t mode, const LegacyWorkRecord* record,
                               bool fillReferenceWord) {
  const GameStateRoot* root = GetGameStateRoot();
  // A missing root only takes away the container tables; a missing edit data block makes the call
  // return false.
  return ConvertLegacyEditOfficers(GetEditDataBlock(), root != nullptr ? &root->container : nullptr,
                                   mode, record, fillReferenceWord);
}
