#include "game/battle/mode/game_mode_state.h"

// Sections: first use and reset, flag tests and requests, the commit, the
// step count, marks and getters, the saved image, the outcome.

#include "game/battle/mode/game_mode_services.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The pause bits of A, and what makes the commit drop them.
constexpr uint32_t kPauseBitsA = 0x20 | 0x40;
constexpr uint32_t kPauseBlockedByA = 0x2 | 0x4;
constexpr uint32_t kPauseBlockedByB = 0x1000;

constexpr uint32_t kFirstMarkId = 100;
constexpr uint32_t kMarkCount = 50;
constexpr uint32_t kTicksPerSecond = 60;

// Static storage: zero before the first use runs.
GameModeState g_state;
// Set by the first-use initialiser, so that an explicit call before the
// first accessor is not undone by the accessor's own first use.
std::atomic<bool> g_built{false};

}  // namespace

void ResetGameModeSideCues(GameModeState* s) {
  for (SideCueRecord& cue : s->sideCue) {
    cue.state.store(0, kRelaxed);
    cue.counter.store(0, kRelaxed);
    cue.flag.store(0, kRelaxed);
    cue.x.store(0.0f, kRelaxed);
    cue.y.store(0.0f, kRelaxed);
    cue.z.store(0.0f, kRelaxed);
    cue.w.store(1.0f, kRelaxed);
  }
}

namespace {

// The words both initialisers write alike.
void ClearFlagWords(GameModeState* s) {
  for (std::atomic<uint32_t>* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB,
                                      &s->clearRequestA, &s->clearRequestB, &s->previousA,
                                      &s->previousB, &s->frameCounter}) {
    word->store(0, kRelaxed);
  }
  s->outcome.store(kGameModeNoOutcome, kRelaxed);
  s->outcomeFlag.store(0, kRelaxed);
  s->timeUpLimit.store(kGameModeNoTimeLimit, kRelaxed);
  ResetGameModeSideCues(s);
}

void SetIds(GameModeState* s, int32_t value) {
  for (std::atomic<int32_t>* id : {&s->stageId, &s->battleId, &s->modeNumber, &s->effectiveMode,
                                   &s->extraIdA, &s->extraIdB, &s->modeLevel}) {
    id->store(value, kRelaxed);
  }
}

}  // namespace

// ------------------------------------------------------ first use and reset

GameModeState* InitGameModeState() {
  GameModeState* s = &g_state;
  ClearFlagWords(s);
  s->markBits.store(0, kRelaxed);
  SetIds(s, 0);
  s->timeLimit.store(kGameModeNoTimeLimit, kRelaxed);
  s->frameMark.store(0, kRelaxed);
  s->situation.store(0, kRelaxed);
  s->attritionLevel.store(0, kRelaxed);
  s->timerMode.store(0, kRelaxed);
  s->garrisonLevel.store(0, kRelaxed);
  s->mapPicture.store(-1, kRelaxed);
  s->landId.store(-1, kRelaxed);
  s->battleReport.store(0, kRelaxed);
  g_built.store(true, std::memory_order_release);
  return s;
}

GameModeState* GetGameModeState() {
  // A function-local static: the first-use values are written exactly once
  // however many callers race to the first use.
  static GameModeState* const state =
      g_built.load(std::memory_order_acquire) ? &g_state : InitGameModeState();
  return state;
}

void InitGameModeStateRecord(GameModeState* s) {
  if (s == nullptr) return;
  ClearFlagWords(s);
  SetIds(s, -1);
  s->timeLimit.store(0, kRelaxed);
  s->frameMark.store(0xFFFFFFFFu, kRelaxed);
  s->situation.store(-1, kRelaxed);
}

// ------------------------------------------------- flag tests and requests

bool TestGameModeFlags(uint32_t a, uint32_t b) {
  const GameModeState* s = GetGameModeState();
  return ((a & s->flagsA.load(kRelaxed)) | (b & s->flagsB.load(kRelaxed))) != 0;
}

bool IsGameModeBit11Set() { return TestGameModeFlags(0x800, 0); }
bool IsGameModeBit17Set() { return TestGameModeFlags(0x20000, 0); }
bool IsGameModeBit23Set() { return TestGameModeFlags(0x800000, 0); }
bool IsGameModeBit25Set() { return TestGameModeFlags(0x2000000, 0); }

GameModeState* SetGameFlags(uint32_t a, uint32_t b) {
  GameModeState* s = GetGameModeState();
  s->setRequestA.fetch_or(a, kRelaxed);
  s->setRequestB.fetch_or(b, kRelaxed);
  return s;
}

GameModeState* RequestClearGameModeFlags(uint32_t a, uint32_t b) {
  GameModeState* s = GetGameModeState();
  s->clearRequestA.fetch_or(a, kRelaxed);
  s->clearRequestB.fetch_or(b, kRelaxed);
  return s;
}

// --------------------------------------------------------------- the commit

void CommitGameModeRequests() {
  GameModeState* s = GetGameModeState();
  // Each request word is taken and emptied in one step, so a request posted
  // by another thread during the commit lands in this frame or the next,
  // never nowhere.
  const uint32_t setA = s->setRequestA.exchange(0, kRelaxed);
  const uint32_t clearA = s->clearRequestA.exchange(0, kRelaxed);
  const uint32_t setB = s->setRequestB.exchange(0, kRelaxed);
  const uint32_t clearB = s->clearRequestB.exchange(0, kRelaxed);
  // A loading job writes some flags directly from its reader thread; the
  // words are replaced only if they still hold what the commit read, so
  // such a write is never lost under the fold.
  uint32_t oldA = s->flagsA.load(kRelaxed);
  uint32_t oldB = s->flagsB.load(kRelaxed);
  uint32_t a = 0;
  uint32_t b = 0;
  do {
    b = (oldB | setB) & ~clearB;
  } while (!s->flagsB.compare_exchange_weak(oldB, b, kRelaxed));
  do {
    a = (oldA | setA) & ~clearA;
    if (((a & kPauseBlockedByA) != 0 || (b & kPauseBlockedByB) != 0) && (a & kPauseBitsA) != 0) {
      a &= ~kPauseBitsA;
    }
  } while (!s->flagsA.compare_exchange_weak(oldA, a, kRelaxed));
  s->previousA.store(oldA, kRelaxed);
  s->previousB.store(oldB, kRelaxed);
}

// ------------------------------------------------------------ the step count

void AdvanceBattleTimer(GameModeState* s, uint32_t step) {
  constexpr uint32_t kCountPausedA = 0x40380004u;
  if (s == nullptr || step == 0 || (s->flagsA.load(kRelaxed) & kCountPausedA) != 0) return;
  const uint32_t count = s->frameCounter.load(kRelaxed);
  const uint32_t base = count - count % step;
  const uint32_t after = base > kGameModeFrameCounterMax - step ? kGameModeFrameCounterMax : base + step;
  s->frameCounter.store(after, kRelaxed);
  const uint32_t limit = s->timeLimit.load(kRelaxed);
  // A counter that stands at or past the limit (restored from an image, or
  // a limit set below it) times out too, once per limit.
  if (limit == kGameModeNoTimeLimit || after < limit) {
    s->timeUpLimit.store(kGameModeNoTimeLimit, kRelaxed);
    return;
  }
  // Once per limit and record: a step that finds the counter below the
  // limit, a reset or a restored image lets it run again.
  if (s->timeUpLimit.exchange(limit, kRelaxed) != limit) GetGameModeServices().battleTimeUp();
}

void AdvanceBattleTimerOfState(uint32_t step) { AdvanceBattleTimer(GetGameModeState(), step); }

// -------------------------------------------------------- marks and getters

void SetGameModeMarkBit(uint32_t markId) {
  const uint32_t bit = markId - kFirstMarkId;  // ids below 100 wrap past the range
  if (bit >= kMarkCount) return;
  GetGameModeState()->markBits.fetch_or(uint64_t{1} << bit, kRelaxed);
}

bool TestModeArmyBit(int32_t army) {
  if (army < static_cast<int32_t>(kFirstMarkId) || army >= static_cast<int32_t>(kFirstMarkId + kMarkCount)) return false;
  return ((GetGameModeState()->markBits.load(kRelaxed) >> (army - kFirstMarkId)) & 1u) != 0;
}

bool TestModePlayerFlag(int32_t player) {
  if (player < 0 || player >= kGameModeSideCount) return false;
  return GetGameModeState()->sideCue[player].state.load(kRelaxed) != 0;
}

int32_t GetGameModeBattleId() { return GetGameModeState()->battleId.load(kRelaxed); }
uint32_t GetModeFrameCounter() { return GetGameModeState()->frameCounter.load(kRelaxed); }
uint32_t GetModeFrameSeconds() { return GetModeFrameCounter() / kTicksPerSecond; }
int32_t GetGameModeLevel() { return GetGameModeState()->modeLevel.load(kRelaxed); }

int32_t GetGameModeValue12() { return GetGameModeState()->modeNumber.load(kRelaxed); }
int32_t GetGameModeValue13() { return GetGameModeState()->effectiveMode.load(kRelaxed); }

int32_t DeriveEffectiveMode(int32_t modeNumber, int32_t modeLevel) {
  const auto level = static_cast<uint32_t>(modeLevel);
  if ((modeNumber == 2 && level >= 20) || (modeNumber == 3 && level >= 15) || modeNumber == 4) {
    return 5;
  }
  return modeNumber;
}

// ----------------------------------------------------------- the saved image

namespace {

uint32_t Word(int32_t v) { return static_cast<uint32_t>(v); }
int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

void SaveGameModeState(const GameModeState* s, uint32_t image[kGameModeSavedWords]) {
  const uint64_t marks = s->markBits.load(kRelaxed);
  const uint32_t words[kGameModeSavedWords] = {
      s->flagsA.load(kRelaxed),        s->flagsB.load(kRelaxed),
      s->setRequestA.load(kRelaxed),   s->setRequestB.load(kRelaxed),
      s->clearRequestA.load(kRelaxed), s->clearRequestB.load(kRelaxed),
      static_cast<uint32_t>(marks),    static_cast<uint32_t>(marks >> 32),
      Word(s->stageId.load(kRelaxed)), Word(s->battleId.load(kRelaxed)),
      Word(s->extraIdA.load(kRelaxed)), Word(s->extraIdB.load(kRelaxed)),
      Word(s->modeNumber.load(kRelaxed)), Word(s->modeLevel.load(kRelaxed)),
      s->frameCounter.load(kRelaxed),  s->timeLimit.load(kRelaxed),
      Word(s->outcome.load(kRelaxed)), Word(s->outcomeFlag.load(kRelaxed)),
      Word(s->situation.load(kRelaxed))};
  for (int32_t i = 0; i < kGameModeSavedWords; ++i) image[i] = words[i];
}

void ApplySavedModeState(GameModeState* s, const uint32_t image[kGameModeSavedWords]) {
  s->flagsA.store(image[0], kRelaxed);
  s->flagsB.store(image[1], kRelaxed);
  s->setRequestA.store(image[2], kRelaxed);
  s->setRequestB.store(image[3], kRelaxed);
  s->clearRequestA.store(image[4], kRelaxed);
  s->clearRequestB.store(image[5], kRelaxed);
  s->markBits.store(uint64_t{image[6]} | uint64_t{image[7]} << 32, kRelaxed);
  s->stageId.store(Signed(image[8]), kRelaxed);
  s->battleId.store(Signed(image[9]), kRelaxed);
  s->extraIdA.store(Signed(image[10]), kRelaxed);
  s->extraIdB.store(Signed(image[11]), kRelaxed);
  s->modeNumber.store(Signed(image[12]), kRelaxed);
  s->modeLevel.store(Signed(image[13]), kRelaxed);
  s->frameCounter.store(image[14], kRelaxed);
  s->timeLimit.store(image[15], kRelaxed);
  s->timeUpLimit.store(kGameModeNoTimeLimit, kRelaxed);
  s->outcome.store(Signed(image[16]), kRelaxed);
  s->outcomeFlag.store(Signed(image[17]), kRelaxed);
  s->situation.store(Signed(image[18]), kRelaxed);
  s->effectiveMode.store(DeriveEffectiveMode(Signed(image[12]), Signed(image[13])), kRelaxed);
}

// -------------------------------------------------------------- the outcome

void SetBattleOutcome(GameModeState* s, int32_t code) {
  if (code < s->outcome.load(kRelaxed)) s->outcome.store(code, kRelaxed);
  uint8_t result = 1;
  if (static_cast<uint32_t>(code) > 7) {
    result = 255;
  } else if (code == 2) {
    result = 0;
  } else if (code == 5) {
    result = 2;
  } else if (code == 6) {
    result = 3;
  }
  GetGameModeServices().battleResult(result);
}

void RequestBattleEnd(int32_t code) {
  SetBattleOutcome(GetGameModeState(), code);
  SetGameFlags(kModeBattleEndRequested, 0);
}
