// The council's procedure and the steps its labels run.
//
// Sections: shared helpers, scenes, goals and promotion, affinities and
// funds, the invasion, parts, the procedure.

#include "game/realm/residence/council_sequence.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/shared_random.h"
#include "game/app/achievements.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/war_council_ctrl_window.h"
#include "game/realm/events/council_record.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/ui/ui_state.h"
#include "sound/managers/se_manager.h"

namespace {

// ----------------------------------------------------------------- shared helpers

constexpr int32_t kInfluences = 40;
// Length of both a way of life and the player's plan, which are compared and copied value by
// value.
constexpr int32_t kPlanLevels = 4;
constexpr int32_t kPersonalValues = 100;
constexpr int32_t kExperienceLimit = 999999;
constexpr int32_t kFundsLimit = 999999;
// Cap for stored month numbers: the month of a refused promotion and the planned month of an
// invasion.
constexpr int32_t kMonthLimit = 999;
// decidePromotion answers with a code; from this value up there is no promotion to offer.
constexpr int32_t kNoPromotionCode = 10;
constexpr int32_t kParamPromotionInterval = 149;
constexpr int32_t kPromotionEventRuler = 408;
constexpr int32_t kPromotionEventFirstPost = 409;  // kinds 2..5: 409..412
constexpr int32_t kPromotionFollowUpEvent = 385;
constexpr int32_t kPromotionScene = 7;
constexpr int32_t kAchievementKind2 = 26;
constexpr int32_t kAchievementKind3 = 25;
constexpr int32_t kAchievementGoal = 8;
constexpr int32_t kCouncilEffect = 2649;
constexpr int32_t kCouncilSound = 11;
constexpr int32_t kCouncilTutorials = 1;
constexpr int32_t kRulerPlanTerm = 6;
constexpr int32_t kTextObjectionHeard = 1322;
constexpr int32_t kTextObjectionRefused = 1323;
constexpr int32_t kSceneObjectionHeardHigh = 239;
constexpr int32_t kSceneObjectionHeard = 240;
constexpr int32_t kSceneObjectionRefused = 241;
constexpr int32_t kHighRank = 5;
// Equals what the affinity formula gives for no distance and equal bands: (30 - 0) * 4 - 0 = 120.
constexpr int32_t kSelfAffinity = 120;
// Stands in for the band of a missing officer, on the player's side as well as on the other
// ruler's.
constexpr int32_t kMiddleVirtueBand = 2;

// The record is tested first, so the index is not asked for before a player exists. The helpers
// below pass the -1 through IsOfficer and answer -1 themselves.
int32_t PlayerOfficer() { return GetRealmPlayerRecord() != nullptr ? GetPlayerOfficerIndex() : -1; }

int32_t PlayerPosition() {
  const int32_t officer = PlayerOfficer();
  return IsOfficer(officer) ? GetOfficerPosition(officer) : -1;
}

int32_t PlayerInfluence() {
  const int32_t officer = PlayerOfficer();
  return IsOfficer(officer) ? GetOfficerInfluence(officer) : -1;
}

bool IsInfluence(int32_t influence) { return influence >= 0 && influence < kInfluences; }

// The player's lord: the officer the player follows.
int32_t PlayerLord() {
  const int32_t officer = PlayerOfficer();
  return IsOfficer(officer) ? GetOfficerLinkedOfficer(officer) : -1;
}

// The sum is taken in 64 bits so it cannot wrap before the clamp: 999990 + 25 gives 999999, and a
// sum below zero gives 0.
uint32_t AddExperience(uint32_t counter, int32_t amount) {
  const int64_t sum = static_cast<int64_t>(counter) + amount;
  return static_cast<uint32_t>(std::clamp<int64_t>(sum, 0, kExperienceLimit));
}

// A missing frame counts as not ready, which makes CouncilStep wait.
bool SceneReady(const ResidenceTurnController* c) {
  return c->windows.frame != nullptr && c->windows.frame->IsSceneReady();
}

// The personal values of an officer's way of life; false without them.
bool PersonalValuesOf(int32_t officer, int32_t values[kPlanLevels]) {
  const int32_t value = IsOfficer(officer) ? GetOfficerPersonalValue(officer) : -1;
  // On this early false the caller's array is untouched; callers zero it first and so go on with
  // four zeros.
  if (value < 0 || value >= kPersonalValues) return false;
  return GetResidenceTurnRules().getPersonalValues(value, values);
}

}  // namespace

// -------------------------------------------------------------------------- scenes

int32_t CouncilSceneIndex(int32_t request, int32_t position, bool direct) {
  // Columns: positions 0 and 1, 2..4, 5 and 6 under the ruler himself,
  // 5, 6.
  static constexpr int32_t kScenes[][5] = {
      {238, 237, 236, 235, 234}, {254, 255, 253, 252, 251}, {233, 232, 231, 230, 229},
      {249, 248, 247, -1, -1},   {246, 245, 244, 243, 242}, {249, 248, 247, -1, -1},
  };
  if (request < 0 || request >= static_cast<int32_t>(std::size(kScenes))) return -1;
  int32_t column = -1;
  if (position == 0 || position == 1) {
    column = 0;
  } else if (position >= 2 && position <= 4) {
    column = 1;
  } else if (position == 5 || position == 6) {
    // Under the ruler himself both positions share column 2; otherwise 5 maps to column 3 and 6 to
    // column 4.
    column = direct ? 2 : position - 2;
  }
  // A -1 can also come from the table: request 3 at position 6, not direct, reads column 4 and
  // finds no scene. RequestResidenceScene turns that into false.
  return column >= 0 ? kScenes[request][column] : -1;
}

// True means a scene was started and the council should wait for it. False means nothing was
// started, and the procedure goes straight on to its next label.
bool RequestResidenceScene(ResidenceTurnController* c, int32_t scene) {
  if (c == nullptr || scene < 0 || scene >= kResidenceScenes) return false;
  int32_t actors[kSceneActorWords];
  // Slots that the rules do not fill stay at -1.
  std::fill(std::begin(actors), std::end(actors), -1);
  int32_t stageSet = 0;
  int32_t look = 0;
  // The actors are resolved before anything starts, so a failure here leaves the controller
  // without a new event.
  if (!GetResidenceTurnRules().resolveSceneActors(scene, actors, &stageSet, &look)) return false;
  StartEventWithActorSlots(c, actors, scene, stageSet, look);
  return true;
}

namespace {

bool RequestPositionScene(ResidenceTurnController* c, int32_t request) {
  const int32_t influence = PlayerInfluence();
  // The test for a lord of at least 0 keeps two missing officers, both -1, from counting as a
  // match.
  const bool direct = IsInfluence(influence) && PlayerLord() >= 0 && PlayerLord() == GetInfluenceRuler(influence);
  return RequestResidenceScene(c, CouncilSceneIndex(request, PlayerPosition(), direct));
}

}  // namespace

bool RequestCouncilScene(ResidenceTurnController* c, bool flag) {
  return RequestPositionScene(c, flag ? kCouncilSceneMeeting : kCouncilSceneQuiet);
}

bool RequestCouncilSceneB(ResidenceTurnController* c) { return RequestPositionScene(c, kCouncilSceneHall); }

// ------------------------------------------------------------ goals and promotion

void EvaluateCouncilGoals(CouncilRecord* record) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  OfficerRecord* officer = GetPlayerRealmOfficer();
  if (record == nullptr || player == nullptr || officer == nullptr) return;
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  // Taken before the merit is added below, so the record holds the total from before this council.
  record->experience = static_cast<int32_t>(officer->live.total);
  int32_t sum = 0;
  for (int32_t goal = 0; goal < kCouncilGoals; ++goal) {
    int32_t cost = 0;
    int32_t fundA = 0;
    int32_t fundB = 0;
    // A goal that was not reached costs nothing, adds no merit and leaves its mark in the record
    // unchanged.
    if (!rules.evaluateGoal(goal, &cost, &fundA, &fundB)) continue;
    if (CounterBlock* purse = GetPlayerPurse()) {
      // Added in 64 bits and held to 0..999999, so a negative fund change cannot push the purse
      // below zero.
      purse->counter1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{purse->counter1} + fundA, 0, kFundsLimit));
      purse->counter2 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{purse->counter2} + fundB, 0, kFundsLimit));
    }
    AddPlayerGold(-cost);
    sum += GetResourceValueA(player, goal);
    record->goalAchieved[goal] = 1;
    // Dropped by the achievement block itself while a save slot is busy.
    UnlockAchievementFlag(kAchievementGoal);
  }
  // The same merit goes to three counters, each capped on its own: goals worth 300 and 200 give
  // 500, and a total of 999800 then stops at 999999.
  record->goalMerit = sum;
  officer->live.total = AddExperience(officer->live.total, sum);
  officer->live.counterA = AddExperience(officer->live.counterA, sum);
  officer->live.counterB = AddExperience(officer->live.counterB, sum);
}

bool IsPromotionOfferOpen(int32_t kind) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || kind < 1 || kind > 5) return false;
  // Kinds 1 to 5 use the small values 0 to 4. A value of 0 means no refusal is on file, so the
  // offer is open.
  const int32_t last = GetSmallValue(player, kind - 1);
  // The interval must be exceeded, not just reached: with a refusal in month 20 and an interval of
  // 12, the offer is still closed in month 32 and opens in month 33.
  return last == 0 || GetMonthCounter() - last > GetParameterAInt(kParamPromotionInterval);
}

namespace {

void StorePromotionMonth(int32_t kind) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || kind < 1 || kind > 5) return;
  SetSmallValue(player, kind - 1, std::min(GetMonthCounter(), kMonthLimit));
}

// The kind is written only when an offer is really made, so a promotion that was never offered
// does not count as refused unless an older kind is still in the record.
bool PromotionRefused(const CouncilRecord* record) {
  return record->promotionKind >= 1 && record->promotionAccepted == 0;
}

}  // namespace

// ----------------------------------------------------------- affinities and funds

bool ComputeCouncilAffinities(int32_t influence, int32_t affinities[kInfluences]) {
  // Reads the plan bytes, so it belongs after the plan has been chosen or taken from the lord.
  // Before that the bytes are the zeros left by ClearPlan.
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (!IsInfluence(influence) || affinities == nullptr || player == nullptr) return false;
  const int32_t officer = PlayerOfficer();
  const int32_t own = IsOfficer(officer) ? GetOfficerValueBand(officer) : kMiddleVirtueBand;
  for (int32_t other = 0; other < kInfluences; ++other) {
    if (other == influence) {
      affinities[other] = kSelfAffinity;
      continue;
    }
    const int32_t ruler = GetInfluenceRuler(other);
    // Stays at zero for a ruler without personal values; the distance is then simply the sum of
    // the player's plan bytes.
    int32_t values[kPlanLevels] = {};
    (void)PersonalValuesOf(ruler, values);
    int32_t distance = 0;
    for (int32_t i = 0; i < kPlanLevels; ++i) distance += std::abs(GetResourceByte(player, i) - values[i]);
    const int32_t band = IsOfficer(ruler) ? GetOfficerValueBand(ruler) : kMiddleVirtueBand;
    // Example: plan 3, 1, 2, 4 against values 1, 1, 3, 4 has distance 2 + 0 + 1 + 0 = 3. With
    // bands one apart the affinity is 27 * 4 - 50 = 58. The result is not clamped and can be
    // negative.
    affinities[other] = (30 - distance) * 4 - 50 * std::abs(band - own);
  }
  return true;
}

// Pays the officer named as commander in the influence's army state. PlanCouncilInvasion writes
// that officer and a heard objection may replace him, so the procedure calls this only after both.
// The plan's own funds are copied here, not reduced.
void PayPlanFundsToLeader() {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  const InfluenceTable* table = GetInfluenceTable();
  const int32_t influence = PlayerInfluence();
  if (player == nullptr || table == nullptr || !IsInfluence(influence)) return;
  OfficerRecord* leader = GetRealmOfficer(table->records[influence].state.stateOfficer);
  if (leader == nullptr) return;
  // The plan block's first word is no amount; its two funds follow it.
  const CounterBlock amounts{0, player->resources.counters.counter1, player->resources.counters.counter2};
  AddWithHistory(&leader->live.counters, &amounts);
}

// ---------------------------------------------------------------- the invasion

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kNeighbours = 5;
// The highest month PlanCouncilInvasion can store, so dropping a plan moves it to the very end of
// the range.
constexpr int32_t kDroppedPlanMonth = 999;
constexpr int32_t kGovernorPosition = 4;

bool IsLand(int32_t land) { return land >= 0 && land < kLands; }

// Looks only in the neighbour list of `a`; callers pass the target land there and their own land
// as `b`. A land without a record has no neighbours.
bool AreNeighbours(int32_t a, int32_t b) {
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), a);
  for (int32_t i = 0; side != nullptr && i < kNeighbours; ++i) {
    if (side->five[i] == b) return true;
  }
  return false;
}

// The lands `influence` holds next to `land`, in land order.
int32_t OwnLandsBeside(int32_t influence, int32_t land, int32_t out[kLands]) {
  int32_t count = 0;
  for (int32_t own = 0; own < kLands; ++own) {
    // At most one entry per land, so an array of kLands always has room.
    if (GetLandHolderInfluence(own) == influence && AreNeighbours(land, own)) out[count++] = own;
  }
  return count;
}

// An empty list gives -1 without drawing a random number.
int32_t Draw(const int32_t* values, int32_t count) {
  return count > 0 ? values[RandomInt(static_cast<uint32_t>(count))] : -1;
}

// Where `commander` leads from against `target`: the land he governs when
// it lies beside the target, else one of the influence's lands beside it.
int32_t StagingLand(int32_t influence, int32_t commander, int32_t target) {
  // Only position 4 is asked for a governed land; any other commander goes straight to the draw
  // among the lands beside the target.
  if (IsOfficer(commander) && GetOfficerPosition(commander) == kGovernorPosition) {
    const int32_t governed = GetHeldLandOfGovernor(commander);
    if (IsLand(governed) && AreNeighbours(target, governed)) return governed;
  }
  int32_t own[kLands];
  return Draw(own, OwnLandsBeside(influence, target, own));
}

int8_t LandByte(int32_t land) { return static_cast<int8_t>(IsLand(land) ? land : -1); }

}  // namespace

// Writes a new invasion plan into the influence's army state. It takes the best scored target,
// sets a month, finds that target's weakest bordering land, draws a commander and derives from him
// the land he starts from. Without a valid target it returns before writing, so the earlier plan
// stays as it was.
void PlanCouncilInvasion(int32_t influence) {
  InfluenceTable* table = GetInfluenceTable();
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (table == nullptr || !IsInfluence(influence)) return;
  int32_t targets[kInfluences];
  int32_t scores[kInfluences];
  // The count is capped at the room in the two arrays, whatever the rules report.
  const int32_t listed = std::min(GetResidenceTurnRules().listInvasionTargets(influence, targets, scores), kInfluences);
  int32_t target = -1;
  int32_t best = 0;
  for (int32_t i = 0; i < listed; ++i) {
    // The first valid target is taken whatever its score, and a later one must beat it outright:
    // scores 40, 70, 70 choose the second entry.
    if (!IsInfluence(targets[i]) || (target >= 0 && scores[i] <= best)) continue;
    target = targets[i];
    best = scores[i];
  }
  if (target < 0) return;
  InfluenceRecord& record = table->records[influence];
  const int32_t month = GetMonthCounter();
  // A hostile relation does not bring the invasion forward into the past.
  const int32_t relation = std::max<int32_t>(GetInfluenceRelation(&record, target)->relation, 0);
  // The draw adds 1 to 4 months. In month 30 a relation of 5 gives 36 to 39, while a relation of
  // -20 counts as 0 and gives 31 to 34.
  const int32_t planned = month + relation + static_cast<int32_t>(RandomInt(4)) + 1;
  // The lands are weighed in the order the border list finds them, so of
  // equally weak lands the one it finds first is attacked.
  int32_t foreign[kRealmLandListRoom];
  const int32_t borders = ListAdjacentForeignLands(foreign, influence);
  int32_t land = -1;
  int32_t fewest = 0;
  for (int32_t i = 0; i < borders; ++i) {
    const int32_t candidate = foreign[i];
    // If none of the target's lands touch the influence, `land` stays -1. The plan is still
    // written, with a month and a commander but with -1 for both lands.
    if (GetLandHolderInfluence(candidate) != target) continue;
    const int32_t officers = CountLandInfluenceOfficers(candidate);
    if (land < 0 || officers < fewest) {
      land = candidate;
      fewest = officers;
    }
  }
  // Room for the three leading officers and one holder for each land, the most the two loops below
  // can add.
  int32_t commanders[3 + kLands];
  int32_t count = 0;
  for (const int32_t leader : {int32_t{record.leader}, int32_t{record.second}, int32_t{record.third}}) {
    if (IsOfficer(leader)) commanders[count++] = leader;
  }
  if (IsLand(land)) {
    int32_t own[kLands];
    const int32_t beside = OwnLandsBeside(influence, land, own);
    for (int32_t i = 0; i < beside; ++i) {
      const int32_t holder = GetLandHolder(own[i]);
      // Duplicates are kept: a leader who also holds a land beside the target has two entries in
      // the draw.
      if (IsOfficer(holder)) commanders[count++] = holder;
    }
  }
  const int32_t commander = Draw(commanders, count);
  // EvaluateCouncilGoals adds these values up as merit, so they may be cleared only after that
  // evaluation, which comes earlier in the procedure.
  for (int32_t goal = 0; goal < kCouncilGoals; ++goal) SetResourceValueA(player, goal, 0);
  // This is the wait plus three months: planned 38 in month 30 gives 11. Beyond 999 the count
  // keeps its earlier value.
  if (planned - month + 3 <= kMonthLimit) SetResourceCount(player, planned - month + 3);
  InfluenceState& army = record.state;
  army.counts[0] = static_cast<uint16_t>(std::min(planned, kMonthLimit));
  army.counts[1] = 0;
  army.stateOfficer = static_cast<int16_t>(commander);
  // Chosen after the commander, because a governor prefers his own land as the starting point.
  army.landBytes[0] = LandByte(IsLand(land) ? StagingLand(influence, commander, land) : -1);
  army.landBytes[1] = LandByte(land);
}

// Changes the plan that PlanCouncilInvasion has just written, so it must run after it. An
// objection either drops the plan or names another commander and target land.
void ApplyCouncilObjection(int32_t influence, int32_t land, int32_t officer, bool drop) {
  InfluenceTable* table = GetInfluenceTable();
  if (table == nullptr || !IsInfluence(influence)) return;
  InfluenceState& army = table->records[influence].state;
  if (drop) {
    // Only the month changes; the commander and both lands stay in the army state.
    army.counts[0] = kDroppedPlanMonth;
  } else if (IsOfficer(officer) && IsLand(land)) {
    army.stateOfficer = static_cast<int16_t>(officer);
    army.landBytes[1] = LandByte(land);
    // The new commander's governed land is used when he has one; otherwise a land of the influence
    // beside the new target is drawn, or -1 if there is none.
    int32_t governed = GetOfficerPosition(officer) == kGovernorPosition ? GetHeldLandOfGovernor(officer) : -1;
    if (!IsLand(governed)) {
      int32_t own[kLands];
      governed = Draw(own, OwnLandsBeside(influence, land, own));
    }
    army.landBytes[0] = LandByte(governed);
  }
  // Counted for a dropped plan and a changed one alike, and also when the officer or land was not
  // valid and nothing changed.
  GetResidenceTurnRules().countObjection();
}

// -------------------------------------------------------------------------- parts

bool OpenCouncilPart(ResidenceTurnController* c, int32_t part, CWarCouncilCtrlWindow* council, int32_t waiting) {
  if (council == nullptr) return false;
  // These two parts are messages in the residence frame, not children of the council window, so
  // they need a controller with a frame. CouncilStep also watches the frame to see when they are
  // over.
  if (part == kCouncilPartObjectionHeard || part == kCouncilPartObjectionRefused) {
    IResidenceScene* frame = c != nullptr ? c->windows.frame : nullptr;
    if (frame == nullptr) return false;
    const int32_t row = part == kCouncilPartObjectionHeard ? kTextObjectionHeard : kTextObjectionRefused;
    frame->OpenMessage(GetSystemText(row), -1.0f, council, &CWarCouncilCtrlWindow::ChildClosed);
    council->openChild = waiting;
    return true;
  }
  // The page's officer, page number and mode are set before OpenPart is called at the end.
  if (part == kCouncilPartLevelUp) {
    council->levelUpOfficer = PlayerOfficer();
    council->levelUpPage = 0;
    council->levelUpMode = kCouncilLevelUpMode;
  }
  // Cleared on each opening, so the objection label cannot act on the outcome of an earlier
  // council.
  if (part == kCouncilPartObjection) council->objection = CouncilObjectionOutcome{};
  council->ClearInputChild();
  return council->OpenPart(part, waiting);
}

// Works without a window too: the record is reset in either case.
void ResetCouncilSequence(CWarCouncilCtrlWindow* council) {
  if (council != nullptr) {
    council->openChild = kCouncilNoPart;
    council->resumeLabel = kCouncilLabelStart;
    council->pauseCounter = 0;
    council->pauseByte = 0;
  }
  ResetCouncilRecord(GetCouncilRecord());
}

// ---------------------------------------------------------------------- the procedure

namespace {

// Built anew in each CouncilStep, so it must hold no progress of its own. What has to last lives
// in the council window, the record and the player record. Its opening and starting methods return
// true when the council has something to wait for.
struct CouncilRun {
  ResidenceTurnController* c;
  CWarCouncilCtrlWindow* council;
  CouncilRecord* record;
  const ResidenceTurnRules& rules;

  // The part opened; true when the council now waits for it.
  bool Open(int32_t part) { return OpenCouncilPart(c, part, council, part); }

  bool StartEvent(int32_t id) {
    rules.startStrategyEvent(&c->runner, id);
    // An event that did not start gives false, and the procedure goes on to the next label in the
    // same step.
    return c->runner.running != 0;
  }

  // Any one chosen goal is enough. With none, the start label skips evaluation, level-up and
  // promotion and goes directly to the plan.
  bool HasPendingGoal() const {
    const RealmPlayerRecord* player = GetRealmPlayerRecord();
    for (int32_t goal = 0; goal < kCouncilGoals; ++goal) {
      const int32_t id = GetResourceChoice(player, goal);
      if (id >= 0 && id < kCouncilGoalIds) return true;
    }
    return false;
  }

  // Runs at the plan label, before the player chooses or the lord's values are taken, so nothing
  // from the last plan carries over into the new one.
  void ClearPlan() {
    RealmPlayerRecord* player = GetRealmPlayerRecord();
    if (player == nullptr) return;
    player->resources.counters = CounterBlock{};
    SetResourceCount(player, 0);
    for (int32_t i = 0; i < kPlanLevels; ++i) SetResourceByte(player, i, 0);
  }

  // A subordinate's plan is his lord's way of life.
  void TakeLordsPlan() {
    RealmPlayerRecord* player = GetRealmPlayerRecord();
    int32_t values[kPlanLevels] = {};
    // Without a lord or his values, the plan keeps the zeros set by ClearPlan.
    if (player == nullptr || !PersonalValuesOf(PlayerLord(), values)) return;
    for (int32_t i = 0; i < kPlanLevels; ++i) {
      // Plan levels are stored as bytes; the clamp keeps a value such as 300 from wrapping to 44.
      SetResourceByte(player, i, static_cast<uint8_t>(std::clamp(values[i], 0, 255)));
    }
  }

  // The slots go where the event's actions read them, the realm's event
  // context, as well as into the runner; the start has reset both.
  void StartFollowUpEvent() {
    const int32_t player = PlayerOfficer();
    rules.startStrategyEvent(&c->runner, kPromotionFollowUpEvent);
    StrategyEventContext* context = GetStrategyEventContext();
    const int32_t slots[] = {player, record->promotedOfficer, -1, player, -1, 0, 0, 0};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(slots)); ++i) {
      c->runner.state.officerSlots[i] = slots[i];
      if (context != nullptr) context->state.officerSlots[i] = slots[i];
    }
  }

  // Label 2483 with an objection: true when it was heard.
  bool ObjectionHeard() {
    const CouncilObjectionOutcome& o = council->objection;
    // A negative chance is raised to 0 before the conversion to unsigned, which would otherwise
    // make it huge.
    if (!RandomPercent(static_cast<uint32_t>(std::max(o.chance, 0)))) return false;
    ApplyCouncilObjection(PlayerInfluence(), o.land, o.officer, o.dropPlan != 0);
    return true;
  }

  bool HeardScene() {
    const OfficerRecord* officer = GetPlayerRealmOfficer();
    // Only ranks from 6 up roll for the other scene; for lower ranks no random number is drawn.
    const bool high = officer != nullptr && officer->live.rank > kHighRank && RandomPercent(50);
    return RequestResidenceScene(c, high ? kSceneObjectionHeardHigh : kSceneObjectionHeard);
  }

  // One label; true when the council waits after it. Sets the next label.
  bool Run(int32_t* label, bool* finished) {
    const int32_t position = PlayerPosition();
    // Each step that goes on writes the next label before it opens or starts anything. When the
    // step then waits, the council resumes behind it and does not run it a second time.
    switch (*label) {
      case kCouncilLabelStart:
        // The label is left at the start here, since no part of the procedure has run.
        if (!IsCouncilDue()) {
          *finished = true;
          return true;
        }
        if (!HasPendingGoal()) {
          *label = kCouncilLabelPlan;
          return false;
        }
        // Evaluated before the part opens, so the record already holds the marks and the merit
        // when it is shown.
        EvaluateCouncilGoals(record);
        *label = kCouncilLabelLevelUp;
        return Open(kCouncilPartEvaluation);
      case kCouncilLabelLevelUp:
        rules.buildMonthStatistics();
        record->levelsGained = rules.playerLevelUp();
        *label = kCouncilLabelPromotion;
        // The part opens only when a level was gained; otherwise the walk continues to the
        // promotion.
        return record->levelsGained > 0 && Open(kCouncilPartLevelUp);
      case kCouncilLabelPromotion: {
        // Cleared before each offer, so an earlier acceptance cannot be taken for the answer to
        // this one.
        record->promotionAccepted = 0;
        rules.buildMonthStatistics();
        int32_t kind = -1;
        int32_t officer = -1;
        // The code goes into the same field that EvaluateCouncilGoals used for the experience
        // total, which is overwritten here.
        record->experience = rules.decidePromotion(&kind, &officer);
        *label = kCouncilLabelMeritCheck;
        if (record->experience >= kNoPromotionCode || !IsPromotionOfferOpen(kind)) return false;
        record->promotionKind = kind;
        record->promotedOfficer = officer;
        if (kind == 1) {
          *label = kCouncilLabelPromotionAccepted;
          return StartEvent(kPromotionEventRuler);
        }
        *label = kCouncilLabelPostAccepted;
        // The kind counts on from the first post: kind 2 starts event 409 + 0, and kind 4 starts
        // 411.
        return StartEvent(kPromotionEventFirstPost + kind - 2);
      }
      case kCouncilLabelPromotionAccepted:
        *label = kCouncilLabelPromotionEnded;
        // A declined offer skips the follow-up event and falls through to the label that files the
        // refusal.
        if (record->promotionAccepted == 0) return false;
        StartFollowUpEvent();
        return c->runner.running != 0;
      case kCouncilLabelPostAccepted:
        *label = kCouncilLabelPostEnded;
        if (record->promotionAccepted == 0) return false;
        if (record->promotionKind == 2) UnlockAchievementFlag(kAchievementKind2);
        if (record->promotionKind == 3) UnlockAchievementFlag(kAchievementKind3);
        return RequestResidenceScene(c, kPromotionScene);
      case kCouncilLabelPromotionEnded:
      case kCouncilLabelPostEnded:
        // Both branches of the promotion meet here. Only a refusal stores the month, which keeps
        // IsPromotionOfferOpen closed for that kind until the interval has passed.
        if (record->promotionAccepted == 0) StorePromotionMonth(record->promotionKind);
        *label = kCouncilLabelMeritCheck;
        return false;
      case kCouncilLabelMeritCheck:
        *label = kCouncilLabelPlan;
        // The part opens only if the merit check agrees; a refused promotion is passed in as part
        // of that check.
        return rules.checkCouncilMerit(PromotionRefused(record), record->meritWords) && Open(kCouncilPartPromotion);
      case kCouncilLabelPlan:
        ClearPlan();
        // Starts the pause that CouncilStep counts down before it continues. The step returns true
        // even when no scene could start, so the pause is kept in any case.
        council->pauseByte = 1;
        council->pauseCounter = 0;
        rules.playEffect(kCouncilEffect);
        (void)PlaySe(kCouncilSound, nullptr, 0, 1.0f, 0.0f, 0.0f);
        (void)GetRealmServices().showTutorials(kCouncilTutorials);
        (void)RequestPositionScene(c, kCouncilSceneA);
        *label = kCouncilLabelSceneB;
        return true;
      case kCouncilLabelSceneB:
        *label = kCouncilLabelPlanChoice;
        return RequestPositionScene(c, kCouncilSceneB);
      case kCouncilLabelPlanChoice:
        *label = kCouncilLabelPlanScene;
        // Positions 0 and 1 choose the plan themselves in a part. Everyone else takes it over
        // without waiting.
        if (position == 0 || position == 1) return Open(kCouncilPartStrategicPlan);
        TakeLordsPlan();
        return false;
      case kCouncilLabelPlanScene:
        *label = kCouncilLabelInvasion;
        return RequestCouncilSceneB(c);
      case kCouncilLabelInvasion: {
        const int32_t influence = PlayerInfluence();
        int32_t affinities[kInfluences] = {};
        // Runs for every position, as long as the player's influence is valid, and needs the plan
        // settled by the labels before it.
        if (ComputeCouncilAffinities(influence, affinities)) rules.councilQueueStep(influence, affinities);
        if (position >= 2 && position <= 6) {
          PlanCouncilInvasion(influence);
          // Positions 2 to 4 may object before the funds are paid. Positions 5 and 6 see the
          // policy part instead and go from there directly to the payment.
          if (position <= 4) {
            *label = kCouncilLabelObjection;
            return Open(kCouncilPartObjection);
          }
          *label = kCouncilLabelPayFunds;
          return Open(kCouncilPartInvaderPolicy);
        }
        // Positions 0 and 1 plan no invasion here, so their count is this fixed term instead of
        // one derived from an invasion month. A position outside 0 to 6 gets neither.
        if (position == 0 || position == 1) SetResourceCount(GetRealmPlayerRecord(), kRulerPlanTerm);
        *label = kCouncilLabelFinalView;
        return RequestCouncilScene(c, true);
      }
      case kCouncilLabelObjection:
        if (council->objection.objected == 0) {
          *label = kCouncilLabelPayFunds;
          return false;
        }
        // The objection is applied to the army state inside this call, before the scene and
        // message that report it.
        if (ObjectionHeard()) {
          *label = kCouncilLabelObjectionHeard;
          return HeardScene();
        }
        *label = kCouncilLabelObjectionRefused;
        return RequestResidenceScene(c, kSceneObjectionRefused);
      case kCouncilLabelObjectionHeard:
        *label = kCouncilLabelHeardShown;
        return Open(kCouncilPartObjectionHeard);
      case kCouncilLabelObjectionRefused:
        *label = kCouncilLabelRefusedShown;
        return Open(kCouncilPartObjectionRefused);
      // All ways of positions 2 to 6 meet here, with or without an objection. By now the commander
      // is final, so the funds reach the right officer.
      case kCouncilLabelHeardShown:
      case kCouncilLabelRefusedShown:
      case kCouncilLabelPayFunds:
        PayPlanFundsToLeader();
        *label = kCouncilLabelFinalView;
        return RequestCouncilScene(c, true);
      case kCouncilLabelFinalView:
        *label = kCouncilLabelTargets;
        return RequestPositionScene(c, kCouncilSceneFinal);
      case kCouncilLabelTargets:
        *label = kCouncilLabelFinished;
        return Open(kCouncilPartPoliticalTarget);
      case kCouncilLabelFinished:
        *finished = true;
        return true;
      default:
        // A label no step knows (a damaged saved label) ends the council
        // rather than holding the turn.
        *finished = true;
        return true;
    }
  }
};

// Step 2: the running event stepped; a battle it enters ends the frame
// with the label kept. True while the council waits for the event.
bool StepCouncilEvent(ResidenceTurnController* c, CWarCouncilCtrlWindow* council, CouncilRecord* record) {
  if (c->runner.running == 0) return false;
  // Once this exit code is set the event is not stepped further, but the council still waits for
  // it.
  if (c->exitCode == kExitResidence) return true;
  const bool ended = ResidenceTurnStep(&c->runner);
  // Tested before the end of the event counts, because a battle leaves the frame. The label goes
  // into the record, since the window that holds it does not last across the battle.
  if (c->runner.outcome == kEventOutcomeBattle) {
    record->savedLabel = council->resumeLabel;
    LeaveForBattle(c);
    return true;
  }
  return !ended;
}

}  // namespace

// Called once per step of the residence; true means the council is over, or that there is no
// controller or window to run it with. In order it serves the pause, a label kept across a battle,
// a running event and an open part. Only when none of these holds it back does it walk the labels
// until one has to wait.
bool CouncilStep(ResidenceTurnController* c, CWarCouncilCtrlWindow* council) {
  if (c == nullptr || council == nullptr) return true;
  CouncilRecord* record = GetCouncilRecord();
  if (council->pauseByte != 0) {
    council->pauseCounter += GetStepTicks();
    // Time is counted in ticks, not calls. The step in which the count reaches the limit continues
    // at once.
    if (council->pauseCounter < kCouncilPauseTicks) return false;
    council->pauseByte = 0;
  }
  // The label kept across a battle is taken back before the event runs on:
  // an event that fights again in this frame must keep it, not the new
  // window's 0, or the council would start over and pay its goals twice.
  if (record->savedLabel > 0) {
    council->resumeLabel = record->savedLabel;
    record->savedLabel = 0;
  }
  if (StepCouncilEvent(c, council, record)) return false;
  // The objection messages are the frame's: they are over once it has
  // none open, whether or not their close call came.
  if ((council->openChild == kCouncilPartObjectionHeard || council->openChild == kCouncilPartObjectionRefused) &&
      c->windows.frame != nullptr && c->windows.frame->IsMessageFinished()) {
    council->openChild = kCouncilNoPart;
  }
  // Waits for the scene to be ready and for any open part to close.
  if (!SceneReady(c) || council->openChild != kCouncilNoPart) return false;
  CouncilRun run{c, council, record, GetResidenceTurnRules()};
  bool finished = false;
  // Every label moves on, so the walk ends within the number of labels.
  for (int32_t i = 0; i < 32; ++i) {
    // The walk changes resumeLabel in place, so after a break it already names the label where the
    // next step continues.
    if (run.Run(&council->resumeLabel, &finished)) break;
  }
  return finished;
}
