/*
 * Redraws the realm after a battle: who holds which land, which influences arise or end, and where
 * the officers go. ApplyRealmBattleOutcome picks a rule by battle type, and the rules read the
 * record behind GetRealmBattleContext. That record is not rebuilt here, so its commanders and
 * influences stay those of the build even after officers have moved. When a capital falls, order
 * matters: LordsBreakAwayAfterBattle must precede the rule that applies the statuses, and
 * DestroyFallenInfluence must follow it.
 */
#include "game/realm/battles/realm_battle_outcome.h"

#include <initializer_list>

#include "engine/core/shared_random.h"
#include "game/data/state/achievement_hook.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battles/battle_result_text.h"
#include "game/realm/battles/npc_btl_process.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_officer_orderings.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kOutcomeRiseAchievement = 24;
constexpr int32_t kGoodwillLoss = 30;
constexpr int32_t kBreakAwayPercent = 50;
// The index of a realm parameter, not the floor itself; ApplyType6Outcome reads the value through
// GetParameterAInt.
constexpr int32_t kFriendshipFloor = 59;
constexpr int32_t kExecutionPercentParam = 130;
constexpr int32_t kRebellionFriendshipParam = 212;
constexpr int32_t kRiseFriendshipParam = 213;
constexpr int32_t kOutcomeOfficerLimit = 60;
// The slot on side 0 whose officer supplies the influence that a winning type-8 commander joins.
constexpr int32_t kType8JoinSlot = 8;
constexpr int32_t kFriendshipMin = 1;
constexpr int32_t kFriendshipMax = 10;
constexpr int32_t kPurseDivisor = 10;

constexpr int32_t kOutcomeRowConquest = 2283;
constexpr int32_t kOutcomeRowLandTaken = 2282;
constexpr int32_t kOutcomeRowInfluenceFell = 2292;
constexpr int32_t kOutcomeRowRulerTitle = 524;
constexpr int32_t kOutcomeRowResidenceTaken = 527;
constexpr int32_t kOutcomeRowAttackFailed = 2251;

const RealmBattleContext& Ctx() { return *GetRealmBattleContext(); }

bool IsPlayerOfficer(int32_t officer) { return IsOfficer(officer) && officer == GetPlayerOfficerIndex(); }
// The player's companion officer, officer 1700 and his partners.
bool IsPlayerCircle(int32_t officer) {
  return IsOfficer(officer) && (IsSecondOfficer(officer) || officer == kRealmOfficer1700 ||
                                IsPlayerPartnerOfficer(officer));
}
// Gives the player's influence as it stands now, whereas the record's playerInfluence keeps the
// value from the build.
int32_t PlayerInfluenceOrNone() {
  const int32_t influence = GetPlayerOfficerValue();
  return IsRealmInfluence(influence) ? influence : -1;
}

void SetSiegeProgress(int32_t land, uint8_t progress) {
  if (LandRecord* record = GetLandRecord(land)) record->bytes[0] = progress;
}

// `lands` is a mask with one bit per land. Each land handed over also has its siege progress set
// back to 0.
void GiveLands(uint32_t lands, int32_t holder) {
  for (int32_t land = 0; land < kBattleResultLands; ++land) {
    if ((lands & RealmLandBit(land)) == 0) continue;
    SetLandHolder(land, holder);
    SetSiegeProgress(land, 0);
  }
}

// The campaigns of the influences in existence whose source or target
// land is among `lands`.
void ClearCampaignsInvolving(uint32_t lands) {
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    const InfluenceRecord* record = GetRealmInfluence(influence);
    if (record == nullptr || !IsOfficer(record->leader)) continue;
    const int32_t source = record->state.landBytes[kCampaignSourceLand];
    const int32_t target = record->state.landBytes[kCampaignTargetLand];
    // One shared bit is enough: with land 3 in the mask, a campaign from 3 to 7 ends, and so does
    // one from 7 to 3.
    if ((lands & (RealmLandBit(source) | RealmLandBit(target))) != 0) ClearInfluenceCampaign(influence);
  }
}

void LowerGoodwillBothWays(int32_t a, int32_t b) {
  InfluenceRecord* first = GetRealmInfluence(a);
  InfluenceRecord* second = GetRealmInfluence(b);
  // Both records are checked before either is changed, so goodwill can't drop in one direction
  // only.
  if (first == nullptr || second == nullptr) return;
  AddClampedByte(reinterpret_cast<int8_t*>(&first->relations[b].byte3), -kGoodwillLoss);
  AddClampedByte(reinterpret_cast<int8_t*>(&second->relations[a].byte3), -kGoodwillLoss);
}

// The friendship value sits in live.rank and is held within 1..10: 9 plus 3 gives 10, and 2 minus
// 5 gives 1.
void ChangeFriendship(int32_t officer, int32_t amount) {
  if (OfficerRecord* record = GetRealmPersonOfficer(officer)) {
    AddClampedUInt8(&record->live.rank, amount, kFriendshipMin, kFriendshipMax);
  }
}

// Reaches whoever is in the influence at the moment of the call, so its place before or after the
// moves in an outcome decides who is affected.
void ChangeInfluenceFriendship(int32_t influence, int32_t amount) {
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
  for (int32_t i = 0; i < count; ++i) ChangeFriendship(officers[i], amount);
}

// Each resource copied when it is a purse value at all.
void CopyPurse(int32_t to, int32_t from) {
  InfluenceRecord* target = GetRealmInfluence(to);
  const InfluenceRecord* source = GetRealmInfluence(from);
  if (target == nullptr || source == nullptr) return;
  // Steps through three counters starting at counter0, so they must remain adjacent int32_t fields
  // of the record. This is a copy: the source keeps its purse, and a value outside the counter
  // range leaves the target's own in place.
  const int32_t* in = &source->resources.counter0;
  int32_t* out = &target->resources.counter0;
  for (int32_t i = 0; i < 3; ++i) {
    if (in[i] >= kCounterMin && in[i] <= kCounterMax) out[i] = in[i];
  }
}

// Writes post, link and influence straight into the record. The link becomes -1 because a ruler
// follows no one.
void RiseToRulerOf(int32_t officer, int32_t influence) {
  OfficerRecord* record = GetRealmPersonOfficer(officer);
  if (record == nullptr) return;
  record->live.officerClass = kOfficerPositionRuler;
  record->live.link = -1;
  record->live.influence = static_cast<int8_t>(influence);
  if (IsPlayerOfficer(officer)) ReportAchievementEvent(kOutcomeRiseAchievement);
}

// The lord slot of `influence` holding the officer freed; false when none
// does.
bool LeaveLordSlot(int32_t influence, int32_t officer) {
  InfluenceRecord* record = GetRealmInfluence(influence);
  bool found = false;
  // The loop goes on after a match, so an officer entered twice is cleared from both slots.
  for (int32_t i = 0; record != nullptr && i < kInfluenceMemberCount; ++i) {
    if (record->members[i] != officer) continue;
    record->members[i] = -1;
    found = true;
  }
  return found;
}

// Types 6 to 8 call this where the conquests and rebellions call FinishWithStatuses. It acts on
// two statuses only, so those rules must place recruited, free and released officers themselves.
void RemoveFallenAndExecuted() {
  for (int32_t side = 0; side < kRealmBattleSides; ++side) {
    for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
      const int32_t status = GetSideEntryStatus(side, entry);
      if (status == kBattleStatusExecuted || status == kBattleStatusFell) {
        RemoveOfficerFromPlay(GetSideEntryOfficer(side, entry));
      }
    }
  }
}

void FinishWithStatuses() {
  // The table officers come first, so the absent ones are then judged by their leaders' posts as
  // this pass has left them.
  ApplyBattleOfficerStatuses();
  ApplyAftermathToAbsentOfficers();
}

// The player's circle in play, in the order companion, officer 1700,
// partners.
int32_t CollectPlayerCircle(int32_t* out) {
  int32_t count = 0;
  const int32_t candidates[4] = {GetSecondOfficer(GetRealmPlayerRecord()), kRealmOfficer1700, GetPartnerSlot(0),
                                 GetPartnerSlot(1)};
  for (const int32_t officer : candidates) {
    if (!IsOfficerInPlay(officer)) continue;
    bool seen = false;
    // The same officer can turn up in more than one role, for instance as companion and partner;
    // he is listed once, at his first place.
    for (int32_t i = 0; i < count; ++i) seen = seen || out[i] == officer;
    if (!seen) out[count++] = officer;
  }
  return count;
}

// Officer 1700, the partners and the companion in play, in that order,
// join `influence`, leaving out those in `except` (-1 none) follows.
void MovePlayerCircle(int32_t influence, int32_t except) {
  const int32_t candidates[4] = {kRealmOfficer1700, GetPartnerSlot(0), GetPartnerSlot(1),
                                 GetSecondOfficer(GetRealmPlayerRecord())};
  for (const int32_t officer : candidates) {
    if (!IsOfficerInPlay(officer)) continue;
    // Type 8 passes the commander as `except`, because it has already moved his followers to the
    // new influence.
    if (IsOfficer(except) && GetOfficerLinkedOfficer(officer) == except) continue;
    ChangeOfficerInfluence(officer, influence, -1);
  }
}

void WriteText(BattleResultText* text, int32_t t, int32_t row, std::initializer_list<const char*> names) {
  // There is room for three names, and the loop below does not check the count, so callers must
  // pass no more than that. A null name is written as an empty string.
  FormatTextArg args[3] = {};
  int32_t count = 0;
  for (const char* name : names) args[count++] = FormatTextArg{name != nullptr ? name : "", 0};
  WriteResultText(text, t, row, args, count);
}

const char* OfficerName(int32_t officer) { return IsOfficer(officer) ? GetOfficerNameAlt(officer) : ""; }

// Influence `influence` full of lords: the one of its five holding the
// most lands (then the most merit B, then the lowest level) hands his
// followers on and falls back to the ruler's land, freeing his slot.
void MakeRoomInLordSlots(int32_t influence) {
  InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr) return;
  int32_t lords[kInfluenceMemberCount];
  int32_t count = 0;
  for (const int16_t lord : record->members) {
    if (IsOfficer(lord)) lords[count++] = lord;
  }
  // Nobody is demoted while a slot is still open.
  if (count < kInfluenceMemberCount) return;
  // The least important key is sorted first: each later stable sort keeps the earlier order among
  // equals, so lands held decides, then counter B, then rank, with the shuffle settling full ties.
  // Of three lords holding 3, 3 and 1 lands, the two with 3 are told apart by counter B.
  ShuffleIds(count, lords);
  StableSortIds(lords, count, &CompareOfficerRankValue, true);
  StableSortIds(lords, count, &CompareOfficerCounterB, true);
  StableSortIds(lords, count, &CompareLandsHeld, true);
  const int32_t demoted = lords[0];
  ReassignOfficerFollowers(demoted);
  SetOfficerPosition(demoted, kOfficerPositionFallenHolder);
  SetOfficerLand(demoted, GetOfficerLand(GetInfluenceRuler(influence)));
  // This is what makes the room: TakeFreeLordSlot looks at the member slots, not at anyone's post.
  LeaveLordSlot(influence, demoted);
}

// Takes the first slot holding no officer. False means that the slots are full or the influence
// has no record, and nothing was written.
bool TakeFreeLordSlot(int32_t influence, int32_t officer) {
  InfluenceRecord* record = GetRealmInfluence(influence);
  for (int32_t i = 0; record != nullptr && i < kInfluenceMemberCount; ++i) {
    if (IsOfficer(record->members[i])) continue;
    record->members[i] = static_cast<int16_t>(officer);
    return true;
  }
  return false;
}

// An influence above 60 officers in play lets the surplus go: the lowest
// posts first, among equals the most merit (counters A and B together),
// then the later groups.
void ReleaseOutcomeSurplus(int32_t influence) {
  // Static storage, overwritten by each call, so the function must not be entered again while it
  // is running.
  static int32_t list[kOfficerCount];
  const int32_t count = ListAllInfluenceOfficersInPlay(list, influence);
  if (count <= kOutcomeOfficerLimit) return;
  // The last sort is again the leading key, so the position order decides before merit and group.
  ShuffleIds(count, list);
  StableSortIds(list, count, &OfficerGroupAfter, true);
  StableSortIds(list, count, &CompareOfficerCountersAB, true);
  StableSortIds(list, count, &OfficerPositionAfter, true);
  // The officers to go stand at the front of the list: with 63 in play, entries 0 to 2 are
  // released and 60 stay.
  for (int32_t i = 0; i < count - kOutcomeOfficerLimit; ++i) ReleaseOfficerFromInfluence(list[i]);
}

// The officers who follow `leader`; none for a leader who is no officer
// (the shared list would take -1 for "follows no one" and give every
// ruler and free officer).
int32_t ListFollowers(int32_t* out, int32_t leader) {
  return IsOfficer(leader) ? ListOfficersWithLinked(out, leader) : 0;
}

void ReleaseFollowersOf(int32_t leader, int32_t friendship) {
  static int32_t followers[kOfficerCount];
  // The whole list is taken before the first release, so changes to links during the loop can't
  // shorten it.
  const int32_t count = ListFollowers(followers, leader);
  for (int32_t i = 0; i < count; ++i) {
    ReleaseOfficerFromInfluence(followers[i]);
    if (friendship != 0) ChangeFriendship(followers[i], friendship);
  }
}

}  // namespace

// ------------------------------------------------------------- break away

void LordsBreakAwayAfterBattle() {
  const RealmBattleContext& c = Ctx();
  if (c.capitalFall == 0 || c.battleType == 6 || c.battleType == 7 || IsSetupNoBreakAway()) return;
  const int32_t defender = c.defenderInfluence;
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, defender);
  const auto cameThrough = [&c](int32_t officer) {
    int32_t status = kBattleStatusNone;
    // An officer who isn't in the defender's table did not fight and counts as having come
    // through. One who is in it must be free or released; executed, fallen, kept and recruited
    // officers don't qualify.
    return !FindSideEntry(c.defenderSide, officer, &status) || status == kBattleStatusFree ||
           status == kBattleStatusReleased;
  };
  for (int32_t i = 0; i < count; ++i) {
    const int32_t lord = officers[i];
    if (GetOfficerPosition(lord) != kOfficerPositionLord || !cameThrough(lord)) continue;
    // A roll of 49 keeps the lord where he is, and 50 lets him go on. The roll is drawn only for
    // lords who passed the test above, so moving this line would change the sequence of the shared
    // random numbers.
    if (static_cast<int32_t>(RandomInt(100)) < kBreakAwayPercent) continue;
    static int32_t followers[kOfficerCount];
    const int32_t total = ListFollowers(followers, lord);
    bool any = false;
    // One follower who came through is enough; a lord left alone founds nothing.
    for (int32_t f = 0; f < total && f < kRealmOfficerListLimit; ++f) any = any || cameThrough(followers[f]);
    if (!any) continue;
    RealmBattleSideTable& table = GetRealmBattleContext()->sides[c.defenderSide];
    for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
      // ApplyBattleOfficerStatuses leaves kept officers alone, so the lord isn't handled as one of
      // the beaten afterwards.
      if (table.officers[entry] == lord) table.statuses[entry] = kBattleStatusKept;
    }
    if (!LeaveLordSlot(defender, lord)) continue;
    LeaveLordPosts(lord);
    const int32_t founded = CreateInfluenceForOfficer(lord);
    if (!IsRealmInfluence(founded)) continue;
    OfficerRecord* record = GetRealmPersonOfficer(lord);
    record->live.officerClass = kOfficerPositionRuler;
    record->live.influence = static_cast<int8_t>(founded);
    record->live.link = -1;
  }
}

// ------------------------------------------------------------ the dispatch

void ApplyRealmBattleOutcome(BattleResultText* text) {
  switch (GetBattleType(GetBattleSetup())) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 10: ApplyConquestOutcome(text); break;
    case 2:
    case 3: ApplyRebellionOutcome(); break;
    case 6: ApplyType6Outcome(); break;
    case 7: ApplyType7Outcome(); break;
    // The influence to join is looked up before the rule moves anyone.
    case 8: ApplyType8Outcome(GetOfficerInfluence(GetSlotOfficer(GetBattleSetup(), 0, kType8JoinSlot))); break;
    default: break;
  }
}

// ------------------------------------------------------------- conquests

void ApplyConquestOutcome(BattleResultText* text) {
  const RealmBattleContext& c = Ctx();
  const int32_t attacker = c.attackerInfluence;
  const int32_t defender = c.defenderInfluence;
  const int32_t land = c.battleLand;
  if (IsSetupRealmResult()) {
    if (c.landTaken != 0) {
      const int32_t commander = c.attackerCommander;
      const int32_t position = GetOfficerPosition(commander);
      // Posts 0, 1, 4 and 7 take the land themselves. A commander in any other post, say 6, passes
      // it to the officer he follows.
      const bool holds = position == 0 || position == kOfficerPositionRuler || position == kOfficerPositionLord ||
                         position == kOfficerPositionBandLeader;
      const int32_t newHolder = holds ? commander : GetOfficerLinkedOfficer(commander);
      // Read before GiveLands replaces it, because both the residence test and the text need the
      // old holder.
      const int32_t holder = GetLandHolder(land);
      uint32_t lands = 0;
      // How much falls depends on what was taken: the capital brings every land of the beaten
      // influence, the residence of the land's holder brings all that he holds, and otherwise only
      // the battle land goes.
      if (c.capitalFall != 0) {
        lands = GetLandsOfInfluence(defender);
        WriteText(text, kResultFirstText, kOutcomeRowConquest,
                  {FormatInfluenceName(attacker), GetSystemText(kOutcomeRowRulerTitle), OfficerName(c.defenderRuler)});
        WriteText(text, kResultSecondText, kOutcomeRowInfluenceFell, {FormatInfluenceName(defender)});
        if (text != nullptr) text->secondTextFlag = 0;
      } else if (IsOfficer(holder) && GetOfficerLand(holder) == land) {
        lands = GetLandsHeldBy(holder);
        WriteText(text, kResultFirstText, kOutcomeRowConquest,
                  {FormatInfluenceName(attacker), GetSystemText(kOutcomeRowResidenceTaken), OfficerName(holder)});
      } else {
        lands = RealmLandBit(land);
        WriteText(text, kResultFirstText, kOutcomeRowLandTaken, {GetLandName(land), FormatInfluenceName(attacker)});
      }
      LightResultLands(text, kResultFirstText, lands);
      if (text != nullptr) text->displayMode = kResultDisplayFirstTextLands;
      GiveLands(lands, newHolder);
      ClearCampaignsInvolving(lands);
    } else {
      WriteText(text, kResultFirstText, kOutcomeRowAttackFailed, {});
      LightResultLands(text, kResultFirstText, 0);
      if (text != nullptr) text->displayMode = kResultDisplayFirstTextLands;
      ClearCampaignsInvolving(RealmLandBit(land));
      LowerGoodwillBothWays(attacker, defender);
    }
  } else if ((c.battleType == 0 || c.battleType == 1) && c.landTaken == 0) {
    ClearCampaignsInvolving(RealmLandBit(land));
    LowerGoodwillBothWays(attacker, defender);
  }
  const int32_t player = GetPlayerOfficerIndex();
  if (c.capitalFall != 0 && IsRealmInfluence(defender) && defender == PlayerInfluenceOrNone()) {
    ReleaseOfficerFromInfluence(player);
    // The player gets a band only when at least one of his circle is in play; otherwise he stays
    // released.
    const int32_t band = CountPlayerCircleInPlay() != 0 ? CreateInfluenceForOfficer(player) : -1;
    OfficerRecord* record = GetRealmPersonOfficer(player);
    if (IsRealmInfluence(band) && record != nullptr) {
      record->live.link = -1;
      record->live.officerClass = kOfficerPositionBandLeader;
      record->live.influence = static_cast<int8_t>(band);
      GatherPlayerHousehold();
      RealmBattleSideTable& table = GetRealmBattleContext()->sides[0];
      for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
        const int32_t officer = table.officers[entry];
        // Marked as kept so that FinishWithStatuses doesn't treat them as officers of the fallen
        // influence and undo the band just formed.
        if (IsPlayerOfficer(officer) || IsPlayerCircle(officer)) table.statuses[entry] = kBattleStatusKept;
      }
    }
  }
  FinishWithStatuses();
}

// ------------------------------------------------------------- rebellions

void ApplyRebellionOutcome() {
  const RealmBattleContext& c = Ctx();
  const int32_t rebel = c.attackerCommander;
  const int32_t old = c.attackerInfluence;
  const bool playerRebel = IsPlayerOfficer(rebel);
  const int32_t friendship = GetParameterAInt(kRebellionFriendshipParam);
  if (c.landTaken != 0) {
    const int32_t founded = CreateInfluenceForOfficer(rebel);
    if (IsRealmInfluence(founded)) {
      // Walks every officer index and not a list of those in play, so any follower with a record
      // moves along.
      for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
        if (GetRealmPersonOfficer(officer) != nullptr && GetOfficerLinkedOfficer(officer) == rebel) {
          SetOfficerInfluence(officer, founded);
        }
      }
      RiseToRulerOf(rebel, founded);
      if (playerRebel) MovePlayerCircle(founded, -1);
      // A player's rebellion changes the friendship of the officers he turned against; another
      // rebel's changes that of the officers who went with him.
      ChangeInfluenceFriendship(playerRebel ? c.defenderInfluence : founded, friendship);
      bool inTable = false;
      for (int32_t entry = 0; entry < kLordTableEntries; ++entry) {
        const LordTableEntry* post = GetLordTableEntry(entry);
        inTable = inTable || (post != nullptr && post->officer == rebel);
      }
      if (inTable) {
        LeaveLordPosts(rebel);
        // The rebel's record already names the new influence, so the slot has to be freed through
        // the remembered old one.
        LeaveLordSlot(old, rebel);
      }
      ClearCampaignsInvolving(GetLandsHeldBy(rebel));
      InfluenceRecord* from = GetRealmInfluence(old);
      InfluenceRecord* to = GetRealmInfluence(founded);
      if (from != nullptr && to != nullptr) {
        int32_t* in = &from->resources.counter0;
        int32_t* out = &to->resources.counter0;
        for (int32_t i = 0; i < 3; ++i) {
          // The tenth is moved, not copied: from 12,345 a share of 1,234 goes over and 11,111
          // remains. The division rounds down, so a counter of 9 gives nothing.
          const int32_t share = in[i] / kPurseDivisor;
          if (share >= kCounterMin && share <= kCounterMax) out[i] = share;
          AddClampedInt32(&in[i], -share, kCounterMin, kCounterMax);
        }
      }
    }
    FinishWithStatuses();
    return;
  }
  // Collected before the rebel is released, while the lands are still his.
  const uint32_t held = GetLandsHeldBy(rebel);
  for (int32_t land = 0; land < kBattleResultLands; ++land) {
    if ((held & RealmLandBit(land)) != 0) SetSiegeProgress(land, 0);
  }
  // Must precede the rebel's own release, because his followers are found by their link to him. A
  // 0 leaves their friendship unchanged when the player rebelled.
  ReleaseFollowersOf(rebel, playerRebel ? 0 : friendship);
  ReleaseOfficerFromInfluence(rebel);
  if (!playerRebel) ChangeFriendship(rebel, friendship);
  if (playerRebel) {
    ChangeInfluenceFriendship(c.defenderInfluence, friendship);
    int32_t circle[4];
    const int32_t count = CollectPlayerCircle(circle);
    if (count > 0) {
      const int32_t band = FoundVagabondBand(rebel, circle[0], GetPlayerLand());
      // Starts at 1 because circle[0] already joined as the band's first member. An empty circle
      // means no band, and the player stays released.
      for (int32_t i = 1; i < count && IsRealmInfluence(band); ++i) ChangeOfficerInfluence(circle[i], band, -1);
    }
  }
  FinishWithStatuses();
}

// ------------------------------------------------------------ types 6 to 8

void ApplyType6Outcome() {
  const RealmBattleContext& c = Ctx();
  const int32_t commander = c.attackerCommander;
  const int32_t attacker = c.attackerInfluence;
  const int32_t defender = c.defenderInfluence;
  const int32_t friendship = GetParameterAInt(kRiseFriendshipParam);
  const BattleSetup* setup = GetBattleSetup();
  if (c.landTaken != 0) {
    const int32_t founded = CreateInfluenceForOfficer(commander);
    if (IsRealmInfluence(founded)) {
      RiseToRulerOf(commander, founded);
      for (int32_t land = 0; land < kBattleResultLands; ++land) {
        // Checking the defender first keeps a value of -1 from being compared with lands whose
        // holder has no influence.
        if (IsRealmInfluence(defender) && GetLandHolderInfluence(land) == defender) SetLandHolder(land, commander);
      }
      for (int32_t side = 0; side < kRealmBattleSides; ++side) {
        for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
          // RemoveFallenAndExecuted ignores recruited officers, so they are placed here, and from
          // both tables they join the new influence.
          if (GetSideEntryStatus(side, entry) == kBattleStatusRecruited) {
            ChangeOfficerInfluence(GetSideEntryOfficer(side, entry), founded, -1);
          }
        }
      }
      // Done before the list below is taken, so the officers who fought beside the commander are
      // spared its friendship test.
      for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
        const int32_t officer = GetSlotOfficer(setup, 0, slot);
        if (IsOfficer(officer) && officer != commander) ChangeOfficerInfluence(officer, founded, -1);
      }
      int32_t officers[kRealmOfficerListLimit];
      const int32_t count = ListInfluenceOfficersInPlay(officers, attacker);
      const int32_t floor = GetParameterAInt(kFriendshipFloor);
      for (int32_t i = 0; i < count; ++i) {
        const OfficerRecord* record = GetRealmOfficer(officers[i]);
        // Those below the floor refuse to follow: if the parameter were 5, an officer at 4 would
        // be released and one at 5 would join.
        if (record->live.rank < floor) {
          ReleaseOfficerFromInfluence(officers[i]);
          ChangeFriendship(officers[i], friendship);
        } else {
          ChangeOfficerInfluence(officers[i], founded, -1);
        }
      }
      CopyPurse(founded, attacker);
    }
  } else {
    const int32_t player = GetPlayerOfficerIndex();
    int32_t band = -1;
    if (IsPlayerOfficer(commander) && HasPlayerCircleInPlay()) {
      band = CreateInfluenceForOfficer(commander);
      ReleaseOfficerFromInfluence(player);
      ChangeOfficerInfluence(player, band, kOfficerPositionBandLeader);
    } else {
      ReleaseOfficerFromInfluence(commander);
    }
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      const int32_t officer = GetSlotOfficer(setup, 0, slot);
      if (!IsOfficer(officer)) continue;
      if (IsPlayerCircle(officer)) {
        ReleaseOfficerFromInfluence(officer);
        // When no band was founded, `band` is still -1, and that is the influence passed for the
        // circle.
        ChangeOfficerInfluence(officer, band, -1);
      } else if (officer != player) {
        ReleaseOfficerFromInfluence(officer);
      }
    }
    ChangeInfluenceFriendship(defender, friendship);
  }
  RemoveFallenAndExecuted();
}

// A winning attacker becomes ruler, takes every land of the defender's influence and sees its
// officers released. After a failed rising, the officers in side table 1 are released and the
// attacker's influence is destroyed. The winner's recruits are placed last, once it is settled
// which influence remains.
void ApplyType7Outcome() {
  const RealmBattleContext& c = Ctx();
  const int32_t rising = c.attackerCommander;
  const int32_t beaten = c.defenderCommander;
  const int32_t attacker = c.attackerInfluence;
  const int32_t defender = c.defenderInfluence;
  const int32_t player = GetPlayerOfficerIndex();
  if (c.landTaken != 0) {
    SetLandHolder(c.battleLand, rising);
    SetOfficerPosition(rising, kOfficerPositionRuler);
    if (IsPlayerOfficer(rising)) ReportAchievementEvent(kOutcomeRiseAchievement);
    static int32_t followers[kOfficerCount];
    const int32_t count = ListFollowers(followers, rising);
    for (int32_t i = 0; i < count; ++i) SetOfficerPosition(followers[i], kOfficerPositionFallenHolder);
    GiveLands(GetLandsOfInfluence(defender), rising);
    int32_t officers[kRealmOfficerListLimit];
    const int32_t members = ListInfluenceOfficersInPlay(officers, defender);
    for (int32_t i = 0; i < members; ++i) {
      // The player and his circle are passed over here because the band steps further down deal
      // with them.
      if (!IsPlayerOfficer(officers[i]) && !IsPlayerCircle(officers[i])) ReleaseOfficerFromInfluence(officers[i]);
    }
    if (!IsPlayerOfficer(beaten)) {
      // The roll is drawn only when the execution flag is set. It must be below the parameter: at
      // 30, rolls 0 to 29 execute, and at 0 nobody is executed.
      const bool executed = IsSetupExecutionFlag() &&
                            static_cast<int32_t>(RandomInt(100)) < GetParameterAInt(kExecutionPercentParam);
      if (executed) {
        RemoveOfficerFromPlay(beaten);
      } else {
        ReleaseOfficerFromInfluence(beaten);
      }
    }
    int32_t circle[4];
    const int32_t circleCount = CollectPlayerCircle(circle);
    if (circleCount > 0) {
      for (int32_t i = 0; i < circleCount; ++i) {
        if (IsOfficer(GetOfficerLinkedOfficer(circle[i]))) ReleaseOfficerFromInfluence(circle[i]);
      }
      if (IsOfficer(GetOfficerRulerOfInfluence(player))) ReleaseOfficerFromInfluence(player);
      // Remembered across the founding of the band and set again afterwards, so the player ends in
      // the land he had at this point whatever the steps between do.
      const int32_t land = GetOfficerLand(player);
      const int32_t band = CreateInfluenceForOfficer(player);
      ChangeOfficerInfluence(player, band, kOfficerPositionBandLeader);
      SetOfficerLand(player, land);
      for (int32_t i = 0; i < circleCount; ++i) ChangeOfficerInfluence(circle[i], band, kOfficerPositionBandMember);
    } else if (!IsPlayerOfficer(beaten) && IsOfficerInPlay(beaten)) {
      ReleaseOfficerFromInfluence(beaten);
    }
    ClearCampaignsInvolving(GetLandsHeldBy(rising));
    // The target comes first: the risen influence takes over the purse of the beaten one.
    CopyPurse(attacker, defender);
  } else {
    // Type 7 is odd, so side 1 is the attacker, and these are the officers of the failed rising.
    for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
      ReleaseOfficerFromInfluence(GetSideEntryOfficer(1, entry));
    }
    DestroyInfluence(attacker);
  }
  RemoveFallenAndExecuted();
  const int32_t winner = c.landTaken != 0 ? rising : beaten;
  // Looked up after all the moves, so recruits join the influence the winner belongs to now.
  const int32_t influence = GetOfficerInfluence(winner);
  const int32_t ruler = GetInfluenceRuler(influence);
  for (int32_t side = 0; side < kRealmBattleSides; ++side) {
    for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
      if (GetSideEntryStatus(side, entry) != kBattleStatusRecruited) continue;
      // The ruler is passed as commander. RecruitCapturedOfficer gives followers only to a lord,
      // so under someone in the ruler's post the captive just changes influence.
      RecruitCapturedOfficer(GetSideEntryOfficer(side, entry), influence, ruler);
    }
  }
}

// A winning commander goes over to `influence` as one of its lords, bringing his followers. A
// beaten one founds an influence and leads it as a band with the same followers.
void ApplyType8Outcome(int32_t influence) {
  const RealmBattleContext& c = Ctx();
  const int32_t commander = c.attackerCommander;
  const bool playerCommander = IsPlayerOfficer(commander);
  static int32_t followers[kOfficerCount];
  if (c.landTaken != 0) {
    OfficerRecord* record = GetRealmPersonOfficer(commander);
    // Remembered before it is overwritten, because the slot to be freed belongs to the influence
    // he is leaving.
    const int32_t old = GetOfficerInfluence(commander);
    if (record != nullptr && (IsRealmInfluence(influence) || influence == -1)) {
      SetOfficerInfluence(commander, influence);
      record->live.counterA = 0;
      record->live.counterB = 0;
      SetOfficerLink(&record->live, GetInfluenceRuler(influence));
    }
    const int32_t count = ListFollowers(followers, commander);
    for (int32_t i = 0; i < count; ++i) SetOfficerInfluence(followers[i], influence);
    LeaveLordSlot(old, commander);
    // When no slot is open, one lord is demoted and the attempt is repeated; the second call finds
    // the slot that was just cleared.
    if (!TakeFreeLordSlot(influence, commander)) {
      MakeRoomInLordSlots(influence);
      TakeFreeLordSlot(influence, commander);
    }
    if (playerCommander) MovePlayerCircle(influence, commander);
    ClearCampaignsInvolving(GetLandsHeldBy(commander));
    // Comes after the commander, his followers and the circle have arrived, so the limit of 60 is
    // applied to the full number.
    ReleaseOutcomeSurplus(influence);
  } else {
    const uint32_t held = GetLandsHeldBy(commander);
    for (int32_t land = 0; land < kBattleResultLands; ++land) {
      if ((held & RealmLandBit(land)) != 0) SetSiegeProgress(land, 0);
    }
    // Listed before the commander moves: leaving his post hands his
    // followers on.
    const int32_t count = ListFollowers(followers, commander);
    const int32_t band = CreateInfluenceForOfficer(commander);
    if (IsRealmInfluence(band)) {
      ChangeOfficerInfluence(commander, band, kOfficerPositionBandLeader);
      for (int32_t i = 0; i < count; ++i) ChangeOfficerInfluence(followers[i], band, -1);
      if (playerCommander) MovePlayerCircle(band, -1);
    }
  }
  RemoveFallenAndExecuted();
}

// ------------------------------------------------------------- the fall

void DestroyFallenInfluence() {
  const RealmBattleContext& c = Ctx();
  if (c.capitalFall == 0 || !IsRealmInfluence(c.defenderInfluence)) return;
  // The player has left the fallen influence by now (for a band of his
  // own or for none): whether it was his is what the battle began with.
  const bool players = c.defenderInfluence == c.playerInfluence;
  DestroyInfluence(c.defenderInfluence);
  if (players) AddChronicleConquestEntry(OfficerName(c.attackerRuler), c.attackerRuler, GetPlayerLand());
}

// Gives -1 without touching either officer when no band came about or the leader has no record. An
// index without a record as `member` leaves the leader alone in the band. Nothing here releases
// the two from an earlier influence, so that is up to the caller, as ApplyRebellionOutcome does
// for the rebel.
int32_t FoundVagabondBand(int32_t leader, int32_t member, int32_t land) {
  const int32_t band = CreateInfluenceForOfficer(leader);
  OfficerRecord* record = GetRealmPersonOfficer(leader);
  if (!IsRealmInfluence(band) || record == nullptr) return -1;
  SetOfficerLand(leader, land);
  record->live.officerClass = kOfficerPositionBandLeader;
  record->live.link = -1;
  record->live.influence = static_cast<int8_t>(band);
  if (OfficerRecord* first = GetRealmPersonOfficer(member)) {
    first->live.influence = static_cast<int8_t>(band);
    SetOfficerLand(member, land);
    first->live.officerClass = kOfficerPositionBandMember;
    SetOfficerLink(&first->live, leader);
  }
  return band;
}
