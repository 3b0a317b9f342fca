#pragma once
// PlayerBlock: the 8,496-byte block of a player's own lists, names and
// officers. The realm player record opens with one, and every progress
// copy keeps four; both store it with SerializePlayerBlock.
//
// Sections: the block, its initial state, the serialiser.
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

// ----------------------------------------------------------- the serialiser
// Every field in layout order: 16-bit fields through the 16-bit primitive,
// bytes and texts byte by byte (texts are never reversed), 8,496 bytes in
// all. When the archive runs out the block is left as it was and the
// result is false.
bool SerializePlayerBlock(CArchive* archive, PlayerBlock* block);
