#include "game/battle/mode/battle_mode_state.h"

#include <algorithm>

#include "game/data/state/battle_request.h"

namespace {

constexpr auto kRelaxedMode = std::memory_order_relaxed;

// The resume keeps the saved flags but drops the pause bits and the
// preparation mark of the battle that was saved.
constexpr uint32_t kResumeClearedA = 0x60u | 0x10000u;
// Stages 90..109 have no sub-data of their own: they load stage 0's.
constexpr int32_t kSharedSubDataFirst = 90;
constexpr int32_t kSharedSubDataLast = 109;
constexpr uint32_t kFramesPerSecondOfLimit = 60;

uint32_t LimitFrames(int32_t seconds) {
  if (seconds < 0) return kGameModeNoTimeLimit;
  const uint64_t frames = static_cast<uint64_t>(seconds) * kFramesPerSecondOfLimit;
  // A limit past the counter's top would read as "none"; it stays the
  // largest limit the counter can reach instead.
  return static_cast<uint32_t>(std::min<uint64_t>(frames, kGameModeFrameCounterMax));
}

// The eight flag, request and previous words.
void ClearModeFlagWords(GameModeState* s) {
  for (std::atomic<uint32_t>* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB,
                                      &s->clearRequestA, &s->clearRequestB, &s->previousA, &s->previousB}) {
    word->store(0, kRelaxedMode);
  }
}

uint32_t RequestKindFlag(int32_t kind) {
  return kind == 0 ? kModeRequestKind0 : kind == 1 ? kModeRequestKind1 : kModeRequestKindOther;
}

void TakeRequestLevelWords(GameModeState* s, const BattleRequest& request) {
  const int32_t level = request.battleLevel;
  const int32_t basis = request.levelBasis;
  s->modeNumber.store(level, kRelaxedMode);
  s->modeLevel.store(basis, kRelaxedMode);
  s->effectiveMode.store(DeriveEffectiveMode(level, basis), kRelaxedMode);
}

}  // namespace

void InitBattleModeState(GameModeState* s, bool resume, bool second,
                         const uint32_t savedImage[kGameModeSavedWords]) {
  if (s == nullptr) return;
  if (resume) {
    if (savedImage != nullptr) ApplySavedModeState(s, savedImage);
    // The previous words are not in the image: the restored flags count as
    // already seen, so no reader of the first frame takes them for bits
    // that have just been set.
    s->previousA.store(s->flagsA.load(kRelaxedMode), kRelaxedMode);
    s->previousB.store(s->flagsB.load(kRelaxedMode), kRelaxedMode);
    s->flagsA.fetch_and(~kResumeClearedA, kRelaxedMode);
    s->flagsA.fetch_or(kModeResumedBattle, kRelaxedMode);
    s->flagsA.fetch_or(kModeBattleFilled, kRelaxedMode);
    return;
  }
  ClearModeFlagWords(s);
  s->outcome.store(kGameModeNoOutcome, kRelaxedMode);
  s->situation.store(0, kRelaxedMode);
  s->frameMark.store(0xFFFFFFFFu, kRelaxedMode);
  ResetGameModeSideCues(s);

  const BattleRequest* request = GetBattleRequest();
  s->timeLimit.store(LimitFrames(request->timeLimitSeconds), kRelaxedMode);
  const int32_t stage = request->stageId;
  s->stageId.store(stage >= kSharedSubDataFirst && stage <= kSharedSubDataLast ? 0 : stage, kRelaxedMode);
  s->battleId.store(request->battleId, kRelaxedMode);

  uint32_t a = RequestKindFlag(request->requestKind);
  uint32_t b = 0;
  // A kind 1 request (the stage-loading entry) keeps the level words of
  // the battle before it.
  if (request->requestKind != 1) {
    TakeRequestLevelWords(s, *request);
    s->extraIdA.store(-1, kRelaxedMode);
    s->extraIdB.store(-1, kRelaxedMode);
  }
  s->outcomeFlag.store(0, kRelaxedMode);
  if (request->secondPlayerHeld != 0) a |= kModeContinuedBattle;
  if (request->playerCount > 1) a |= kModeTwoPlayerBattle;
  if (second) a |= kModeSecondScene;
  if (request->battleId == kEditTestBattleId) b |= kModeBEditTestBattle;
  b |= kModeBBattleRunning;
  a |= kModeBattleFilled;
  s->flagsA.fetch_or(a, kRelaxedMode);
  s->flagsB.fetch_or(b, kRelaxedMode);
}

void RestartBattleGameMode(GameModeState* s) {
  if (s == nullptr) return;
  s->frameCounter.store(0, kRelaxedMode);
  ClearModeFlagWords(s);
  s->markBits.store(0, kRelaxedMode);
  s->outcome.store(kGameModeNoOutcome, kRelaxedMode);

  const BattleRequest* request = GetBattleRequest();
  uint32_t a = RequestKindFlag(request->requestKind);
  TakeRequestLevelWords(s, *request);
  // A continued battle is not also a two-player one on this machine.
  if (request->secondPlayerHeld != 0) {
    a |= kModeContinuedBattle;
  } else if (request->playerCount > 1) {
    a |= kModeTwoPlayerBattle;
  }
  a |= kModeRestartedBattle | kModeBattleFilled;
  s->flagsA.store(a, kRelaxedMode);
  s->timeLimit.store(LimitFrames(request->timeLimitSeconds), kRelaxedMode);
  s->timeUpLimit.store(kGameModeNoTimeLimit, kRelaxedMode);
}

uint32_t GetBattleTimeValue(int32_t mode) {
  const GameModeState* s = GetGameModeState();
  const uint32_t counter = s->frameCounter.load(kRelaxedMode);
  if (mode == 1 || (mode > 2 && s->outcomeFlag.load(kRelaxedMode) == 1)) return counter;
  const uint32_t limit = s->timeLimit.load(kRelaxedMode);
  // No limit reads as nothing left rather than as four billion frames.
  if (limit == kGameModeNoTimeLimit || counter >= limit) return 0;
  return limit - counter;
}

bool IsBattleResultKind2() {
  return GetGameModeState()->outcome.load(kRelaxedMode) == kBattleResultVictory;
}

void ShowResultBanner(ResultBannerRecord* banner, int32_t value) {
  if (banner == nullptr || TestGameModeFlags(kModeSecondScene, 0)) return;
  banner->shown = 1;
  banner->value = value;
  banner->timer = 0;
}
