#include "game/battle/mode/battle_end_sequence.h"

namespace {

// Frames after which a press may skip: a victory may be skipped sooner.
constexpr int32_t kSkipAfterVictory = 60;
constexpr int32_t kSkipAfterOther = 120;
// A skip lands this far past the length, 60 frames before the close.
constexpr int32_t kSkipPastLength = 121;
constexpr int32_t kClosePastLength = 180;
constexpr int32_t kMusicFadeFrames = 180;
// The screen fades' lengths in seconds.
constexpr int32_t kFadeDimming = 3;
constexpr int32_t kFadeClosing = 0;

constexpr int32_t kShortLength = 300;
constexpr int32_t kLongLength = 660;
constexpr int32_t kDrawLength = 180;
constexpr int32_t kShortJingle = 61;
constexpr int32_t kLongJingleSecondSet = 60;
constexpr int32_t kLongJingle = 413;

struct EndChoice {
  int32_t length;
  int32_t jingle;
  bool loop;
  int32_t banner;  // -1: the banner is left alone
};

EndChoice ChooseOtherEnd(int32_t kind, bool secondSet) {
  const EndChoice longEnd{kLongLength, secondSet ? kLongJingleSecondSet : kLongJingle, !secondSet, 1};
  switch (kind) {
    case 0:
    case 1: return {kShortLength, kShortJingle, false, 1};
    case 6: return {longEnd.length, longEnd.jingle, longEnd.loop, 3};
    case 7: return {kDrawLength, kShortJingle, false, -1};
    default: return longEnd;
  }
}

// The first step. False when the victory could not be shown and the
// sequence ended at once.
bool StartEnd(BattleEndSequence* seq, ResultBannerRecord* banner, const BattleEndSequenceInputs& in,
              const BattleEndSequenceOutputs& out) {
  const int32_t kind = GetGameModeState()->outcome.load(std::memory_order_relaxed);
  const bool secondSet = in.soundSelection == kBattleSecondMusicSet;
  if (kind == 2 || kind == 5) {
    seq->resultFlag = 1;
    if (in.victoryBlocked) {
      SetGameFlags(kGameFlagBattleLeave, 0);
      seq->endByte = 1;
      return false;
    }
    seq->length = kVictoryLength;
    out.playMusic(secondSet ? kVictoryTrackSecondSet : kVictoryTrack, !secondSet, kEndSequenceVolume);
    ShowResultBanner(banner, kind == 2 ? 0 : 2);
  } else if (!TestGameModeFlags(kModeEndSequenceHeld, 0)) {
    seq->resultFlag = 0;
    const EndChoice choice = ChooseOtherEnd(kind, secondSet);
    seq->length = choice.length;
    out.playJingle(choice.jingle, choice.loop, kEndSequenceVolume);
    if (choice.banner >= 0) ShowResultBanner(banner, choice.banner);
  }
  out.stopSoundEffects();
  for (int32_t player = 0; player < 2; ++player) out.stopPadEffects(player);
  out.stopAllVoices();
  return true;
}

void Close(BattleEndSequence* seq, const BattleEndSequenceInputs& in, const BattleEndSequenceOutputs& out) {
  const bool secondSet = in.soundSelection == kBattleSecondMusicSet;
  seq->flags |= kEndSequenceClosed;
  if (secondSet) out.stopMusic();
  out.fadeOut(kFadeClosing);
  if (!secondSet && !in.continued) {
    SetGameFlags(kGameFlagBattleLeave, 0);
    seq->endByte = 1;
  }
}

}  // namespace

bool RunBattleEndSequence(BattleEndSequence* seq, ResultBannerRecord* banner, const BattleEndSequenceInputs& in,
                          const BattleEndSequenceOutputs& out) {
  if (seq == nullptr) return false;
  if (seq->elapsed == 0 && !StartEnd(seq, banner, in, out)) return true;

  const bool secondSet = in.soundSelection == kBattleSecondMusicSet;
  const int32_t e = seq->elapsed;
  const int32_t d = seq->length;
  if (e > d && (seq->flags & kEndSequenceClosing) == 0) {
    seq->flags |= kEndSequenceClosing;
    if (secondSet) out.fadeOutMusic(kMusicFadeFrames);
    if (in.fadeScreenExists) out.fadeOut(kFadeDimming);
  }

  const bool pressed = (in.padPressed & kEndSequenceConfirmButtons) != 0;
  // The skip puts the sequence 60 frames before its close. The same press
  // then closes a battle that is not continued at once; a continued one
  // still runs those 60 frames into the next battle. A press past the skip
  // point does not wind the sequence back.
  if ((seq->flags & kEndSequenceClosed) == 0 && pressed &&
      seq->elapsed > (seq->resultFlag != 0 ? kSkipAfterVictory : kSkipAfterOther) &&
      seq->elapsed < d + kSkipPastLength) {
    seq->elapsed = d + kSkipPastLength;
    seq->flags |= kEndSequenceClosing;
  }

  if ((seq->flags & kEndSequenceClosing) != 0 && (seq->flags & kEndSequenceClosed) == 0) {
    const bool late = seq->elapsed > d + kClosePastLength;
    if (in.continued ? late : (late || pressed)) Close(seq, in, out);
  }

  if ((seq->flags & kEndSequenceClosed) != 0) {
    SetGameFlags(kGameFlagBattleLeave, 0);
    if (seq->endByte == 0 && in.continued) out.resumeContinued();
    seq->endByte = 1;
  }

  if (TestGameModeFlags(kModeEndSequenceHeld, 0)) {
    seq->flags &= ~(kEndSequenceClosing | kEndSequenceClosed);
    seq->elapsed = 0;
    seq->length = 0;
  } else {
    seq->elapsed += static_cast<int32_t>(in.frameStep);
  }
  return seq->endByte != 0;
}
