#pragma once
// The battle's end sequence: once the battle's result kind is set (the
// outcome word) and game-mode flag 8 raised, the scene runs one step of it
// a frame until its end byte is set. The first frame chooses the music or
// jingle, the sequence length and the result banner by the result kind and
// silences the battle; after the length the screen fades; a confirm press
// (after 60 frames of a victory, 120 of any other end) closes the battle at
// once, and without a press it closes 180 frames after the length. A
// continued battle ignores presses for the close: a press only skips to 60
// frames before it.
//
// The mode layer holds the timing and choices only; the scene hands in what
// it reads (pads, music set, blocking states) and what it does (music,
// jingles, fades, the request's resume), so the sequence never reaches up.

#include <cstdint>

#include "game/battle/mode/battle_mode_state.h"
#include "game/data/state/battle_request.h"

// The scene's words of the sequence. Zero at the battle's start.
struct BattleEndSequence {
  int32_t elapsed = 0;  // frames since the first step
  int32_t length = 0;   // the sequence length chosen on the first step
  uint32_t flags = 0;   // kEndSequenceClosing, kEndSequenceClosed
  uint8_t resultFlag = 0;  // set for a victory (kinds 2 and 5)
  uint8_t endByte = 0;     // set when the scene may leave the battle
};
inline constexpr uint32_t kEndSequenceClosing = 0x2u;
inline constexpr uint32_t kEndSequenceClosed = 0x4u;

// Game-mode flag (first word) that holds the sequence at its start (a stage
// switch or a scene that takes over): the elapsed and length words return
// to 0 and the close bits are cleared every frame it is set.
inline constexpr uint32_t kModeEndSequenceHeld = 0x40000u;
// Game flag raised when the battle may be left.
inline constexpr uint32_t kGameFlagBattleLeave = 0x10u;
// Either confirm button of a pad.
inline constexpr uint32_t kEndSequenceConfirmButtons = 0x600000u;

// What the scene reads for one step.
struct BattleEndSequenceInputs {
  int32_t soundSelection = 0;  // the request's; kBattleSecondMusicSet: the second music set
  bool continued = false;      // the request's continued byte
  // The victory music cannot start: the battle info record blocks it, or
  // the battle sound is busy with an event scene's voice.
  bool victoryBlocked = false;
  uint32_t padPressed = 0;     // both players' newly pressed buttons
  bool fadeScreenExists = false;
  uint32_t frameStep = 1;      // frames per step: 1 at 60 frames a second, 2 at 30
};

// What the step does outside the mode state. Every member is required.
struct BattleEndSequenceOutputs {
  void (*playMusic)(int32_t track, bool loop, float volume);
  void (*playJingle)(int32_t track, bool loop, float volume);
  void (*stopMusic)();
  void (*fadeOutMusic)(int32_t frames);
  // The battle goes quiet for the result, in this order: the sound effects
  // (StopSoundEffects), each player's pad effects (StopPadEffects, players
  // 0 then 1), then the voice-busy flags cleared and every voice stopped.
  void (*stopSoundEffects)();
  void (*stopPadEffects)(int32_t player);
  void (*stopAllVoices)();
  // A screen fade to black over `seconds`: 3 for the dimming after the
  // length (it ends with the close, 180 frames on), 0 for the close, which
  // is black at once since the scene may leave on that frame.
  void (*fadeOut)(int32_t seconds);
  // A continued battle closes into the next one: the request's continued
  // byte cleared, its resume byte set and the resume raised.
  void (*resumeContinued)();
};

// The tracks and lengths the first step chooses.
inline constexpr int32_t kVictoryLength = 420;
inline constexpr int32_t kVictoryTrackSecondSet = 59;
inline constexpr int32_t kVictoryTrack = 412;
inline constexpr float kEndSequenceVolume = 0.5f;

// One frame of the sequence over `seq` (the scene's words), the result
// banner `banner` and the outcome word of the game-mode state. Returns the
// end byte. Nothing without a sequence record.
bool RunBattleEndSequence(BattleEndSequence* seq, ResultBannerRecord* banner, const BattleEndSequenceInputs& in,
                          const BattleEndSequenceOutputs& out);
