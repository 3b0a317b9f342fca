#pragma once
// PlayerBlock: the 8,496-byte block of a player's own lists, names and
// officers. The realm player record opens with one, and every progress
// copy keeps four; both store it with SerializePlayerBlock.
//
// Sections: the block, its initial state, field accessors, texts, the
// serialiser.
//
// The lists and words belong to the screens and rules that use them; this
// file fixes their place, width and default. Texts are 13-byte fields of
// at most 12 bytes and a terminator.

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr int32_t kPlayerBlockListEntries = 200;
inline constexpr int32_t kPlayerBlockTextBytes = 13;
inline constexpr uint32_t kPlayerBlockBytes = 8496;

// ---------------------------------------------------------------- the block
struct PlayerBlock {
  uint16_t listAFirst[kPlayerBlockListEntries];                       // 0..999
  uint8_t listASecond[kPlayerBlockListEntries];                       // 0..23, 255
  uint16_t listAThird[kPlayerBlockListEntries];                       // 0..999
  char listANames[kPlayerBlockListEntries][kPlayerBlockTextBytes];
  int16_t listAOfficers[kPlayerBlockListEntries];                     // officer or -1
  int8_t listASixth[kPlayerBlockListEntries];                         // 0..9 or -1
  uint16_t pairValues[2];
  char pairNames[2][kPlayerBlockTextBytes];
  uint8_t pairBytes[2];
  int16_t pairOfficers[2];
  uint16_t valueA;
  int16_t officerA;
  char nameA[kPlayerBlockTextBytes];
  uint8_t spareA[3];
  uint16_t valueB;
  char nameB[kPlayerBlockTextBytes];
  uint8_t spareB[3];
  uint16_t values256[256];
  uint16_t quadValues[4];
  char quadNames[4][kPlayerBlockTextBytes];
  int16_t quadOfficers[4];
  uint16_t listBFirst[kPlayerBlockListEntries];
  char listBNames[kPlayerBlockListEntries][kPlayerBlockTextBytes];
  int16_t listBOfficers[kPlayerBlockListEntries];
  uint8_t listBFourth[kPlayerBlockListEntries];  // 0..23, 255
  uint16_t valueC;
  int16_t officerC;
  char nameC[kPlayerBlockTextBytes];
  uint8_t spareC[3];
  int16_t officerD;
  char nameD[kPlayerBlockTextBytes];
  uint8_t spareD[3];
  uint16_t valueD;
  int16_t valueE;  // 0..99 or -1
};
static_assert(sizeof(PlayerBlock) == kPlayerBlockBytes);
static_assert(offsetof(PlayerBlock, listASecond) == 400);
static_assert(offsetof(PlayerBlock, listANames) == 1000);
static_assert(offsetof(PlayerBlock, listAOfficers) == 3600);
static_assert(offsetof(PlayerBlock, pairValues) == 4200);
static_assert(offsetof(PlayerBlock, pairOfficers) == 4232);
static_assert(offsetof(PlayerBlock, nameA) == 4240);
static_assert(offsetof(PlayerBlock, values256) == 4274);
static_assert(offsetof(PlayerBlock, quadOfficers) == 4846);
static_assert(offsetof(PlayerBlock, listBFirst) == 4854);
static_assert(offsetof(PlayerBlock, listBOfficers) == 7854);
static_assert(offsetof(PlayerBlock, listBFourth) == 8254);
static_assert(offsetof(PlayerBlock, officerD) == 8474);
static_assert(offsetof(PlayerBlock, valueE) == 8494);

// ------------------------------------------------------ its initial state
// Zero, then every officer field -1, the 0..23 and 0..9 byte lists 255 and
// the last word -1. Nothing for null.
void InitPlayerBlock(PlayerBlock* block);

// --------------------------------------------------------- field accessors
// A getter answers the field's fallback (0 for the 16-bit values, -1 for
// the bytes and officers) for a null block, an entry outside the field and
// a stored value outside its valid set. A setter ignores all of those and
// any value outside its accepted set. Officer fields take 0..2102 or -1.
enum PLAYER_BLOCK_FIELD_ID : uint8_t {
  PLAYER_BLOCK_LIST_A_FIRST,     // entries 0..199, 0..999
  PLAYER_BLOCK_LIST_A_SECOND,    // entries 0..199, 0..23 (255: none)
  PLAYER_BLOCK_LIST_A_THIRD,     // entries 0..199, 0..999
  PLAYER_BLOCK_LIST_A_OFFICER,   // entries 0..199, officer
  PLAYER_BLOCK_LIST_A_SIXTH,     // entries 0..199, 0..9 or -1
  PLAYER_BLOCK_PAIR_VALUE,       // entries 0..1, 0..999
  PLAYER_BLOCK_PAIR_OFFICER,     // entries 0..1, officer
  PLAYER_BLOCK_VALUE_A,          // 0..999
  PLAYER_BLOCK_OFFICER_A,        // officer
  PLAYER_BLOCK_VALUE_B,          // 0..999
  PLAYER_BLOCK_VALUES_256,       // entries 0..255, 0..999
  PLAYER_BLOCK_QUAD_VALUE,       // entries 0..3, 0..999
  PLAYER_BLOCK_QUAD_OFFICER,     // entries 0..3, officer
  PLAYER_BLOCK_LIST_B_FIRST,     // entries 0..199, 0..999
  PLAYER_BLOCK_LIST_B_OFFICER,   // entries 0..199, officer
  PLAYER_BLOCK_LIST_B_FOURTH,    // entries 0..199, 0..23 (255: none)
  PLAYER_BLOCK_VALUE_C,          // 0..999
  PLAYER_BLOCK_OFFICER_C,        // officer
  PLAYER_BLOCK_OFFICER_D,        // officer
  PLAYER_BLOCK_VALUE_D,          // 0..999
  PLAYER_BLOCK_VALUE_E,          // 0..99 (-1 until set)
  PLAYER_BLOCK_FIELD_COUNT,
};
int32_t GetPlayerBlockField(const PlayerBlock* block, PLAYER_BLOCK_FIELD_ID id,
                            int32_t entry = 0);
void SetPlayerBlockField(PlayerBlock* block, PLAYER_BLOCK_FIELD_ID id, int32_t value,
                         int32_t entry = 0);
// Whether officer field D holds an officer.
bool HasPlayerBlockOfficerD(const PlayerBlock* block);

// ------------------------------------------------------------------- texts
enum PLAYER_BLOCK_TEXT_ID : uint8_t {
  PLAYER_BLOCK_LIST_A_NAME,  // entries 0..199
  PLAYER_BLOCK_PAIR_NAME,    // entries 0..1
  PLAYER_BLOCK_NAME_A,
  PLAYER_BLOCK_NAME_B,
  PLAYER_BLOCK_QUAD_NAME,    // entries 0..3
  PLAYER_BLOCK_LIST_B_NAME,  // entries 0..199
  PLAYER_BLOCK_NAME_C,
  PLAYER_BLOCK_NAME_D,
  PLAYER_BLOCK_TEXT_COUNT,
};
// The text, or the empty text for a null block or an entry outside the
// field. A field filled without a terminator (a damaged save) reads empty
// rather than running into the next field.
const char* GetPlayerBlockText(const PlayerBlock* block, PLAYER_BLOCK_TEXT_ID id,
                               int32_t entry = 0);
// Clears the field, then stores the text when it is shorter than 13 bytes
// (a longer text leaves the field empty); a null block, a null text or a
// bad entry changes nothing.
void SetPlayerBlockText(PlayerBlock* block, PLAYER_BLOCK_TEXT_ID id, const char* text,
                        int32_t entry = 0);

// ----------------------------------------------------------- the serialiser
// Every field in layout order: 16-bit fields through the 16-bit primitive,
// bytes and texts byte by byte (texts are never reversed), 8,496 bytes in
// all. When the archive runs out the block is left as it was and the
// result is false.
bool SerializePlayerBlock(CArchive* archive, PlayerBlock* block);
