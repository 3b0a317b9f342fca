/*
 * Prices, counts down and checks the tasks in the player's slots, starts scenes from taken land
 * requests, and moves officers off their posts. The task kind selects the rule: kinds 0..5 are
 * paid from one purse amount, 6..8 wait for an event count to run out, and the later ones for a
 * different count. GetTaskCost builds on GetTaskFactor, which draws from the shared random source,
 * so repeated calls can differ; CanCompleteTask therefore works from the price held in the slot. A
 * scene goes from the land slot through ChooseRequestScene to the realm services, with unlock
 * records keeping it from being chosen again.
 */
#include "game/realm/player_tasks.h"

#include <cstdint>
#include <limits>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record24.h"
#include "game/realm/influence_transfers.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/land_requests.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_officer_orderings.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_shop_rules.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPurseLimit = 999999;

constexpr int32_t kPositionPost2 = 2;
constexpr int32_t kPositionPost3 = 3;
constexpr int32_t kPositionLord = 4;
constexpr int32_t kPositionMember = 5;
constexpr int32_t kPositionRankAndFile = 6;
constexpr int32_t kPositionBandLeader = 7;
constexpr int32_t kPositionFree = 9;

// Which purse amount pays a task of kind 0..5: 1, 2, 0, 1, 2, 0.
int32_t PaidAmount(const CounterBlock& purse, int32_t kind) {
  // Kind 4 leaves remainder 1 and is paid from counter2, just like kind 1.
  switch (kind % 3) {
    case 0: return purse.counter1;
    case 1: return purse.counter2;
    default: return purse.counter0;
  }
}

// Has to follow the same mapping as PaidAmount; otherwise CanCompleteTask would check one amount
// and report the cost in another.
int32_t* PaidAmountSlot(CounterBlock* purse, int32_t kind) {
  switch (kind % 3) {
    case 0: return &purse->counter1;
    case 1: return &purse->counter2;
    default: return &purse->counter0;
  }
}

// The first countdown counts up to 255 events in its byte; read signed, a
// count above 127 would pass for one already run out.
uint8_t FirstCountdown(const RealmPlayerRecord& player, int32_t slot) {
  // A count of 200 is held as -56 in the signed byte and comes back as 200 through the cast.
  return static_cast<uint8_t>(player.resources.bytesD[slot]);
}

int32_t SaturateToInt32(int64_t value) {
  // Clamping keeps a large price large: 3,000,000,000 becomes 2,147,483,647, where a plain cast
  // could turn it negative.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// ------------------------------------------------------ availability counts

int32_t PlayerInfluenceLandOrderBelow(int32_t influence, int32_t bound) {
  // A land without holder answers no influence too, which must not read
  // as the player's when he has none.
  if (!IsRealmInfluence(influence)) return 0;
  int32_t count = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) != influence) continue;
    // The bound itself does not count: with a bound of -10, a land at -11 is counted and one at
    // -10 is not.
    count += GetLandAdjustment(GetLandRecord(land)) < bound ? 1 : 0;
  }
  return count;
}

// Lands held by an influence other than the player's with an order value
// above `bound`; a land without holder belongs to no influence.
int32_t OtherInfluenceLandsOrderAbove(int32_t influence, int32_t bound) {
  int32_t count = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    const int32_t holder = GetLandHolderInfluence(land);
    // When the player has no influence, no holder equals it, so every land held by a realm
    // influence is looked at.
    if (!IsRealmInfluence(holder) || holder == influence) continue;
    count += GetLandAdjustment(GetLandRecord(land)) > bound ? 1 : 0;
  }
  return count;
}

bool IsUsedInfluence(int32_t influence) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  // An influence without a leader counts as unused, which keeps its relation entry out of
  // CountRelations.
  return record != nullptr && record->leader >= 0;
}

using RelationTest = bool (*)(const RelationEntry& entry, int32_t bound);

// Other used influences towards which the player's influence passes `test`.
int32_t CountRelations(int32_t influence, RelationTest test, int32_t bound) {
  InfluenceRecord* own = GetRealmInfluence(influence);
  if (own == nullptr) return 0;
  int32_t count = 0;
  for (int32_t other = 0; other < kRealmInfluenceCount; ++other) {
    if (other == influence || !IsUsedInfluence(other)) continue;
    // The entry is read from the player's side towards the other influence, not the reverse. A
    // missing entry fails the test.
    const RelationEntry* entry = GetInfluenceRelation(own, other);
    count += entry != nullptr && test(*entry, bound) ? 1 : 0;
  }
  return count;
}

// The bound is ignored; the parameter is there so that the function fits RelationTest.
bool RelationIsZero(const RelationEntry& entry, int32_t) { return GetRelationValue(&entry) == 0; }
bool SecondRelationAtLeast(const RelationEntry& entry, int32_t bound) {
  // The byte is read as signed so that negative bounds work: 206 becomes -50 and passes a bound of
  // -50, but fails a bound of 0.
  return static_cast<int8_t>(entry.byte2) >= bound;
}

bool CategoryOpen(int32_t category) { return GetRealmServices().commandCategoryOpen(category); }

// ------------------------------------------------------------ the request scenes

constexpr int32_t kSceneFreePartner = 10;
constexpr int32_t kSceneBandLeaderA = 9;
constexpr int32_t kSceneRequester = 11;
constexpr int32_t kSceneBandLeaderB = 8;
constexpr int32_t kSceneWanderer = 7;

constexpr int32_t kScenePairs = 9;
// One word for the scene and 9 pairs after it, 19 words in all.
constexpr int32_t kSceneWords = 1 + 2 * kScenePairs;

constexpr int32_t kScene10Candidates[] = {3, 8, 10, 11, 12, 16, 19, 23, 24, 41, 52, 62, 75, 77, 81};

// The scene-10 partner: -1 when the player's influence has none.
int32_t FindScene10Partner() {
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t player = GetPlayerOfficerIndex();
  int32_t officers[kOfficerCount];
  int32_t count = 0;
  {
    int32_t all[kOfficerCount];
    const int32_t listed = ListAllInfluenceOfficersInPlay(all, influence);
    for (int32_t i = 0; i < listed; ++i) {
      // The player is left out so that he cannot be picked as his own partner.
      if (all[i] != player) officers[count++] = all[i];
    }
  }
  // Shuffling must come before the sort, as it would otherwise undo the level order. It lets
  // officers whom the comparison leaves equal change places between calls.
  ShuffleIds(count, officers);
  // The guard also covers an empty list, where count - 1 would turn into 4,294,967,295 in the
  // unsigned argument.
  if (count > 1) {
    int32_t work[kOfficerCount];
    MergeSortIds(0, static_cast<uint32_t>(count - 1), officers, work, &CompareOfficersByLevel, false);
  }
  // The first candidate in sorted order wins, so the order of kScene10Candidates has no influence
  // on the choice.
  for (int32_t i = 0; i < count; ++i) {
    if (IsScene10Candidate(officers[i])) return officers[i];
  }
  return -1;
}

// The scene request kind `kind` starts and its officer; -1 for no scene.
int32_t ChooseRequestScene(int32_t kind, int32_t requester, int32_t* officer) {
  const int32_t position = GetOfficerPosition(GetPlayerOfficerIndex());
  *officer = -1;
  switch (kind) {
    case 6: {
      // The cheap tests come first, so the officer list is built and shuffled only when the scene
      // can still start.
      if (IsUnlockRecordSet(kSceneFreePartner) || position == kPositionFree) return -1;
      *officer = FindScene10Partner();
      return *officer >= 0 ? kSceneFreePartner : -1;
    }
    case 11:
    case 24:
      return !IsUnlockRecordSet(kSceneBandLeaderA) && position == kPositionBandLeader ? kSceneBandLeaderA : -1;
    case 16:
      // Unlike scene 10, this one starts even without a valid officer; the requester is then
      // passed on as -1.
      if (IsUnlockRecordSet(kSceneRequester)) return -1;
      *officer = IsOfficer(requester) ? requester : -1;
      return kSceneRequester;
    case 37:
      return !IsUnlockRecordSet(kSceneBandLeaderB) && position == kPositionBandLeader ? kSceneBandLeaderB : -1;
    case 41:
      if (IsUnlockRecordSet(kSceneWanderer)) return -1;
      return position == kPositionFree || position == kPositionBandLeader ? kSceneWanderer : -1;
    default:
      return -1;
  }
}

bool IsRulerPosition(int32_t position) { return position == 0 || position == 1 || position == kPositionBandLeader; }

}  // namespace

// ------------------------------------------------------------- the task slots

bool CanCompleteTask(int32_t slot, CounterBlock* cost) {
  // The cost is cleared before any check, so a caller reads zeros after a failure and for kinds
  // that are not paid from the purse.
  if (cost != nullptr) *cost = CounterBlock{};
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || slot < 0 || slot >= kPlayerTaskSlots) return false;
  // The cast keeps a stored -1 from passing as a kind up to 5: it becomes 255 instead.
  const int32_t kind = static_cast<uint8_t>(player->resources.choices[slot]);
  if (kind <= 5) {
    const int32_t price = GetResourceValueB(player, slot);
    const CounterBlock* purse = GetPlayerPurse();
    // The purse is only compared here. Taking the money is left to the caller, who gets the price
    // through cost.
    if (purse == nullptr || PaidAmount(*purse, kind) < price) return false;
    // A cost beyond what a purse amount can hold is never handed on to be
    // paid; a purse cannot reach one above the range anyway.
    if (cost != nullptr && price >= -kPurseLimit && price <= kPurseLimit) *PaidAmountSlot(cost, kind) = price;
    return true;
  }
  // Kinds 6..8 are complete once CountDownEffectSlots has brought their count to 0.
  if (kind <= 8) return FirstCountdown(*player, slot) == 0;
  if (kind < kPlayerTaskKinds) return GetResourceByteE(player, slot) <= 0;
  return false;
}

void CountDownEffectSlots(int32_t value) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return;
  for (int32_t slot = 0; slot < kPlayerTaskSlots; ++slot) {
    const int32_t kind = static_cast<uint8_t>(player->resources.choices[slot]);
    // Each of these kinds listens for one value. A call with 12 takes a kind 7 slot from 3 to 2
    // and leaves kinds 6 and 8 alone; two slots of kind 7 would both drop.
    const bool counts = (kind == 6 && value == 0) || (kind == 7 && value == 12) || (kind == 8 && value == 10);
    const uint8_t left = FirstCountdown(*player, slot);
    // Stopping at 0 matters because the byte would otherwise wrap to 255 and a finished task would
    // start waiting again.
    if (counts && left > 0) player->resources.bytesD[slot] = static_cast<int8_t>(left - 1);
  }
}

// ------------------------------------------------------------- the task kinds

int32_t GetTaskFactor(int32_t kind) {
  if (kind < 0 || kind >= kPlayerTaskKinds) return 0;
  const int32_t influence = GetPlayerOfficerValue();
  if (kind == 8) {
    const InfluenceRecord* record = GetRealmInfluence(influence);
    if (record == nullptr) return 0;
    const int32_t g = static_cast<int32_t>(RandomInt(3)) + 1;
    // The drawn g is kept only if the month counter plus g stays below counts[0]. With the counter
    // at 10 and counts[0] at 13, a g of 2 stays (12 < 13), while a g of 3 falls back to 1.
    return GetMonthCounter() + g < record->state.counts[0] ? g : 1;
  }
  if (kind > 5) return 1;
  const int32_t ruler = GetInfluenceRuler(influence);
  // A ruler in value band 2 gives 80 + 20 = 100, the same as having no valid ruler.
  const uint64_t p = IsOfficer(ruler) ? 80 + 10 * static_cast<uint64_t>(GetOfficerValueBand(ruler)) : 100;
  const uint64_t d = RandomInt(20);
  const ResidenceTurnRecord* turn = GetTurnRecord();
  const int32_t income = turn != nullptr ? PaidAmount(turn->income, kind) : 0;
  // A negative income is taken as 0, since the unsigned cast would turn it into a huge number.
  const uint64_t i = income > 0 ? static_cast<uint64_t>(income) : 0;
  const uint64_t countdown = static_cast<uint64_t>(GetResourceCount(GetRealmPlayerRecord()));
  // Multiplying first keeps the fractions until the one division. With p = 100, d = 10, income 500
  // and countdown 4, kind 1 gives 220,000 / 200 = 1,100 and kind 4, divided by 100, gives 2,200.
  const uint64_t v = (p + d) * i * countdown / (kind <= 2 ? 200 : 100);
  const int64_t unit = GetParameterAInt(kParamTaskCostUnit);
  // Without a positive unit the value is returned unrounded, which also keeps the division below
  // from dividing by 0.
  if (unit <= 0) return SaturateToInt32(static_cast<int64_t>(v));
  // Rounding up would leave 0 at 0, so one whole unit is made the least factor.
  if (v == 0) return static_cast<int32_t>(unit);
  const uint64_t u = static_cast<uint64_t>(unit);
  // Rounds up to a whole multiple of the unit: 1,100 with a unit of 500 gives 1,599 / 500 = 3, so
  // 1,500.
  return SaturateToInt32(static_cast<int64_t>((v + u - 1) / u * u));
}

int32_t GetTaskCost(int32_t kind) {
  if (kind < 0 || kind >= kPlayerTaskKinds) return 0;
  const WorkRecord24* row = GetWorkRecord24(GetWorkRecord24Table(), kind);
  if (row == nullptr) return 0;
  // The row's fourth value is the kind's points factor; the first three
  // are the grants a chosen target pays out.
  const int64_t product = static_cast<int64_t>(row->values[kTaskPointsFactorValue]) * GetTaskFactor(kind);
  if (kind > 5) return SaturateToInt32(product);
  const ResidenceTurnRecord* turn = GetTurnRecord();
  // GetTaskFactor scaled with this same income, and dividing by it takes that out again. A row
  // value of 3 and a factor of 1,500 at income 500 give 4,500 / 500 = 9. Missing or non-positive
  // income divides by 1.
  int64_t income = turn != nullptr ? PaidAmount(turn->income, kind) : 1;
  if (income <= 0) income = 1;
  return SaturateToInt32(product / income);
}

bool IsTaskKindAvailable(int32_t kind) {
  const int32_t influence = GetPlayerOfficerValue();
  switch (kind) {
    case 12: return PlayerInfluenceLandOrderBelow(influence, -10) > 0;
    case 13:
    case 14: return CountPlayerInfluenceOfficers() <= 55;
    // The category is asked first, so the scan over all lands is skipped while it is closed. More
    // than 2 means that at least three lands must have an order of 10 or higher.
    case 15: return CategoryOpen(30) && OtherInfluenceLandsOrderAbove(influence, 9) > 2;
    case 16: return CategoryOpen(22) && CountRelations(influence, &RelationIsZero, 0) > 2;
    case 17: return CategoryOpen(23) && CountRelations(influence, &SecondRelationAtLeast, 50) > 2;
    case 18: return CategoryOpen(24) && CountRelations(influence, &SecondRelationAtLeast, 0) > 2;
    case 19: return CategoryOpen(28) && CountPlayerInfluenceOfficers() <= 57;
    case 20: return CategoryOpen(29) && CountRelations(influence, &SecondRelationAtLeast, -50) > 2;
    // Kinds 0..11 carry no condition; negative kinds and those above 20 are not available.
    default: return kind >= 0 && kind <= 11;
  }
}

// --------------------------------------------------------- the request scenes

bool IsScene10Candidate(int32_t officer) {
  for (const int32_t candidate : kScene10Candidates) {
    if (candidate == officer) return true;
  }
  return false;
}

int32_t PrepareRequestScene(TakenRequest* request) {
  // Every early return leaves the request unmarked, so the same request can be tried again later,
  // for example after the player's position has changed.
  if (request == nullptr || request->sceneStarted) return kRequestSceneNone;
  const RealmCalendarSlot* slot = GetLandSlot(request->landSlot);
  if (!IsLandRequestSet(slot)) return kRequestSceneNone;
  const LandRequestFields fields = ReadLandRequest(slot);
  int32_t officer = -1;
  const int32_t scene = ChooseRequestScene(fields.requestKind, fields.requester, &officer);
  if (scene < 0) return kRequestSceneNone;

  const RealmServices& services = GetRealmServices();
  int32_t words[kSceneWords];
  words[0] = scene;
  // The words after the scene number start at -1, so those that resolveEventActors leaves alone do
  // not hold stray stack values.
  for (int32_t i = 1; i < kSceneWords; ++i) words[i] = -1;
  services.resolveEventActors(1, scene, words + 1, officer, -1, -1);
  services.storeEventScene(words);
  services.raiseEventPresentationPending();
  // ChooseRequestScene tests this record, so the mark holds back the scene for other requests too,
  // while sceneStarted covers only this one.
  MarkUnlockRecord(scene);
  request->sceneStarted = true;
  return kRequestScenePrepared;
}

// ------------------------------------------------- taking an officer off a post

int32_t LookupOfficerValue(int32_t officer, const OfficerValueEntry* list) {
  if (list == nullptr) return -1;
  // The list is read to its full fixed length unless a match ends the search, so it must hold
  // kOfficerValueEntries entries. With duplicates, the first one counts.
  for (int32_t i = 0; i < kOfficerValueEntries; ++i) {
    if (list[i].officer == officer) return list[i].value;
  }
  return -1;
}

bool UnassignOfficerPost(int32_t officer, const OfficerValueEntry* list) {
  if (GetRealmPersonOfficer(officer) == nullptr) return false;
  const int32_t position = GetOfficerPosition(officer);
  // Positions 0, 1, 7 and 9 are refused before anything changes. Positions 5 and 6 pass, and such
  // an officer merely gets the position the list asks for.
  if (IsRulerPosition(position) || position == kPositionFree) return false;
  // Only a list value of 6 leads to position 6. Any other value, a missing entry or a null list
  // gives 5.
  const int32_t newPosition =
      LookupOfficerValue(officer, list) == kPositionRankAndFile ? kPositionRankAndFile : kPositionMember;
  const int32_t influence = GetOfficerInfluence(officer);
  // The influence keeps its own note of who holds posts 2 and 3, so it is emptied along with the
  // officer's position.
  if (position == kPositionPost2) SetInfluencePost2(influence, -1);
  if (position == kPositionPost3) SetInfluencePost3(influence, -1);
  if (position == kPositionLord) {
    // The followers are handed on before the officer's own land and position change.
    ReassignOfficerFollowers(officer);
    const int32_t land = GetOfficerLand(GetPlayerOfficerIndex());
    // A former lord moves to the player's land; if that is no valid land, he stays where he is.
    if (IsRealmLand(land)) SetOfficerLand(officer, land);
  }
  SetOfficerPosition(officer, newPosition);
  return true;
}
