/*
 * Collects what a finished realm battle left behind into one process-wide record and applies its
 * effects to the officers. RunRealmBattleAftermath builds the record from the battle set-up, stops
 * when the type is outside 0..10, and otherwise hands the slots' troops to the funds step before
 * merit, fatigue and the captive fates. ApplyBattleOfficerStatuses and
 * ApplyAftermathToAbsentOfficers are entered separately and read the same record, so a build must
 * have come first. The status pass walks the officers in the side tables, and the absent pass
 * skips whoever stands in one.
 */
#include "game/realm/battles/realm_battle_context.h"

#include "game/data/state/achievement_hook.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/battle_outcome_record.h"
#include "game/realm/battles/captive_fates.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_utility_routines.h"

namespace {

constexpr int32_t kLastRealmBattleType = 10;
constexpr int32_t kTypeEventBattle = 11;
constexpr int32_t kTypeBandRiseA = 4;
constexpr int32_t kTypeBandRiseB = 5;
constexpr int32_t kFatigueParam = 184;
constexpr int32_t kFatigueMax = 255;
constexpr int32_t kLordFollowerLimit = 9;
constexpr int32_t kRiseAchievement = 24;

// The set-up bytes the aftermath reads: the winner side is the first of
// the two bytes before the type (the battle land the second); the
// realm-result flag is the byte the battle sets when it ends outside the
// retreat modes (byte B); the execution flag is the first of the three
// bytes after byte A; the no-break-away flag is byte C, the one after the
// realm-result flag (which the battle's settlement also writes, as its
// reward byte, after type-10 battles and retreats).
constexpr int32_t kWinnerSideByte = 0;
constexpr int32_t kExecutionFlagByte = 0;

// Each build overwrites this one record, so a pointer from GetRealmBattleContext stays valid while
// the contents change under it. Static storage starts it at zero; the -1 values that mean "none"
// exist only after the first build.
RealmBattleContext g_context;

bool InSide(int32_t side) { return side >= 0 && side < kRealmBattleSides; }
bool InEntry(int32_t entry) { return entry >= 0 && entry < kRealmBattleSideEntries; }

// An index that IsOfficer rejects becomes -1, which leaves callers a single "none" value to test.
int32_t CommanderOf(int32_t side) {
  const int32_t officer = GetSideCommander(side, GetBattleSetup());
  return IsOfficer(officer) ? officer : -1;
}

int32_t RulerOf(int32_t influence) {
  if (!IsRealmInfluence(influence)) return -1;
  const int32_t ruler = GetInfluenceRuler(influence);
  return IsOfficer(ruler) ? ruler : -1;
}

// The IsOfficer test comes first so that -1 can't match a player index that is itself "none".
bool IsPlayer(int32_t officer) { return IsOfficer(officer) && officer == GetPlayerOfficerIndex(); }

void RiseToRuler(int32_t officer) {
  SetOfficerPosition(officer, kOfficerPositionRuler);
  if (IsPlayer(officer)) ReportAchievementEvent(kRiseAchievement);
}

void FollowOfficer(int32_t officer, int32_t leader) {
  if (OfficerRecord* record = GetRealmPersonOfficer(officer)) SetOfficerLink(&record->live, leader);
}

// The officer goes over to his leader L, who leads a new influence of his
// own after the fall: L's influence and land, the player's pending
// choices cleared when it is he who moves.
void JoinBrokenAwayLeader(int32_t officer, int32_t leader) {
  const int32_t influence = GetOfficerInfluence(leader);
  // A leader without an influence (-1) passes that on as well; any other value outside the realm
  // influences leaves the officer where he was. The land is copied in either case.
  if (IsRealmInfluence(influence) || influence == -1) SetOfficerInfluence(officer, influence);
  SetOfficerLand(officer, GetOfficerLand(leader));
  if (IsPlayer(officer)) ClearSmallBlock(GetRealmPlayerRecord());
}

// The officer falls back to the beaten ruler R: a lord hands his followers
// on first and holds the post of a fallen holder; he lives in R's land
// and follows R. R himself stays: he would follow himself.
void FallBackToRuler(int32_t officer, int32_t ruler) {
  if (officer == ruler) return;
  if (GetOfficerPosition(officer) == kOfficerPositionLord) {
    ReassignOfficerFollowers(officer);
    SetOfficerPosition(officer, kOfficerPositionFallenHolder);
  }
  SetOfficerLand(officer, GetOfficerLand(ruler));
  FollowOfficer(officer, ruler);
}

// Posts 7, 8 and 9. Both aftermath passes use this to leave such officers out of the fall-back to
// a beaten ruler.
bool IsFreeOfPost(int32_t position) {
  return position == kOfficerPositionBandLeader || position == kOfficerPositionBandMember || position == kOfficerPositionFree;
}

bool IsInEitherTable(int32_t officer) { return FindSideEntry(0, officer, nullptr) || FindSideEntry(1, officer, nullptr); }

// Side 0 is the player's: its captives go to the commander across the
// field from it, and so do side 1's.
int32_t RecruitingCommander(int32_t side) {
  // For a type 1 battle the attacker is side 1: a captive from side 0 gives 0 != 1, so he goes to
  // the attacking commander, and one from side 1 goes to the defending commander.
  const bool capturedByAttacker = side != g_context.attackerSide;
  return capturedByAttacker ? g_context.attackerCommander : g_context.defenderCommander;
}

// Works out what the land's fate means for one officer who came through free or released. Winners
// change post only after the band types 4 and 5. Losers leave with a fallen capital, or else fall
// back from the battle land to their ruler.
void ApplyFreeOfficer(int32_t side, int32_t officer) {
  const RealmBattleContext& c = g_context;
  // The attacker wins when the land was taken, otherwise the defender: with attackerSide 1 and
  // landTaken 0, side 0 is the winning side.
  const bool winning = c.landTaken != 0 ? side == c.attackerSide : side == c.defenderSide;
  if (winning) {
    if (c.battleType != kTypeBandRiseA && c.battleType != kTypeBandRiseB) return;
    // Read once, so that both tests below judge the post he held before either change.
    const int32_t position = GetOfficerPosition(officer);
    if (position == kOfficerPositionBandLeader) RiseToRuler(officer);
    if (position == kOfficerPositionBandMember) SetOfficerPosition(officer, kOfficerPositionOrdinary);
    return;
  }
  if (c.capitalFall != 0) {
    // A fallen capital touches him only while the defending commander is the ruler of his
    // influence. Otherwise he stays as he is, and the land test further down is not reached
    // either.
    if (!IsOfficer(c.defenderCommander) || c.defenderCommander != GetOfficerRulerOfInfluence(officer)) return;
    const int32_t leader = GetOfficerLinkedOfficer(officer);
    // A lord who broke away is recognised by the ruler's post alone, so LordsBreakAwayAfterBattle
    // must have given it to him before the statuses are applied.
    if (IsOfficer(leader) && FindSideEntry(side, leader, nullptr) && GetOfficerPosition(leader) == kOfficerPositionRuler) {
      JoinBrokenAwayLeader(officer, leader);
    } else {
      ReleaseOfficerFromInfluence(officer);
    }
    return;
  }
  if (GetOfficerLand(officer) != c.battleLand || IsFreeOfPost(GetOfficerPosition(officer))) return;
  // The beaten side's ruler: the defender's after a taken land, the attacker's after a failed
  // attack.
  const int32_t ruler = c.landTaken != 0 ? c.defenderRuler : c.attackerRuler;
  if (IsOfficer(ruler)) FallBackToRuler(officer, ruler);
}

}  // namespace

RealmBattleContext* GetRealmBattleContext() { return &g_context; }

// ------------------------------------------------------------- building it

int32_t GetSetupWinnerSide() { return GetSetupParamByte(GetBattleSetup(), kWinnerSideByte); }
bool IsSetupRealmResult() { return GetSetupParamByteB(GetBattleSetup()) != 0; }
bool IsSetupNoBreakAway() { return GetSetupParamByteC(GetBattleSetup()) != 0; }
bool IsSetupExecutionFlag() { return GetSetupParamThreeByte(GetBattleSetup(), kExecutionFlagByte) != 0; }

// Asking also writes: the type goes into the shared record, or -1 without a set-up, which then
// fails the range test.
bool IsRealmBattleType() {
  const BattleSetup* setup = GetBattleSetup();
  g_context.battleType = setup != nullptr ? GetBattleType(setup) : -1;
  return g_context.battleType >= 0 && g_context.battleType <= kLastRealmBattleType;
}

bool IsPlayerAttackType(int32_t type) {
  // Type 11 is odd and above the realm range, so it needs its own clause. A type of -1 fails both
  // clauses, which makes side 1 the attacker.
  return (type >= 0 && type <= kLastRealmBattleType && type % 2 == 0) || type == kTypeEventBattle;
}

int32_t GetAttackerSideIndex() { return IsPlayerAttackType(GetBattleType(GetBattleSetup())) ? 0 : 1; }
int32_t GetDefenderSideIndex() { return 1 - GetAttackerSideIndex(); }
int32_t GetAttackerCommander() { return CommanderOf(GetAttackerSideIndex()); }
int32_t GetDefenderCommander() { return CommanderOf(GetDefenderSideIndex()); }

bool DidAttackerWin() {
  // Without a set-up the winner byte reads 0 and could match attacker side 0, so a missing set-up
  // is ruled out before the comparison.
  if (GetBattleSetup() == nullptr) return false;
  return GetSetupWinnerSide() == GetAttackerSideIndex();
}

// Follows the chain from defending commander to his influence, to its ruler, to the land that
// ruler lives in; that residence is what counts as the capital.
int32_t GetDefenderCapitalLand() {
  const int32_t ruler = RulerOf(GetOfficerInfluence(GetDefenderCommander()));
  const int32_t land = GetOfficerLand(ruler);
  return IsRealmLand(land) ? land : -1;
}

bool IsLoserVagavond() {
  const int32_t loser = DidAttackerWin() ? GetDefenderCommander() : GetAttackerCommander();
  return IsRulerPosition7(GetOfficerInfluence(loser));
}

bool IsBattleLandDefenderCapital() {
  const int32_t capital = GetDefenderCapitalLand();
  // The first test keeps a missing capital (-1) from matching a battle land that is also -1.
  return capital >= 0 && GetBattleSetupLand() == capital;
}

// Reads the officers' present influences and lands, not the record, so the answer can change once
// officers are moved. The build stores it as capitalFall, and the later rules go by that stored
// value.
bool IsCapitalFallResult() {
  return DidAttackerWin() && IsSetupRealmResult() && IsBattleLandDefenderCapital() && !IsLoserVagavond() &&
         GetBattleType(GetBattleSetup()) != kTypeEventBattle;
}

void BuildRealmBattleContext() {
  RealmBattleContext& c = g_context;
  // All of these are reset before the type is tested, so a battle outside the realm types leaves
  // "none" values instead of those of the battle before. battleType is missing from the list
  // because IsRealmBattleType writes it on each call.
  c.attackerSide = 0;
  c.defenderSide = 1;
  c.attackerCommander = c.defenderCommander = -1;
  c.attackerInfluence = c.defenderInfluence = -1;
  c.attackerRuler = c.defenderRuler = -1;
  c.defenderCapitalLand = -1;
  c.battleLand = -1;
  c.playerAttacked = c.landTaken = c.capitalFall = 0;
  const int32_t playerInfluence = GetPlayerOfficerValue();
  c.playerInfluence = IsRealmInfluence(playerInfluence) ? playerInfluence : -1;
  c.realmBattle = IsRealmBattleType() ? 1 : 0;
  if (c.realmBattle != 0) {
    c.playerAttacked = IsPlayerAttackType(c.battleType) ? 1 : 0;
    c.landTaken = DidAttackerWin() ? 1 : 0;
    c.attackerSide = GetAttackerSideIndex();
    c.defenderSide = GetDefenderSideIndex();
    c.attackerCommander = GetAttackerCommander();
    c.defenderCommander = GetDefenderCommander();
    c.attackerInfluence = GetOfficerInfluence(c.attackerCommander);
    c.defenderInfluence = GetOfficerInfluence(c.defenderCommander);
    c.attackerRuler = RulerOf(c.attackerInfluence);
    c.defenderRuler = RulerOf(c.defenderInfluence);
    c.defenderCapitalLand = GetDefenderCapitalLand();
    const int32_t land = GetBattleSetupLand();
    c.battleLand = IsRealmLand(land) ? land : -1;
    c.capitalFall = IsCapitalFallResult() ? 1 : 0;
  }
  // A rebuild also discards statuses and announced marks, so it must not happen between filling
  // the tables and applying them.
  ClearBattleOfficerTables();
}

// ------------------------------------------------------------ the side tables

void ClearBattleOfficerTables() {
  for (RealmBattleSideTable& table : g_context.sides) {
    for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
      table.officers[entry] = -1;
      table.statuses[entry] = kBattleStatusNone;
      table.announced[entry] = 0;
    }
  }
}

int32_t GetSideEntryOfficer(int32_t side, int32_t entry) {
  return InSide(side) && InEntry(entry) ? g_context.sides[side].officers[entry] : -1;
}
int32_t GetSideEntryStatus(int32_t side, int32_t entry) {
  return InSide(side) && InEntry(entry) ? g_context.sides[side].statuses[entry] : kBattleStatusNone;
}
bool IsSideEntryAnnounced(int32_t side, int32_t entry) {
  return !(InSide(side) && InEntry(entry)) || g_context.sides[side].announced[entry] != 0;
}
void MarkSideEntryAnnounced(int32_t side, int32_t entry) {
  if (InSide(side) && InEntry(entry)) g_context.sides[side].announced[entry] = 1;
}
bool IsRealmBattle() { return g_context.realmBattle != 0; }

// The first matching entry counts. When there is none, `status` is left untouched, so a caller
// that reads it must preset it or check the result. Refusing non-officers keeps -1 from matching
// the empty entries.
bool FindSideEntry(int32_t side, int32_t officer, int32_t* status) {
  if (!InSide(side) || !IsOfficer(officer)) return false;
  const RealmBattleSideTable& table = g_context.sides[side];
  for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
    if (table.officers[entry] != officer) continue;
    if (status != nullptr) *status = table.statuses[entry];
    return true;
  }
  return false;
}

// ------------------------------------------------------------ the aftermath

void RunRealmBattleAftermath() {
  BuildRealmBattleContext();
  if (!IsRealmBattle()) return;
  const BattleSetup* setup = GetBattleSetup();
  // The funds step takes this record, not the set-up, so officers and amounts are copied over
  // first, both narrowed to 16 bits.
  BattleOutcomeRecord troops{};
  for (int32_t side = 0; side < kBattleSides; ++side) {
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      troops.sides[side][slot].officer = static_cast<int16_t>(GetSlotOfficer(setup, side, slot));
      troops.sides[side][slot].amount = static_cast<int16_t>(GetSlotSecondValue(setup, side, slot));
    }
  }
  ApplyBattleFundsChanges(&troops);
  AddBattleMerit();
  AddBattleFatigue();
  DecideCaptiveFates();
}

void AddBattleMerit() {
  const BattleSetup* setup = GetBattleSetup();
  for (int32_t side = 0; setup != nullptr && side < kBattleSides; ++side) {
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      // A slot without a realm officer gives no record and is passed over.
      OfficerRecord* record = GetRealmOfficer(GetSlotOfficer(setup, side, slot));
      if (record == nullptr) continue;
      // The battle stores the merit as an unsigned word (it never loses
      // merit); read as such, a merit above 32,767 is not taken for a loss.
      const int32_t merit = GetSlotValue(setup, side, slot);
      AddOfficerCounterTotal(&record->live.total, merit);
      // The same merit goes into both tallies. A tally of 999,990 with a merit of 25 stops at
      // 999,999.
      AddClampedUInt32(&record->live.sumA, merit, 0, kOfficerCounterMax);
      AddClampedUInt32(&record->live.sumB, merit, 0, kOfficerCounterMax);
    }
  }
}

void AddBattleFatigue() {
  const BattleSetup* setup = GetBattleSetup();
  const int32_t fatigue = GetParameterAInt(kFatigueParam);
  for (int32_t side = 0; setup != nullptr && side < kBattleSides; ++side) {
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      OfficerRecord* record = GetRealmOfficer(GetSlotOfficer(setup, side, slot));
      // Only the fell bit exempts an officer. One who was merely captured has condition 0x1, and
      // 0x1 & 0x2 is 0, so he still tires.
      if (record == nullptr || (GetBattleSlot(setup, side, slot)->condition & kSlotFateFellBit) != 0) continue;
      // The clamp matters in a byte: 240 plus a gain of 30 stays at 255, where plain addition
      // would wrap to 14.
      AddClampedUInt8(&record->live.band, fatigue, 0, kFatigueMax);
    }
  }
}

// Expects the tables filled and the statuses final. Kept officers reach the default case and are
// not moved, which lets an outcome rule mark an officer as kept to shield him from this pass.
void ApplyBattleOfficerStatuses() {
  const bool realmResult = IsSetupRealmResult();
  for (int32_t side = 0; side < kRealmBattleSides; ++side) {
    for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
      const int32_t officer = g_context.sides[side].officers[entry];
      const int32_t status = g_context.sides[side].statuses[entry];
      if (!IsOfficer(officer) || status > kBattleStatusLeftInfluence) continue;
      switch (status) {
        case kBattleStatusExecuted:
        case kBattleStatusFell: RemoveOfficerFromPlay(officer); break;
        case kBattleStatusLeftInfluence: ReleaseOfficerFromInfluence(officer); break;
        case kBattleStatusRecruited: {
          const int32_t commander = RecruitingCommander(side);
          // The commander's influence is read now, not taken from the record, so recruits follow
          // him into an influence he founded after the battle.
          RecruitCapturedOfficer(officer, GetOfficerInfluence(commander), commander);
          break;
        }
        case kBattleStatusFree:
        case kBattleStatusReleased:
          if (realmResult) ApplyFreeOfficer(side, officer);
          break;
        default: break;
      }
    }
  }
  // Dismissed captives come from the fate table, so every officer index is checked. Running after
  // the status loop gives the dismissal the last word over whatever status was applied above.
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (GetBattleFate(officer) == kBattleFateDismissed) ReleaseOfficerFromInfluence(officer);
  }
}

void ApplyAftermathToAbsentOfficers() {
  if (!IsSetupRealmResult()) return;
  const RealmBattleContext& c = g_context;
  const int32_t winner = c.landTaken != 0 ? c.attackerInfluence : c.defenderInfluence;
  const int32_t loser = c.landTaken != 0 ? c.defenderInfluence : c.attackerInfluence;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (!IsOfficerInPlay(officer) || IsInEitherTable(officer)) continue;
    const int32_t influence = GetOfficerInfluence(officer);
    if (IsRealmInfluence(winner) && influence == winner) {
      if (c.landTaken == 0 || (c.battleType != kTypeBandRiseA && c.battleType != kTypeBandRiseB)) continue;
      if (GetOfficerPosition(officer) == kOfficerPositionBandLeader) {
        RiseToRuler(officer);
      } else {
        // Unlike ApplyFreeOfficer, which promotes only band members, this gives the ordinary post
        // to everyone in the winning influence who is no band leader.
        SetOfficerPosition(officer, kOfficerPositionOrdinary);
      }
      continue;
    }
    if (!IsRealmInfluence(loser) || influence != loser) continue;
    if (c.capitalFall != 0) {
      const int32_t leader = GetOfficerLinkedOfficer(officer);
      // Here the leader need not stand in a side table; holding the ruler's post is enough.
      if (IsOfficer(leader) && GetOfficerPosition(leader) == kOfficerPositionRuler) {
        JoinBrokenAwayLeader(officer, leader);
      } else {
        ReleaseOfficerFromInfluence(officer);
      }
      continue;
    }
    // After a failed attack the absent losers stay put; only a taken land displaces them.
    if (c.landTaken == 0 || GetOfficerLand(officer) != c.battleLand) continue;
    if (IsFreeOfPost(GetOfficerPosition(officer)) || !IsOfficer(c.defenderRuler)) continue;
    FallBackToRuler(officer, c.defenderRuler);
  }
}

void RecruitCapturedOfficer(int32_t officer, int32_t influence, int32_t commander) {
  ChangeOfficerInfluence(officer, influence, -1);
  if (!IsOfficer(commander) || GetOfficerPosition(commander) != kOfficerPositionLord) return;
  int32_t followers[kRealmOfficerListLimit];
  // A lord with 8 followers takes the captive as his ninth; with 9 the captive joins the influence
  // but gets neither this leader nor his land.
  if (ListOfficersInPlayLinkedTo(followers, commander) >= kLordFollowerLimit) return;
  FollowOfficer(officer, commander);
  SetOfficerLand(officer, GetOfficerLand(commander));
}
