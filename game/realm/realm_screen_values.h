#pragma once
// Small values the realm screens ask the realm for: the highlights of a
// command's land map, the walk over the player's household, the realm
// screens' selection record, and the texts the screens show of officers.
//
// Sections: land highlights, the household, the selection record, texts.
//
// Threads: the thread that steps the realm screens.

#include <cstddef>
#include <cstdint>

// ----------------------------------------------------------- land highlights
// What a command's map highlights, by kind.
enum LAND_HIGHLIGHT_KIND : int32_t {
  LAND_HIGHLIGHT_FIRST_LAND = 0,        // the first officer's land
  LAND_HIGHLIGHT_SECOND_HOLDINGS = 1,   // the lands the second officer holds
  LAND_HIGHLIGHT_BOTH_HOLDINGS = 2,     // the first's land and holdings, the second's holdings
  LAND_HIGHLIGHT_FIRST_INFLUENCE = 3,   // the lands of the first officer's influence
  LAND_HIGHLIGHT_SECOND_INFLUENCE = 4,  // the lands of the second officer's influence
  LAND_HIGHLIGHT_BOTH_INFLUENCES = 5,   // first mask the first's, second mask the second's
  LAND_HIGHLIGHT_GIVEN_LAND = 6,        // one given land
};
// The command's two officers (-1 none) and, for kind 6, the land.
struct LandHighlightPair {
  int32_t first = -1;
  int32_t second = -1;
  int32_t land = -1;
};
// Clears both 24-bit masks (bit l for land l), then fills the first with
// the lands of `kind`; the second takes the own land of the officer the
// kind names last (kind 5 also the lands of the second officer's
// influence). Officers without a land, influences outside 0..39, lands
// outside 0..23 and an unknown kind add nothing. Nothing when `masks` is
// null.
void BuildLandHighlightMasks(int32_t kind, const LandHighlightPair& pair, uint32_t masks[2]);

// ------------------------------------------------------------- the household
// The stages of the household walk.
inline constexpr int32_t kHouseholdSecondOfficerStage = 2;
inline constexpr int32_t kHouseholdPartnerStage = 3;  // and 4 for the second partner
inline constexpr int32_t kHouseholdOfficer1700Stage = 5;
inline constexpr int32_t kHouseholdPlayerStage = 5;
inline constexpr int32_t kHouseholdPost2Stage = 6;
inline constexpr int32_t kHouseholdPost3Stage = 7;
// The next member of the player's household after `*stage`: the first
// member whose stage is above it, `*stage` then set to that member's
// stage. With the circle: the second officer (2), the partners (3, 4),
// officer 1700 (5), the holders of the player influence's posts 2 and 3
// (6, 7). Without: the player's officer (5), then the two post holders (6,
// 7) that are not the player. Only officers in play count. -1, `*stage`
// left, when no member is left or `stage` is null.
int32_t NextHouseholdMember(int32_t* stage, bool withCircle);

// ---------------------------------------------------- the selection record
inline constexpr int32_t kRealmSelectionBits = 40;
inline constexpr int32_t kRealmSelectionIdle = 2;
struct RealmUiSelection {
  int32_t state = kRealmSelectionIdle;
  int32_t remembered = -1;
  uint8_t set[kRealmSelectionBits] = {};
};
// The one record of the realm screens.
RealmUiSelection* GetRealmUiSelection();
// Bit n (0..39) of the selection set; another n changes nothing and reads
// clear.
void SetSelectionBit(int32_t n);
bool IsSelectionBitSet(int32_t n);
// State 2, nothing remembered, the set cleared.
void ResetRealmUiSelection();

// --------------------------------------------------------------------- texts
// System text row 23: what an officer without an influence serves.
inline constexpr int32_t kNoAllegianceTextRow = 23;
// Writes (truncated to `size`, always terminated) whom the officer serves:
// row 23 for an officer outside 0..2102, without a person or without an
// influence; for an influence whose name index is not 0..57 its ruler's
// name (row 23 when the ruler has no person); else the influence's name.
// Nothing for a null destination or a size of 0.
void FormatOfficerAllegiance(int32_t officer, char* destination, size_t size);
// The officer's display name; the empty text outside 0..2102.
const char* GetOfficerNameText(int32_t officer);
