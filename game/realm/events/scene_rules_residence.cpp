/*
 * Looks up a scene key in a sorted compile-time table and runs the matching rule, which changes
 * realm records and fills in the scene request. RunResidenceSceneRule finds the row by binary
 * search and hands the row's parameter to the routine. The rules read officers, land, building
 * kind, item or weapon from the event's slots through a few shared helpers. They test what they
 * need before the first change, since a refusal must leave nothing half done. The friendship
 * arithmetic sits in two functions that touch no record, and the retirement count at the end
 * stands apart from the table.
 */
#include "game/realm/events/scene_rules_residence.h"

#include <algorithm>
#include <iterator>

#include "engine/core/shared_random.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/events/strategy_event_resolution.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_accessors.h"

namespace {

// These index the event's one array of officer slots, which also carries ids that are not
// officers. A land, building kind, item or weapon read from it needs a range check of its own.
constexpr int32_t kResidenceSlotMain = 0;
constexpr int32_t kResidenceSlotSecond = 1;
constexpr int32_t kResidenceSlotThird = 2;
constexpr int32_t kResidenceSlotLand = 10;
constexpr int32_t kResidenceSlotBuilding = 12;
constexpr int32_t kResidenceSlotItem = 14;
constexpr int32_t kResidenceSlotWeapon = 15;

// ChangeFriendshipBy can reach 10, while RaiseFriendshipStep lifts nobody past 9 and merely leaves
// an officer who already has 10 as he is.
constexpr int32_t kFriendshipLowest = 1;
constexpr int32_t kFriendshipTop = 10;
constexpr int32_t kFriendshipStepCap = 9;
constexpr int32_t kFriendshipStep = 2;

// Row numbers for GetParameterAInt, not amounts: the gains come from the parameter table, so
// another number here picks another row.
constexpr int32_t kParamAllianceTerm = 6;
constexpr int32_t kParamBuildingMerit = 63;
constexpr int32_t kParamLandMerit = 65;
constexpr int32_t kParamLandValue = 66;
constexpr int32_t kParamDevelopmentMerit = 126;

constexpr int32_t kBuildingKinds = 16;
// A land record keeps two building places, whatever its place count says.
constexpr int32_t kBuildingPlaces = 2;
constexpr int32_t kFacilitySlotsPerLand = 8;
constexpr int32_t kOfficer1700GenderDraw = 50;

bool IsSlotOfficer(const StrategyEventContext* context, int32_t slot) {
  return IsOfficer(GetEventOfficerSlot(context, slot));
}

// Sets the two speakers and nothing else; -1 stands for no officer. A rule that shows a land, a
// number or an item has to set that field itself.
void Speak(DirectionSceneRequest* request, int32_t first, int32_t second) {
  request->firstOfficer = first;
  request->secondOfficer = second;
}

// A slot 0 without an officer record is passed over silently, so the land rules still play their
// scene, just without the gain.
void AddSlotCounterB(const StrategyEventContext* context, int32_t amount) {
  if (OfficerRecord* record = GetRealmOfficer(GetEventOfficerSlot(context, kResidenceSlotMain))) {
    AddOfficerCounterB(&record->live.counterB, &record->live.sumB, amount);
  }
}

// The land of slot 10 with its record; null otherwise.
LandRecord* SlotLand(const StrategyEventContext* context) {
  // The range is tested before the record is fetched, and the null answer serves the land rules as
  // their one refusal test.
  const int32_t land = GetEventOfficerSlot(context, kResidenceSlotLand);
  return land >= 0 && land < kLandCount ? GetLandRecord(land) : nullptr;
}

// The request of a land rule: (slot 0, none) and the land.
void ShowLand(const StrategyEventContext* context, DirectionSceneRequest* request) {
  Speak(request, GetEventOfficerSlot(context, kResidenceSlotMain), -1);
  request->land = GetEventOfficerSlot(context, kResidenceSlotLand);
}

// Both slots are tested before the first write, so a refusal leaves the speakers alone. The same
// officer in both slots is accepted.
bool SpeakPair(const StrategyEventContext* context, DirectionSceneRequest* request, int32_t second) {
  if (!IsSlotOfficer(context, kResidenceSlotMain) || !IsSlotOfficer(context, second)) return false;
  Speak(request, GetEventOfficerSlot(context, kResidenceSlotMain), GetEventOfficerSlot(context, second));
  return true;
}

// What a grant rule owns: the slot holding the id, the ids it takes, the
// owned-set setter and the request field that shows it.
struct GrantKind {
  int32_t slot;
  int32_t limit;
  void (*own)(int32_t id, RealmPlayerRecord* record, bool set);
  // A pointer to member, so that the one Grant body can write either equipItem or weapon.
  int32_t DirectionSceneRequest::*shown;
};
constexpr GrantKind kGrantItem{kResidenceSlotItem, kRealmEquipItems, &SetEquipmentItemFlag,
                               &DirectionSceneRequest::equipItem};
constexpr GrantKind kGrantWeapon{kResidenceSlotWeapon, kRealmWeaponIds, &SetWeaponFlag,
                                 &DirectionSceneRequest::weapon};

// With `named`, slot 0 must hold an officer, who becomes the second speaker; without it the slot
// is not looked at and the speakers stay as they were. The tests all stand before the call of
// `own`, because nothing here takes an ownership flag back.
bool Grant(const StrategyEventContext* context, DirectionSceneRequest* request, const GrantKind& kind, bool named) {
  const int32_t id = GetEventOfficerSlot(context, kind.slot);
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || id < 0 || id >= kind.limit) return false;
  if (named && !IsSlotOfficer(context, kResidenceSlotMain)) return false;
  kind.own(id, player, true);
  if (named) request->secondOfficer = GetEventOfficerSlot(context, kResidenceSlotMain);
  request->*kind.shown = id;
  return true;
}

// ---------------------------------------------------------------- the key table

constexpr int32_t ResidenceKey(int32_t event, int32_t step, int32_t scene) {
  // The step is the last decimal digit, so keys stay distinct while the step is 0..9 and the scene
  // is below kDirectionScenes, and they sort by event, then scene, then step. Were
  // kDirectionScenes 300, event 205, scene 107, step 2 would give (61,500 + 107) x 10 + 2 =
  // 616,072.
  return (event * kDirectionScenes + scene) * 10 + step;
}

struct ResidenceSceneRule {
  int32_t key;
  SceneRuleRoutine routine;
  // Handed to the routine unchanged. FriendshipChange reads it as a realm parameter row; the other
  // routines in the table ignore it.
  int32_t parameter;
};

// Ascending by key. The friendship rows carry the realm parameter row of
// their change.
constexpr ResidenceSceneRule kResidenceSceneRules[] = {
    {ResidenceKey(16, 0, 16), &PairFriendshipUp, 0},
    {ResidenceKey(17, 0, 16), &PairMainSecond, 0},
    {ResidenceKey(21, 0, 44), &RandomGenderOfficer1700, 0},
    {ResidenceKey(34, 0, 52), &PairMainThird, 0},
    {ResidenceKey(35, 0, 52), &PairMainThird, 0},
    {ResidenceKey(38, 0, 23), &GainWeapon, 0},
    {ResidenceKey(39, 0, 24), &GainItem, 0},
    {ResidenceKey(44, 0, 124), &GainWeaponBit, 0},
    {ResidenceKey(45, 0, 125), &GainItemQuiet, 0},
    {ResidenceKey(50, 0, 23), &GainWeapon, 0},
    {ResidenceKey(51, 0, 24), &GainItem, 0},
    {ResidenceKey(77, 0, 141), &PairMainSecond, 0},
    {ResidenceKey(87, 0, 76), &PairMainSecond, 0},
    {ResidenceKey(105, 0, 80), &PairMainSecond, 0},
    {ResidenceKey(106, 0, 83), &PairMainSecond, 0},
    {ResidenceKey(205, 2, 107), &FriendshipChange, 103},
    {ResidenceKey(207, 2, 111), &FriendshipChange, 97},
    {ResidenceKey(209, 2, 115), &FriendshipChange, 91},
    {ResidenceKey(211, 2, 119), &FriendshipChange, 85},
    {ResidenceKey(215, 2, 214), &FriendshipChange, 103},
    {ResidenceKey(217, 2, 214), &FriendshipChange, 103},
    {ResidenceKey(261, 0, 72), &BuildingOnLand, 0},
    {ResidenceKey(262, 0, 143), &LandDevelopment, 0},
    {ResidenceKey(275, 0, 86), &PairWithValue, 0},
    {ResidenceKey(277, 0, 74), &LandValueAndMerit, 0},
    {ResidenceKey(448, 0, 47), &PickCandidateOfficer, 0},
    {ResidenceKey(496, 0, 132), &PickCandidateOfficer, 0},
};

// Equal neighbours fail too, because the binary search would reach just the first of two rows with
// one key. A row added out of order thus stops the build instead of becoming impossible to find at
// run time.
constexpr bool IsAscending() {
  for (size_t i = 1; i < std::size(kResidenceSceneRules); ++i) {
    if (kResidenceSceneRules[i - 1].key >= kResidenceSceneRules[i].key) return false;
  }
  return true;
}
static_assert(IsAscending());

struct ResidenceKeyList {
  int32_t keys[std::size(kResidenceSceneRules)];
  // The array is zeroed first because constexpr constructors before C++20 must initialise every
  // member. Copying the keys out of the rule table means a new row appears in both without a
  // second edit.
  constexpr ResidenceKeyList() : keys() {
    for (size_t i = 0; i < std::size(kResidenceSceneRules); ++i) keys[i] = kResidenceSceneRules[i].key;
  }
};
constexpr ResidenceKeyList kResidenceKeyList;

}  // namespace

// --------------------------------------------------------- the friendship steps

int32_t ChangeFriendshipBy(int32_t friendship, int32_t amount) {
  // Widened so that no amount wraps the sum.
  const int64_t changed = static_cast<int64_t>(friendship) + amount;
  // The upper limit holds for any amount, the lower one just for a negative amount: 9 + 3 gives
  // 10, 3 - 5 gives 1, and 0 + 0 stays 0.
  if (changed > kFriendshipTop) return kFriendshipTop;
  if (amount < 0 && changed < kFriendshipLowest) return kFriendshipLowest;
  return static_cast<int32_t>(changed);
}

int32_t RaiseFriendshipStep(int32_t friendship) {
  // Caught before the general step, which would carry 8 to 10.
  if (friendship == kFriendshipStepCap - 1 || friendship == kFriendshipStepCap) return kFriendshipStepCap;
  const int32_t raised = friendship + kFriendshipStep;
  // 7 becomes 9, while 10 stays 10 because 12 is out of range. The lower test matters for odd
  // input: -5 would become -3 and so comes back as -5.
  return raised >= kFriendshipLowest && raised <= kFriendshipTop ? raised : friendship;
}

// --------------------------------------------------------------- speaker rules

bool PickCandidateOfficer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // The index comes from the event state and is tested before it is used on the parameter slots.
  const int32_t index = context->state.actionIndex;
  if (index < 0 || index >= kActionParamSlots) return false;
  const int32_t candidate = context->paramSlots[index].words[0];
  if (!IsOfficer(candidate)) return false;
  // Slot 0 is an output here, where the other speaker rules read it. Code that reads the slot
  // afterwards finds the candidate.
  context->state.officerSlots[kResidenceSlotMain] = candidate;
  Speak(request, -1, candidate);
  return true;
}

bool PairMainSecond(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return SpeakPair(context, request, kResidenceSlotSecond);
}

bool PairMainThird(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return SpeakPair(context, request, kResidenceSlotThird);
}

bool PairWithValue(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Unlike the pair rules above, this one does not test the slots and cannot refuse; a slot
  // without an officer is passed on as it is.
  Speak(request, GetEventOfficerSlot(context, kResidenceSlotMain), GetEventOfficerSlot(context, kResidenceSlotSecond));
  request->firstNumber = GetParameterAInt(kParamAllianceTerm);
  request->secondNumber = 0;
  return true;
}

// ------------------------------------------------------------ friendship rules

bool FriendshipChange(StrategyEventContext* context, DirectionSceneRequest* request, int32_t parameter) {
  OfficerRecord* record = GetRealmOfficer(GetEventOfficerSlot(context, kResidenceSlotMain));
  if (record == nullptr) return false;
  // The cast to a byte loses nothing, since a friendship that starts at 0 or more ends within
  // 0..10 whatever the parameter says.
  record->live.rank = static_cast<uint8_t>(ChangeFriendshipBy(record->live.rank, GetParameterAInt(parameter)));
  Speak(request, GetEventOfficerSlot(context, kResidenceSlotMain), -1);
  return true;
}

bool PairFriendshipUp(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Both records are fetched before either is raised, so a missing second officer cannot leave the
  // first one raised while the scene is refused.
  OfficerRecord* main = GetRealmOfficer(GetEventOfficerSlot(context, kResidenceSlotMain));
  OfficerRecord* second = GetRealmOfficer(GetEventOfficerSlot(context, kResidenceSlotSecond));
  if (main == nullptr || second == nullptr) return false;
  main->live.rank = static_cast<uint8_t>(RaiseFriendshipStep(main->live.rank));
  // The same officer in both slots is raised once.
  if (second != main) second->live.rank = static_cast<uint8_t>(RaiseFriendshipStep(second->live.rank));
  Speak(request, GetEventOfficerSlot(context, kResidenceSlotMain), GetEventOfficerSlot(context, kResidenceSlotSecond));
  return true;
}

// ----------------------------------------------------------------- grant rules

bool GainItem(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Grant(context, request, kGrantItem, true);
}

bool GainItemQuiet(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Grant(context, request, kGrantItem, false);
}

bool GainWeapon(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Grant(context, request, kGrantWeapon, true);
}

bool GainWeaponBit(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return Grant(context, request, kGrantWeapon, false);
}

// --------------------------------------------------------- land and officer rules

bool LandValueAndMerit(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  LandRecord* land = SlotLand(context);
  if (land == nullptr) return false;
  // Nothing can refuse from here on: the land's value moves even when slot 0 holds no officer.
  AddLandAdjustment(land, GetParameterAInt(kParamLandValue));
  AddSlotCounterB(context, GetParameterAInt(kParamLandMerit));
  ShowLand(context, request);
  return true;
}

bool BuildingOnLand(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  LandRecord* land = SlotLand(context);
  if (land == nullptr) return false;
  const int32_t landIndex = GetEventOfficerSlot(context, kResidenceSlotLand);
  const int32_t kind = GetEventOfficerSlot(context, kResidenceSlotBuilding);
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), landIndex);
  // A land without a table row counts as having no places, so nothing is built but the scene still
  // plays. A count of 5 gives 2 and a count of 1 gives 1, which keeps the loop within the two
  // place bytes.
  const int32_t places = side != nullptr ? std::min<int32_t>(side->byte12, kBuildingPlaces) : 0;
  if (kind >= 0 && kind < kBuildingKinds) {
    for (int32_t place = 0; place < places; ++place) {
      if (land->stateBytes[place] != 0) continue;
      land->stateBytes[place] = static_cast<uint8_t>(kind);
      // Facility slots run in blocks of eight per land: land 5, place 1 gives 5 x 8 + 1 = 41. The
      // field keeps its earlier value when no place takes the building.
      request->facilitySlot = landIndex * kFacilitySlotsPerLand + place;
      // Stopping at the first free place keeps one event from putting the same building into both.
      break;
    }
  }
  AddSlotCounterB(context, GetParameterAInt(kParamBuildingMerit));
  ShowLand(context, request);
  return true;
}

bool LandDevelopment(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (SlotLand(context) == nullptr) return false;
  // This call takes the land's index, so the record fetched above serves purely as the check.
  AddLandDevelopment(GetEventOfficerSlot(context, kResidenceSlotLand));
  const int32_t merit = GetParameterAInt(kParamDevelopmentMerit);
  AddSlotCounterB(context, merit);
  // The running sum takes the merit a second time, only while the sum stays
  // within 0..999,999 (no clamp: a sum that would leave the range is kept).
  if (OfficerRecord* record = GetRealmOfficer(GetEventOfficerSlot(context, kResidenceSlotMain))) {
    // Must follow AddSlotCounterB, whose result it builds on. With a merit of 40, a sum of 100
    // ends at 180 while the counter gains 40; a sum of 999,950 goes to 999,990 and stays there, as
    // 1,000,030 is out of range.
    AddOfficerRunningSumWithin(&record->live.sumB, merit);
  }
  ShowLand(context, request);
  return true;
}

bool RandomGenderOfficer1700(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  OfficerRecord* officer1700 = GetRealmOfficer(kRealmOfficer1700);
  // Tested before the draw, so a refused scene takes no number from the shared generator.
  if (!IsSlotOfficer(context, kResidenceSlotMain) || officer1700 == nullptr) return false;
  officer1700->master.byteD = NextRandom() % 100 >= kOfficer1700GenderDraw ? 1 : 0;
  Speak(request, GetEventOfficerSlot(context, kResidenceSlotMain), -1);
  return true;
}

// ---------------------------------------------------------------- the key table

bool RunResidenceSceneRule(int32_t key, StrategyEventContext* context, DirectionSceneRequest* request) {
  // The rules use both pointers without a test of their own and rely on this one.
  if (context == nullptr || request == nullptr) return false;
  const ResidenceSceneRule* end = std::end(kResidenceSceneRules);
  const ResidenceSceneRule* found =
      std::lower_bound(std::begin(kResidenceSceneRules), end, key,
                       [](const ResidenceSceneRule& rule, int32_t k) { return rule.key < k; });
  // The search gives the first row whose key is not below the wanted one, which may be a neighbour
  // or the end. The end has to be ruled out before the row is read.
  if (found == end || found->key != key) return false;
  return found->routine(context, request, found->parameter);
}

const int32_t* GetResidenceSceneRuleKeys(int32_t* count) {
  // The count may be left out by passing null. The returned array has static storage, so it stays
  // valid and is not the caller's to free.
  if (count != nullptr) *count = static_cast<int32_t>(std::size(kResidenceKeyList.keys));
  return kResidenceKeyList.keys;
}

// ------------------------------------------------------------ the retirement count

int32_t CountOfficer1700Retirement() {
  // Without a live copy the answer is 0, the same as for a count that never moved. Once the
  // maximum is held, further calls return it unchanged.
  GameProgressCopy* live = SelectProgressCopy(GetGameProgressData(), false);
  return live != nullptr ? AddClampedUInt8(&live->countA, 1, 0, kProgressCountAMax) : 0;
}
