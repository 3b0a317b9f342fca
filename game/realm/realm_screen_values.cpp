/*
 * Turns realm data, read through the accessors, into land masks, the next household member and
 * officer texts. Those results go into storage the caller owns or are returned, so nothing of them
 * is kept here. The only state held is the selection record, shared by the bit functions, the
 * reset and whoever takes its pointer.
 */
#include "game/realm/realm_screen_values.h"

#include <cstdio>
#include <cstring>

#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"

namespace {

uint32_t HeldByInfluenceOf(int32_t officer) { return GetLandsOfInfluence(GetOfficerInfluence(officer)); }
uint32_t OwnLand(int32_t officer) { return RealmLandBit(GetOfficerLand(officer)); }

RealmUiSelection g_selection;

bool IsSelectionIndex(int32_t n) { return n >= 0 && n < kRealmSelectionBits; }

// The text goes through "%s" so that a percent sign in a name is printed and not read as a format.
void Write(char* destination, size_t size, const char* text) {
  std::snprintf(destination, size, "%s", text != nullptr ? text : "");
}

// The range test comes first, so no record is looked up for an officer such as -1.
bool HasPerson(int32_t officer) { return IsOfficer(officer) && OfficerHasPerson(GetRealmOfficer(officer)); }

}  // namespace

// ----------------------------------------------------------- land highlights

void BuildLandHighlightMasks(int32_t kind, const LandHighlightPair& pair, uint32_t masks[2]) {
  if (masks == nullptr) return;
  // Cleared before the switch, since kind 6 sets only the first mask and an unknown kind sets
  // neither.
  masks[0] = 0;
  masks[1] = 0;
  switch (kind) {
    case LAND_HIGHLIGHT_FIRST_LAND:
      masks[0] = OwnLand(pair.first);
      masks[1] = OwnLand(pair.first);
      break;
    case LAND_HIGHLIGHT_SECOND_HOLDINGS:
      masks[0] = GetLandsHeldBy(pair.second);
      masks[1] = OwnLand(pair.second);
      break;
    case LAND_HIGHLIGHT_BOTH_HOLDINGS:
      masks[0] = OwnLand(pair.first) | GetLandsHeldBy(pair.first) | GetLandsHeldBy(pair.second);
      masks[1] = OwnLand(pair.second);
      break;
    case LAND_HIGHLIGHT_FIRST_INFLUENCE:
      masks[0] = HeldByInfluenceOf(pair.first);
      masks[1] = OwnLand(pair.first);
      break;
    case LAND_HIGHLIGHT_SECOND_INFLUENCE:
      masks[0] = HeldByInfluenceOf(pair.second);
      masks[1] = OwnLand(pair.second);
      break;
    case LAND_HIGHLIGHT_BOTH_INFLUENCES:
      masks[0] = HeldByInfluenceOf(pair.first);
      masks[1] = HeldByInfluenceOf(pair.second) | OwnLand(pair.second);
      break;
    case LAND_HIGHLIGHT_GIVEN_LAND:
      masks[0] = RealmLandBit(pair.land);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- the household

int32_t NextHouseholdMember(int32_t* stage, bool withCircle) {
  if (stage == nullptr) return -1;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetPlayerOfficerValue();
  struct Member {
    int32_t stage;
    int32_t officer;
  };
  // Six is the most either walk adds: four circle entries, or one for the player, then the two
  // posts. Another member needs a larger array.
  Member members[6];
  int32_t count = 0;
  if (withCircle) {
    members[count++] = {kHouseholdSecondOfficerStage, GetSecondOfficer(GetRealmPlayerRecord())};
    members[count++] = {kHouseholdPartnerStage, GetPartnerSlot(0)};
    members[count++] = {kHouseholdPartnerStage + 1, GetPartnerSlot(1)};
    members[count++] = {kHouseholdOfficer1700Stage, kRealmOfficer1700};
  } else {
    members[count++] = {kHouseholdPlayerStage, player};
  }
  const int32_t post2 = IsRealmInfluence(influence) ? GetInfluenceOfficer2(influence) : -1;
  const int32_t post3 = IsRealmInfluence(influence) ? GetInfluenceOfficer4(influence) : -1;
  // The circle walk names the post holders as they are; the plain walk has
  // already named the player.
  members[count++] = {kHouseholdPost2Stage, withCircle || post2 != player ? post2 : -1};
  members[count++] = {kHouseholdPost3Stage, withCircle || post3 != player ? post3 : -1};
  // Entries stand in rising stage order, so the first match is the nearest one. With the circle
  // and *stage at 3, a second partner out of play is skipped and officer 1700, if in play, comes
  // back with *stage at 5. Stage 5 is the player in the plain walk, so keep withCircle the same
  // through one walk. An officer with two roles can come back twice.
  for (int32_t i = 0; i < count; ++i) {
    if (members[i].stage <= *stage || !IsOfficerInPlay(members[i].officer)) continue;
    *stage = members[i].stage;
    return members[i].officer;
  }
  return -1;
}

// ---------------------------------------------------- the selection record

RealmUiSelection* GetRealmUiSelection() { return &g_selection; }

void SetSelectionBit(int32_t n) {
  // Bit 13 lies in byte 1 (13 / 8) at position 5 (13 % 8), which is mask 0x20. The range test
  // keeps the write inside the array.
  if (IsSelectionIndex(n)) g_selection.set[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
}

bool IsSelectionBitSet(int32_t n) { return IsSelectionIndex(n) && (g_selection.set[n / 8] >> (n % 8) & 1u) != 0; }

void ResetRealmUiSelection() {
  g_selection.state = kRealmSelectionIdle;
  g_selection.remembered = -1;
  std::memset(g_selection.set, 0, sizeof(g_selection.set));
}

// --------------------------------------------------------------------- texts

void FormatOfficerAllegiance(int32_t officer, char* destination, size_t size) {
  if (destination == nullptr || size == 0) return;
  const int32_t influence = HasPerson(officer) ? GetOfficerInfluence(officer) : -1;
  const InfluenceRecord* record = GetRealmInfluence(influence);
  // An officer without a person arrives here with influence -1 and shares this branch with one
  // whose influence has no record.
  if (record == nullptr) {
    Write(destination, size, GetSystemText(kNoAllegianceTextRow));
    return;
  }
  if (record->nameId >= 0 && record->nameId < kInfluenceNameIdLimit) {
    Write(destination, size, GetInfluenceName(record->nameId));
    return;
  }
  const int32_t ruler = GetInfluenceRuler(influence);
  Write(destination, size,
        HasPerson(ruler) ? GetOfficerName(GetRealmOfficer(ruler)) : GetSystemText(kNoAllegianceTextRow));
}

const char* GetOfficerNameText(int32_t officer) {
  if (!IsOfficer(officer)) return "";
  // The pointer is handed on without a copy, and a missing name becomes the empty text, so callers
  // need no null test.
  const char* name = GetOfficerName(GetRealmOfficer(officer));
  return name != nullptr ? name : "";
}
