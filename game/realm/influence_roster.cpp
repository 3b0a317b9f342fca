/*
 * Enters one officer into a roster in two independent steps: a role slot chosen by his position,
 * then a member row with his counters and score. The row's score may use the shared random
 * generator, so the order in which officers are added affects the scores they get.
 */
#include "game/realm/influence_roster.h"

#include "engine/core/shared_random.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"

namespace {

constexpr int32_t kRosterPositionRulerA = 0;
constexpr int32_t kRosterPositionRuler = 1;
constexpr int32_t kRosterPosition2 = 2;
constexpr int32_t kRosterPosition3 = 3;
constexpr int32_t kRosterPosition4 = 4;
constexpr int32_t kRosterPosition5 = 5;
constexpr uint32_t kRosterScoreSpread = 50;
constexpr int32_t kRosterScoreSpreadBelow = 25;

void RecordRosterRole(int32_t officer, InfluenceRoster* roster, int32_t position) {
  switch (position) {
    case kRosterPositionRulerA:
    // Positions 0 and 1 share one slot, so the later call replaces the earlier ruler.
    case kRosterPositionRuler: roster->ruler = officer; return;
    case kRosterPosition2: roster->position2 = officer; return;
    case kRosterPosition3: roster->position3 = officer; return;
    case kRosterPosition4:
      // An influence has five prefect slots; realm data with a sixth keeps
      // him a member without a role rather than write past the slots.
      if (roster->position4Count >= 0 && roster->position4Count < kInfluenceRosterPosition4Slots) {
        roster->position4[roster->position4Count++] = officer;
      }
      return;
    default: return;
  }
}

}  // namespace

int32_t AddInfluenceRosterEntry(int32_t officer, InfluenceRoster* roster, int32_t position) {
  if (roster == nullptr) return 0;
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return 0;
  // Comes before the member limit, so a key officer still gets his role slot when the member list
  // is full.
  RecordRosterRole(officer, roster, position);
  if (roster->memberCount < 0 || roster->memberCount >= kInfluenceRosterMembers) return 0;
  // The row's wordA, wordB, bytesA and byteB are not written here and keep what they held.
  InfluenceRosterMember& member = roster->members[roster->memberCount];
  member.officer = officer;
  member.total = record->live.total;
  member.counterA = record->live.counterA;
  member.counterB = record->live.counterB;
  int32_t score = kInfluenceRosterKeyScore;
  if (position < kRosterPositionRulerA || position > kRosterPosition4) {
    score = GetWayoflifeCompatibility(officer, record->live.link);
    // A compatibility of 70 ends between 45 and 94. The sum is not clamped, so it can fall below 0
    // or pass the key officers' score.
    score += static_cast<int32_t>(RandomInt(kRosterScoreSpread)) - kRosterScoreSpreadBelow;
  }
  member.score = score;
  member.position5 = position == kRosterPosition5 ? 1 : 0;
  ++roster->memberCount;
  return score;
}
