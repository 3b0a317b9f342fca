#pragma once
// The small operations the residence and strategy screens call on the
// realm directly: the affinity of two officers, whether a command category
// is open to the player, the clamped setters of officer counters and purse
// amounts, the strategy control's step change, the shared event
// presentation record and the influences' colour and style.
//
// Sections: officers, influences, the calendar, commands, purses, the
// strategy control, the event presentation.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

struct CounterBlock;

// ------------------------------------------------------------------ officers
// How officer a stands towards officer b: 100 - 50 x the distance of their
// value bands - 4 x the sum of the distances of the four attribute bytes
// of their way-of-life rows (the rows of their personal values). 100 when
// an officer lies outside 0..2102 or a personal value outside 0..99. The
// screens show it as the fraction (affinity / 100 + 1) / 2.
int32_t GetOfficerAffinity(int32_t a, int32_t b);
// Officer 0..2102 gains b + c merit, c on counter A and b on counter B.
// Nothing for another officer or an amount outside 0..999,999; each field
// stays within 0..999,999.
void AddOfficerMeritAndCounters(int32_t officer, int32_t b, int32_t c);
// Merit, counter A and counter B of the player's officer; 0 without one.
int32_t GetPlayerMerit();
int32_t GetPlayerCounterA();
int32_t GetPlayerCounterB();
// The player's officer's display name; the empty text without one.
const char* GetPlayerOfficerName();
// The officer's level (its rank byte, 1..10) is 10.
bool IsOfficerLevel10(int32_t officer);

// Achievement type 1, 2 or 3 raises achievement flag 24, 26 or 25; another
// type nothing.
void RecordAchievementByType(int32_t type);

// Some land is held by nobody (its holder lies outside 0..2102).
bool HasFreeLand();

// ---------------------------------------------------------------- influences
// A sort order (MergeSortIds' IdOrder: the left one goes after the right
// one) of influence ids by the group of their rulers: officers 0..99
// first, then officers 850..2049, then every other ruler, an influence
// without one and an id outside 0..39. Equal groups are not ordered.
bool CompareInfluencesByRulerGroup(const int32_t* left, const int32_t* right);
// The style index (the record's colour word, 0..12) of influence 0..39;
// -1 for another influence, without the influence table or for a word
// that names no style.
int32_t GetInfluenceStyleIndex(int32_t influence);
// A colour index no influence of the realm's table holds yet (the home
// land rule of the influence table); -1 without the table.
int32_t FindFreeRealmColourIndex();
// The style a colour index gives an influence: entry `colour` of the
// 24-entry style table (the home lands' colours); 7 for a colour outside
// 0..23, -1 for an entry that names no style 0..12.
int32_t GetColourStyle(int32_t colour);

// -------------------------------------------------------------- the calendar
// The calendar's three choice bytes (the stage sets the start-up copies
// from the player's officer): byte 0 takes 0..80, bytes 1 and 2 take 0..80
// or -1 (stored as 255). Another value or choice, or no calendar, changes
// nothing.
inline constexpr int32_t kCalendarChoiceBytes = 3;
inline constexpr int32_t kCalendarLastChoice = 80;
void SetCalendarChoiceByte(int32_t choice, int32_t value);

// ------------------------------------------------------------------ commands
// Some command definition whose success kind (its category for the task
// rules) is `category` is on in the weapon index's command set and allows
// the player's position 0..9. False without the index or such a position.
bool IsCommandCategoryOpen(int32_t category);

// -------------------------------------------------------------------- purses
// Amount 0, 1 or 2 of `purse` set to `amount` when it lies within
// -999,999..999,999; otherwise, and for a null purse, nothing.
void SetPurseAmount0(CounterBlock* purse, int32_t amount);
void SetPurseAmount1(CounterBlock* purse, int32_t amount);
void SetPurseAmount2(CounterBlock* purse, int32_t amount);

// ----------------------------------------------------- the strategy control
inline constexpr int32_t kStrategyStepCommandMenu = 6;
// The strategy control moved from `oldStep` to `newStep`: entering the
// command menu rebuilds the weapon index's command sets (the side may have
// changed since), when the index exists, and resets the realm screens'
// selection record (ResetRealmUiSelection). Any other change does nothing.
void OnStrategyStepChange(int32_t newStep, int32_t oldStep);

// ---------------------------------------------------- the event presentation
// What the residence screens show of the running strategy event: the
// current message (its number and eight actor pairs) and the current scene
// (its number and nine actor pairs), the presentation's two step counters
// and two action words, and the control window that shows it. Actor words
// hold (officer, value) pairs, -1 for an empty one.
inline constexpr int32_t kPresentationMessageWords = 16;
inline constexpr int32_t kPresentationSceneWords = 18;
inline constexpr int32_t kPresentationLastMessage = 399;
inline constexpr int32_t kPresentationLastScene = 39;

struct EventPresentation {
  int32_t message = 0;
  int32_t messageActors[kPresentationMessageWords];
  int32_t scene = 0;
  int32_t sceneActors[kPresentationSceneWords];
  int32_t counters[2] = {};
  int32_t actions[2] = {-1, -1};
  void* controller = nullptr;

  EventPresentation();
};

// Made once on the program heap, then reset (an existing record is only
// reset). False when the heap has no room.
bool CreateEventPresentation();
// Null until CreateEventPresentation.
EventPresentation* GetEventPresentation();
// Message and scene numbers and the counters 0, every actor word and both
// action words -1; the control window is kept. Nothing for null.
void ResetEventPresentation(EventPresentation* presentation);
// Back to the program heap; the pointer cleared.
void ReleaseEventPresentation();
// Message 0..399 and its sixteen actor words stored into the record.
// False, with the record as it was, for a null record or pairs or another
// message.
bool StorePresentationMessage(EventPresentation* presentation, int32_t message,
                              const int32_t pairs[kPresentationMessageWords]);
// Scene 0..39 and its eighteen actor words (`words`: the scene number,
// then the nine pairs) stored into the record. False, with the record as
// it was, for a null record or words or another scene.
bool StorePresentationScene(EventPresentation* presentation, const int32_t words[1 + kPresentationSceneWords]);
