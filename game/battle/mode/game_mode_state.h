#pragma once
// GameModeState: the process-wide record of what kind of play runs and what
// is happening to it (paused, restarted, resumed, shown as a demo, two
// players), its battle ids, frame counter, time limit and outcome.
//
// Sections: the record, first use and reset, flag tests and requests, the
// commit, the step count, marks and getters, the saved image, the outcome.
//
// Writers post set and clear requests; the 3D scene frame folds them into
// the tested words once per frame (CommitGameModeRequests), so every reader
// sees one set of flags for a whole frame. No lock guards the record: the
// battle AI thread reads it while the frame thread writes it, so every word
// is a relaxed atomic and readers accept a value one frame old. Sequences
// that one thread runs (a commit, a save) are not atomic as a whole.
//
// The record keeps its field order in 32-bit words: code that addresses it
// by word number (the battle snapshot's writers) relies on it.

#include <atomic>
#include <cstddef>
#include <cstdint>

// One side's cue, run by the battle scene: state 0 idle, 1..6 the steps.
// The battle scene runs player p's death sequence on cue p (its state and
// its counter, the countdown of step 1 in ticks).
struct SideCueRecord {
  std::atomic<int32_t> state;
  std::atomic<int32_t> counter;
  std::atomic<uint8_t> flag;
  std::atomic<float> x;
  std::atomic<float> y;
  std::atomic<float> z;
  std::atomic<float> w;
};
static_assert(sizeof(SideCueRecord) == 28);

inline constexpr int32_t kGameModeNoOutcome = 8;
inline constexpr uint32_t kGameModeNoTimeLimit = 0xFFFFFFFFu;
inline constexpr uint32_t kGameModeFrameCounterMax = 0xFFFFFFFEu;
inline constexpr int32_t kGameModeSideCount = 2;

struct GameModeState {
  std::atomic<uint32_t> flagsA;         // word 0: the tested words
  std::atomic<uint32_t> flagsB;
  std::atomic<uint32_t> setRequestA;    // applied at the next commit
  std::atomic<uint32_t> setRequestB;
  std::atomic<uint32_t> clearRequestA;
  std::atomic<uint32_t> clearRequestB;
  std::atomic<uint32_t> previousA;      // the flag words before the last commit
  std::atomic<uint32_t> previousB;
  std::atomic<uint64_t> markBits;       // words 8, 9: bit (id - 100) per mark 100..149
  std::atomic<int32_t> stageId;         // word 10
  std::atomic<int32_t> battleId;
  std::atomic<int32_t> modeNumber;
  std::atomic<int32_t> effectiveMode;   // word 13
  std::atomic<int32_t> extraIdA;
  std::atomic<int32_t> extraIdB;
  std::atomic<int32_t> modeLevel;       // word 16
  std::atomic<uint32_t> frameCounter;   // ticks of 1/60 s, saturating
  std::atomic<uint32_t> timeLimit;      // kGameModeNoTimeLimit: none
  // The frame counter when the battle last showed a hint; 0xFFFFFFFF:
  // none. No hint shows within 1,800 ticks of it.
  std::atomic<uint32_t> frameMark;
  std::atomic<int32_t> outcome;         // word 20: lowest end code so far
  std::atomic<int32_t> outcomeFlag;
  std::atomic<int32_t> situation;       // 0..20
  SideCueRecord sideCue[kGameModeSideCount];
  // 0..7: how hard hostile ground wears units down (level 0 full, any
  // other half). Nothing sets it yet; it is not part of the saved image.
  std::atomic<int32_t> attritionLevel;
  // How the HUD shows the battle clock: 1 counting up, any other non-zero
  // value always shown, 0 only near the end of the time limit. Nothing
  // sets it yet; it is not part of the saved image.
  std::atomic<int32_t> timerMode;
  // The limit the time-up handler last ran for while this record's counter
  // stood at or past it (kGameModeNoTimeLimit: none). Not part of the saved
  // image.
  std::atomic<uint32_t> timeUpLimit;
  // The third level: the garrison rolls of a battle's opening widen their
  // range by three per step (range 3 x level + 100). Nothing sets it yet;
  // it is not part of the saved image.
  std::atomic<int32_t> garrisonLevel;
  // The battle's map picture (0..299, -1 none) and its land (0..255; any
  // other value: none, the picture word decides), from which the mini-map
  // picture is chosen (SelectMiniMapPicture). Nothing sets them yet; they
  // are not part of the saved image.
  std::atomic<int32_t> mapPicture;
  std::atomic<int32_t> landId;
  // The battle reports made so far, one bit each (0x8: side 0 lost ground
  // after the first minute, SpreadBaseControl). Not part of the saved
  // image.
  std::atomic<uint32_t> battleReport;
};
static_assert(offsetof(GameModeState, markBits) == 8 * 4);
static_assert(offsetof(GameModeState, stageId) == 10 * 4);
static_assert(offsetof(GameModeState, effectiveMode) == 13 * 4);
static_assert(offsetof(GameModeState, modeLevel) == 16 * 4);
static_assert(offsetof(GameModeState, frameCounter) == 17 * 4);
static_assert(offsetof(GameModeState, timeLimit) == 18 * 4);
static_assert(offsetof(GameModeState, outcome) == 20 * 4);
static_assert(offsetof(GameModeState, sideCue) == 23 * 4);

// ------------------------------------------------------ first use and reset

// The record, built with InitGameModeState's values on the first call of
// any accessor. Never freed. The first call belongs on the main thread,
// before any worker starts.
GameModeState* GetGameModeState();
// The first-use values: every word 0 but timeLimit (none), outcome (8) and
// the map picture and land words (-1, none), marks cleared, side cues idle
// at (0, 0, 0, 1). Returns the record.
GameModeState* InitGameModeState();
// The reset between battles: the seven ids, frameMark and situation -1,
// timeLimit 0, outcome 8, marks kept, side cues idle.
void InitGameModeStateRecord(GameModeState* state);
// Both side cues idle at (0, 0, 0, 1).
void ResetGameModeSideCues(GameModeState* state);

// ------------------------------------------------- flag tests and requests

// True when (a & flagsA) | (b & flagsB) is not 0.
bool TestGameModeFlags(uint32_t a, uint32_t b);
bool IsGameModeBit11Set();  // A 0x800
bool IsGameModeBit17Set();  // A 0x20000
bool IsGameModeBit23Set();  // A 0x800000
bool IsGameModeBit25Set();  // A 0x2000000
// ORs the masks into the set requests; returns the record.
GameModeState* SetGameFlags(uint32_t a, uint32_t b);
// ORs the masks into the clear requests; returns the record.
GameModeState* RequestClearGameModeFlags(uint32_t a, uint32_t b);

// --------------------------------------------------------------- the commit

// Run once per frame by the committing 3D scene frames at the start of
// their phase decision: previous := flags; flags := (flags | set) & ~clear
// (a bit both set and cleared ends clear); the requests := 0; then a pause
// (A 0x20, 0x40) is dropped while A 0x2, A 0x4 or B 0x1000 is set.
void CommitGameModeRequests();

// ------------------------------------------------------------ the step count

// The battle timer, once per battle step, unless any of `state`'s A
// 0x40380004 is set: frameCounter is rounded down to a multiple of `step`
// (the step's ticks, 1 or 2), then `step` is added, saturating at
// kGameModeFrameCounterMax (the counter never reads as "no limit"). The
// first step that finds the counter at or past a time limit (not
// kGameModeNoTimeLimit) calls the battle's time-up handler
// (GameModeServices::battleTimeUp), once: again only for another limit, or
// after a step found the counter below the limit, a reset
// (InitGameModeStateRecord) or a restored image (ApplySavedModeState).
// Nothing without a state or for a step of 0.
void AdvanceBattleTimer(GameModeState* state, uint32_t step);
// AdvanceBattleTimer on the process-wide record (GetGameModeState).
void AdvanceBattleTimerOfState(uint32_t step);

// -------------------------------------------------------- marks and getters

// Ids 100..149 set bit (id - 100) of markBits; other ids do nothing.
void SetGameModeMarkBit(uint32_t markId);
int32_t GetGameModeBattleId();
uint32_t GetModeFrameCounter();
// frameCounter / 60, rounded down.
uint32_t GetModeFrameSeconds();
// Armies 100..149: whether the mark bit (army - 100) is set; other armies
// false.
bool TestModeArmyBit(int32_t army);
// Players 0 and 1: whether the player's side cue is running (its state not
// 0); other players false.
bool TestModePlayerFlag(int32_t player);
int32_t GetGameModeLevel();
// The mode number (word 12), which the battle rules read as the difficulty
// selector 0..5 (damage, spirit loss, the tier tables); other values are no
// difficulty and the readers skip their scaling.
int32_t GetGameModeValue12();
// The effective mode (word 13), which the unit behaviours read as how
// hard the computer fights (0..5).
int32_t GetGameModeValue13();
// modeNumber, but 5 for mode 2 at level 20 or more, mode 3 at level 15 or
// more (levels compared unsigned), and mode 4.
int32_t DeriveEffectiveMode(int32_t modeNumber, int32_t modeLevel);

// ----------------------------------------------------------- the saved image

// The record's image in the battle snapshot: flags, requests, marks (low
// word first), stageId, battleId, extraIdA, extraIdB, modeNumber,
// modeLevel, frameCounter, timeLimit, outcome, outcomeFlag, situation. The
// previous words, effectiveMode, frameMark and the side cues are not kept.
inline constexpr int32_t kGameModeSavedWords = 19;
void SaveGameModeState(const GameModeState* state, uint32_t image[kGameModeSavedWords]);
// Reads the image back and derives effectiveMode again.
void ApplySavedModeState(GameModeState* state, const uint32_t image[kGameModeSavedWords]);

// -------------------------------------------------------------- the outcome

// Stores `code` when it is lower (signed) than the stored outcome; then,
// when the battle scene's result record exists, writes its result byte:
// 255 for codes above 7 (unsigned), 0 for 2, 2 for 5, 3 for 6, else 1.
void SetBattleOutcome(GameModeState* state, int32_t code);
// Ends the battle with `code`: SetBattleOutcome on the process-wide record
// (the lowest code is kept) and a set request for A 0x8, which the next
// commit makes the battle's end flag.
inline constexpr uint32_t kModeBattleEndRequested = 0x8u;
void RequestBattleEnd(int32_t code);
