#pragma once
// The stratagem board: the 20 stratagems running in a battle, each started
// from an officer's item slot, with the rows of the stratagem table they
// run and the army timers and strength bonus they leave behind.
//
// Sections: the stratagem rows, the records and the board, the board's
// life, starting a record, army timers and bonus.
//
// The board lives for one battle scene (made with the battle systems,
// published as the board pointer until they are released). It is stepped
// on the thread that steps the battle frame, before the AI worker is
// kicked; the AI worker starts records through BattleAiServices while the
// stepping thread waits for it.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StratagemEffectRecord;

// ------------------------------------------------------------ stratagem rows
inline constexpr int32_t kStratagemIds = 128;  // ids 0..127 are valid in a record
inline constexpr int32_t kStratagemRowEffects = 3;
inline constexpr int32_t kStratagemWeathers = 21;
// Activation modes.
inline constexpr int32_t kActivateAtOnce = -1;
inline constexpr int32_t kActivateGathering = 0;
inline constexpr int32_t kActivateTrap = 1;

// The row of stratagem `stratagem` in the battle's stratagem table; null
// without the table or for an id that has no row.
const StratagemEffectRecord* GetStratagemRow(int32_t stratagem);

// The row's fields by meaning (row null: 0, or -1 where -1 means none).
struct StratagemEffect {
  int32_t kind;
  int32_t parameters[3];
};
StratagemEffect StratagemRowEffect(const StratagemEffectRecord* row, int32_t entry);
int32_t StratagemDuration(const StratagemEffectRecord* row);        // seconds
int32_t StratagemReuseDelay(const StratagemEffectRecord* row);      // seconds; -1 never
int32_t StratagemActivationMode(const StratagemEffectRecord* row);  // -1 at once when null
int32_t StratagemGatheringCount(const StratagemEffectRecord* row);
int32_t StratagemTimeLimit(const StratagemEffectRecord* row);  // seconds
int32_t StratagemBaseCount(const StratagemEffectRecord* row);  // above 20 reads as 0
int32_t StratagemCampSelection(const StratagemEffectRecord* row);
int32_t StratagemFireMode(const StratagemEffectRecord* row);
int32_t StratagemTargetSelection(const StratagemEffectRecord* row);
// The limit word beside the target selection: the side-wide army timers
// of target selection 1 are set only while it is below 2.
int32_t StratagemLimitWord(const StratagemEffectRecord* row);
int32_t StratagemRadius(const StratagemEffectRecord* row);
int32_t StratagemSceneId(const StratagemEffectRecord* row);
int32_t StratagemNoticeMode(const StratagemEffectRecord* row);
int32_t StratagemNoticeKind(const StratagemEffectRecord* row);
int32_t StratagemRange(const StratagemEffectRecord* row);         // signed 16-bit range word
int32_t StratagemChance(const StratagemEffectRecord* row);        // percent
// The same word as the computer's stratagem use reads it: the n of a
// one-in-n skip (0 without a row).
int32_t StratagemRarity(const StratagemEffectRecord* row);
// The stratagem's class (0..20 name a level index of the parameter rows;
// -1 without a row): the first 16-bit word after the effect entries.
int32_t StratagemClass(const StratagemEffectRecord* row);
uint32_t StratagemConditionMask(const StratagemEffectRecord* row);
int32_t StratagemWeatherBonus(const StratagemEffectRecord* row, int32_t weather);  // 0 outside 0..20
bool StratagemHasEffectKind(const StratagemEffectRecord* row, int32_t kind);

// ------------------------------------------------- the records and the board
inline constexpr int32_t kStratagemRecords = 20;
inline constexpr int32_t kStratagemChosenArmies = 3;
inline constexpr int32_t kNoBattleObject = -1;
// Record states.
inline constexpr int32_t kStratagemEmpty = -1;
inline constexpr int32_t kStratagemNew = 0;
inline constexpr int32_t kStratagemWaiting = 1;
inline constexpr int32_t kStratagemSceneWaiting = 2;
inline constexpr int32_t kStratagemTimed = 3;
inline constexpr int32_t kStratagemCleared = 4;
// A record in use whose state is this or more is taken like a free one.
inline constexpr int32_t kStratagemReusableState = 128;

struct ActiveStratagem {
  int32_t state;
  hxgl::S_VECTOR4 point;
  int32_t itemSlot;   // 0..5 of the caster's set-up entry; -1 none
  int32_t stratagem;  // 0..127; -1 none
  int32_t unit;        // the casting unit; 150 none (-1 while free)
  int32_t caster;      // 250 none
  int32_t targetArmy;  // named by the general notice; 250 none
  int32_t base;        // used by an effect; 20 none
  int32_t thirdArmy;   // 250 none
  int32_t battleObject;  // -1 none
  int32_t side;          // the caster's side; 2 none
  int32_t timer;         // ticks
  int32_t counterWord;
  uint32_t startFrame;  // mode frame counter when a gathering started
  uint8_t chosen[kStratagemChosenArmies];  // 250 none
  uint8_t fireApplied;
  uint8_t objectCounterChoice;
  uint8_t spareByte;
  uint8_t failed;
  uint8_t spareByte2;
  int32_t lastWord;
};

struct StratagemBoard {
  uint8_t noticePosted;
  ActiveStratagem records[kStratagemRecords];
  // Per side the seconds left to its gathering stratagem (-1 none).
  int32_t remainingSeconds[2];
  // Per base the stage fire effect a fire on every base placed; -1 none.
  int32_t fireIds[20];
};
// The board is the battle's stratagem instance set: its records are the
// instances the casts start and the runner steps.
using StratagemInstanceSet = StratagemBoard;

// ---------------------------------------------------------- the board's life
// A record back to its empty values.
void ResetActiveStratagem(ActiveStratagem* record);
// Every record empty, no fire, no remaining seconds.
void ConstructStratagemInstanceSet(StratagemBoard* board);
// The battle's board (made once, kept until released); null outside a
// battle scene.
StratagemBoard* AllocStratagemBoard();
StratagemBoard* GetStratagemBoard();
void ReleaseStratagemBoard();
// Record `index` (0..19) of `board`; null for a null board or another index.
ActiveStratagem* GetActiveStratagem(StratagemBoard* board, int32_t index);

// ----------------------------------------------------------- starting a record
// Starts the stratagem of item slot `slot` (0..5) of army `army`'s set-up
// entry (armies 0..41) aimed at `point` (null: (0, 0, 0, 1)). A stratagem
// with an effect of kind 31 takes its side's own record (index = side) when
// that record is free; others the first free record, a record in a state of
// 128 or more counting as free. Returns the record index; -1 when no record
// is free (for kind 31: its side's record still runs), the slot
// holds no stratagem, or the army, slot or board are not valid.
inline constexpr int32_t kSideOwnRecordKind = 31;
int32_t AllocStratagemRecord(int32_t army, StratagemBoard* board, int32_t slot, const hxgl::S_VECTOR4* point);
// The place (0..5) of stratagem `stratagem` among the six item slots of
// army `army`'s set-up entry (armies 0..41), the first one holding it;
// kNoStratagemItemSlot when none does or for another army.
inline constexpr int32_t kNoStratagemItemSlot = 6;
int32_t FindStratagemItemSlot(int32_t army, int32_t stratagem);
// Starts stratagem `stratagem` (0..127) cast by army `caster` (0..249)
// with its unit `unit` (150 none) at `point` (null: (0, 0, 0, 1)): the
// record is taken as AllocStratagemRecord takes it, and gets the
// stratagem's item slot in the caster's set-up entry (6 when the entry
// holds none), the caster's side, no target army and timer 0. Returns the
// record index; -1 when no record is free or the stratagem, caster or
// board are not valid.
int32_t CreateStratagemInstance(int32_t caster, StratagemBoard* board, int32_t stratagem, int32_t unit,
                                const hxgl::S_VECTOR4* point);
// The form by unit: the caster is the army of unit `unit`'s group (-1 for
// a unit without a group in an army).
int32_t CreateStratagemInstanceForUnit(StratagemBoard* board, int32_t stratagem, int32_t unit,
                                       const hxgl::S_VECTOR4* point);

// ------------------------------------------------------- looking records up
// Only a record naming a stratagem (0..127) is looked at.
// Whether army `caster` has a stratagem waiting on the board (state 1).
bool HasActiveEntryForKey(const StratagemBoard* board, int32_t caster);
// The first record of side `side` whose stratagem has an effect of kind 31
// (the side's own record); -1 when none.
int32_t FindEntryWithKind31(const StratagemBoard* board, int32_t side);
// Whether side `side` has a gathering stratagem (activation mode 0) new or
// waiting on the board.
bool HasFreeEntryForKey(const StratagemBoard* board, int32_t side);

// ------------------------------------------------------- army timers and bonus
inline constexpr int32_t kNoStratagemTimer = 26;
inline constexpr int32_t kStratagemBonusKind = 10;
inline constexpr int32_t kMostStratagemBonus = 150;
// The army timer (0..24) a stratagem sets; 26 when it sets none.
int32_t StratagemTimerIndex(int32_t stratagem);
// The stratagem of army timer `timer` (0..24); -1 otherwise.
int32_t StratagemOfTimer(int32_t timer);
// Army `army`'s AI record gets the best strength bonus of its running
// timers' kind-10 effects: 100 + the highest first parameter (at most
// 150), with that timer's end frame (0 and 100 when none runs).
void RefreshArmyStratagemBonus(int32_t army);

// ------------------------------------------------------------ army requests
struct AiRequestRecord;
// An AI request ordering army `army` to order `order` against base `base`
// (20 none) after `delay` ticks: at the origin, no policy, target army,
// side or node, the stratagems' lifetime of 18,000 ticks.
inline constexpr int32_t kStratagemRequestLifetime = 18000;
AiRequestRecord StratagemArmyRequest(int32_t army, int32_t order, int32_t base, int32_t delay);
