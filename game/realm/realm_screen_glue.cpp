/*
 * Gives the realm screens guarded reads and writes of officers, influences, purses and the
 * calendar, plus one shared record of the event being shown. The setters check every argument
 * before they write, so a refused call leaves the record as it was. Entering the command menu
 * rebuilds the command sets, and the category test later reads those sets. The event record must
 * be created first, is then reset or filled by the store calls, and is handed back to the program
 * heap by its release.
 */
#include "game/realm/realm_screen_glue.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

#include "engine/core/memory/program_heap.h"

#include "game/data/state/achievement_hook.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_screen_values.h"
#include "game/realm/weapon_index.h"

namespace {

constexpr int32_t kAffinityNeutral = 100;
constexpr int32_t kBandWeight = 50;
constexpr int32_t kAttributeWeight = 4;
constexpr int32_t kAttributeBytes = 4;
constexpr int32_t kCounterLimit = 999999;
constexpr int32_t kPurseLimit = 999999;
constexpr int32_t kPositions = 10;
constexpr int32_t kTopLevel = 10;

// The index is tested before the personal value is read, so a bad officer gives null here and the
// neutral affinity in GetOfficerAffinity.
const StrategyEventRecord* WayOfLifeRow(int32_t officer) {
  return IsOfficer(officer) ? GetPersonalValueRecord(GetOfficerPersonalValue(officer)) : nullptr;
}

// The sum is taken in 64 bits so that it cannot wrap before the cap is applied: 999,990 + 20 gives
// 999,999. There is no lower bound, so the amount must not be negative; AddOfficerMeritAndCounters
// checks that first.
uint32_t AddCounter(uint32_t value, int32_t amount) {
  const int64_t sum = static_cast<int64_t>(value) + amount;
  return static_cast<uint32_t>(sum > kCounterLimit ? kCounterLimit : sum);
}

// Both ends are allowed. The purse setters refuse an amount outside them instead of clamping it,
// so the purse keeps its old amount.
bool IsPurseAmount(int32_t amount) { return amount >= -kPurseLimit && amount <= kPurseLimit; }

}  // namespace

// ------------------------------------------------------------------ officers

int32_t GetOfficerAffinity(int32_t a, int32_t b) {
  // Bands 1 and 3 with attribute differences that add up to 10 give 100 - 50 x 2 - 4 x 10 = -40.
  // The result is not clamped, so callers must accept negative values; two officers with equal
  // bands and equal bytes reach the top value of 100.
  const StrategyEventRecord* rowA = WayOfLifeRow(a);
  const StrategyEventRecord* rowB = WayOfLifeRow(b);
  if (rowA == nullptr || rowB == nullptr) return kAffinityNeutral;
  int32_t spread = 0;
  for (int32_t i = 0; i < kAttributeBytes; ++i) spread += std::abs(rowA->bytes[i] - rowB->bytes[i]);
  const int32_t bands = std::abs(GetOfficerValueBand(a) - GetOfficerValueBand(b));
  return kAffinityNeutral - kBandWeight * bands - kAttributeWeight * spread;
}

void AddOfficerMeritAndCounters(int32_t officer, int32_t b, int32_t c) {
  OfficerRecord* record = GetRealmOfficer(officer);
  // One bad amount refuses the whole call, so the total never moves here without its counters. The
  // limits also keep b + c at 1,999,998 or less, which fits the signed parameter of AddCounter.
  if (record == nullptr || b < 0 || b > kCounterLimit || c < 0 || c > kCounterLimit) return;
  // With b = 300 and c = 200 the total gains 500, counter A 200 and counter B 300. Each field
  // meets the cap by itself, so a capped total can be less than the sum of the two counters.
  record->live.total = AddCounter(record->live.total, b + c);
  record->live.counterA = AddCounter(record->live.counterA, c);
  record->live.counterB = AddCounter(record->live.counterB, b);
}

int32_t GetPlayerMerit() {
  const OfficerRecord* player = GetPlayerRealmOfficer();
  return player != nullptr ? static_cast<int32_t>(player->live.total) : 0;
}

int32_t GetPlayerCounterA() {
  const OfficerRecord* player = GetPlayerRealmOfficer();
  return player != nullptr ? static_cast<int32_t>(player->live.counterA) : 0;
}

int32_t GetPlayerCounterB() {
  const OfficerRecord* player = GetPlayerRealmOfficer();
  return player != nullptr ? static_cast<int32_t>(player->live.counterB) : 0;
}

const char* GetPlayerOfficerName() { return GetOfficerNameText(GetPlayerOfficerIndex()); }

bool IsOfficerLevel10(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && record->live.rank == kTopLevel;
}

void RecordAchievementByType(int32_t type) {
  // Indexed by type - 1, and the flags do not rise with the type: type 2 raises 26 and type 3
  // raises 25. Sorting this table would swap the two.
  constexpr int32_t kFlags[] = {24, 26, 25};
  if (type >= 1 && type <= 3) ReportAchievementEvent(kFlags[type - 1]);
}

bool HasFreeLand() {
  // The list is filled just for its count; the buffer needs the full list room because
  // ListFreeLands writes the lands into it.
  int32_t lands[kRealmLandListRoom];
  return ListFreeLands(lands) > 0;
}

// ---------------------------------------------------------------- influences

namespace {

// An id outside the realm is passed on as ruler -1, so it is ranked like an influence without a
// ruler and needs no case of its own in the sort.
int32_t InfluenceRulerGroup(int32_t influence) {
  return GetOfficerGroupRank(IsRealmInfluence(influence) ? GetInfluenceRuler(influence) : -1);
}

}  // namespace

bool CompareInfluencesByRulerGroup(const int32_t* left, const int32_t* right) {
  // The sort asks whether the left id goes after the right one, hence the greater-than: the lower
  // group rank comes first. Equal ranks answer false in both directions, as a strict order must.
  return InfluenceRulerGroup(*left) > InfluenceRulerGroup(*right);
}

int32_t GetInfluenceStyleIndex(int32_t influence) {
  const InfluenceRecord* record = GetRealmInfluence(influence);
  // The colour word is checked as well as the record, so a caller that tests for -1 can use any
  // other result as an index below kInfluenceColourLimit.
  if (record == nullptr || record->colour < 0 || record->colour >= kInfluenceColourLimit) return -1;
  return record->colour;
}

int32_t FindFreeRealmColourIndex() {
  const InfluenceTable* table = GetInfluenceTable();
  // The result is a colour index, not yet a style; GetColourStyle takes it to find the style.
  return table != nullptr ? ChooseHomeLand(table) : -1;
}

int32_t GetColourStyle(int32_t colour) { return GetHomeLandColour(colour); }

// -------------------------------------------------------------- the calendar

void SetCalendarChoiceByte(int32_t choice, int32_t value) {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr || choice < 0 || choice >= kCalendarChoiceBytes) return;
  // Byte 0 must always name a choice, while bytes 1 and 2 may be emptied with -1.
  const int32_t lowest = choice == 0 ? 0 : -1;
  if (value < lowest || value > kCalendarLastChoice) return;
  // The cast stores -1 as 255, so a reader of these bytes has to test for 255 and not for a
  // negative number.
  calendar->weaponSlots[choice] = static_cast<uint8_t>(value);
}

// ------------------------------------------------------------------ commands

bool IsCommandCategoryOpen(int32_t category) {
  const WeaponIndexBlock* index = GetWeaponIndex();
  const int32_t player = GetPlayerOfficerIndex();
  if (index == nullptr || !IsOfficer(player)) return false;
  const int32_t position = GetOfficerPosition(player);
  if (position < 0 || position >= kPositions) return false;
  // A definition counts when its bit is set, its success kind matches and the player's position is
  // allowed, all in the same row. The first such row ends the search. The bits are as fresh as the
  // last BuildCommandSets, which OnStrategyStepChange runs on entering the command menu.
  for (int32_t k = 0; k < kCommandDefinitionCount; ++k) {
    const WorkRecord220* row = GetCommandDefinition(k);
    if (row == nullptr || !IsCommandBitSet(index, k)) continue;
    if (ReadCommandDefinition(row).successKind == category && IsPositionAllowed(position, row)) return true;
  }
  return false;
}

// -------------------------------------------------------------------- purses

void SetPurseAmount0(CounterBlock* purse, int32_t amount) {
  if (purse != nullptr && IsPurseAmount(amount)) purse->counter0 = amount;
}

void SetPurseAmount1(CounterBlock* purse, int32_t amount) {
  if (purse != nullptr && IsPurseAmount(amount)) purse->counter1 = amount;
}

void SetPurseAmount2(CounterBlock* purse, int32_t amount) {
  if (purse != nullptr && IsPurseAmount(amount)) purse->counter2 = amount;
}

// ----------------------------------------------------- the strategy control

void OnStrategyStepChange(int32_t newStep, int32_t oldStep) {
  // Staying in the menu (6 to 6) is no entry, so it neither rebuilds the sets nor drops the
  // player's selection. A move from 5 to 6 does both, and the selection is reset even when there
  // is no index.
  if (newStep == oldStep || newStep != kStrategyStepCommandMenu) return;
  if (WeaponIndexBlock* index = GetWeaponIndex()) BuildCommandSets(index);
  // A selection left from the previous visit would preselect a command
  // the rebuilt sets may no longer hold.
  ResetRealmUiSelection();
}

// ---------------------------------------------------- the event presentation

namespace {

// Owned here and allocated from the program heap; null before the first create and again after the
// release.
EventPresentation* g_presentation = nullptr;

}  // namespace

// The two actor arrays have no initializer in the struct, so they are filled here; without this
// they would hold indeterminate values instead of the empty mark -1.
EventPresentation::EventPresentation() {
  std::fill(std::begin(messageActors), std::end(messageActors), -1);
  std::fill(std::begin(sceneActors), std::end(sceneActors), -1);
}

bool CreateEventPresentation() {
  if (g_presentation == nullptr) {
    // The record is built in place on heap memory, so it must be ended by ReleaseEventPresentation
    // and not by delete.
    void* memory = GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(sizeof(EventPresentation)), 16);
    if (memory == nullptr) return false;
    g_presentation = new (memory) EventPresentation;
  }
  ResetEventPresentation(g_presentation);
  return true;
}

EventPresentation* GetEventPresentation() { return g_presentation; }

void ResetEventPresentation(EventPresentation* presentation) {
  if (presentation == nullptr) return;
  // Assigning a fresh record also sets the controller to null, so the pointer is saved first and
  // put back afterwards.
  void* controller = presentation->controller;
  *presentation = EventPresentation{};
  presentation->controller = controller;
}

void ReleaseEventPresentation() {
  if (g_presentation == nullptr) return;
  // The destructor is called by hand because placement new made the record. Clearing the pointer
  // lets a later create allocate again, but a pointer fetched earlier through GetEventPresentation
  // is no longer valid.
  g_presentation->~EventPresentation();
  GetProgramHeap().heap.Free(g_presentation);
  g_presentation = nullptr;
}

bool StorePresentationMessage(EventPresentation* presentation, int32_t message,
                              const int32_t pairs[kPresentationMessageWords]) {
  // All checks come before the first write, so the number and its actors change together or not at
  // all. The array size in the parameter is not enforced by the language: the caller must supply
  // sixteen readable words.
  if (presentation == nullptr || pairs == nullptr || message < 0 || message > kPresentationLastMessage) return false;
  presentation->message = message;
  std::copy(pairs, pairs + kPresentationMessageWords, presentation->messageActors);
  return true;
}

bool StorePresentationScene(EventPresentation* presentation, const int32_t words[1 + kPresentationSceneWords]) {
  // The null test has to stand before words[0] is read. The caller must supply nineteen words, the
  // scene number and the eighteen actor words copied from words + 1.
  if (presentation == nullptr || words == nullptr || words[0] < 0 || words[0] > kPresentationLastScene) return false;
  presentation->scene = words[0];
  std::copy(words + 1, words + 1 + kPresentationSceneWords, presentation->sceneActors);
  return true;
}
