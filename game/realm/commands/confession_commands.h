#pragma once
// The commands that turn a personal choice of the player into a strategy
// event: the confession to an officer (CDominyCmdKokuhaku), the yes/no
// talk of command 6 (CDominyCmdTalkEvent) and the talk with a partner
// whose event depends on the player's two partners
// (CDominyCmdTalkEventBrother). Each hands over through its follow-up
// event (ArmFollowUpEvent) or its own notice.
//
// Sections: the confession, the talk, the partner talk.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/realm/dominy_cmd_base.h"

inline constexpr int32_t kCommandKindTalkEvent = 4;
inline constexpr int32_t kCommandKindTalkEventBrother = 16;
inline constexpr int32_t kCommandKindKokuhaku = 18;
// The confession's event when the two already serve one influence, and
// for a combination of positions its table does not hold.
inline constexpr int32_t kConfessionEventDefault = 561;
// The one command the talk asks its question for.
inline constexpr int32_t kTalkCommandId = 6;
inline constexpr int32_t kTalkQuestionText = 2220;
// The background picture kind the question is asked over.
inline constexpr int32_t kTalkPicture = 10;
inline constexpr int32_t kTalkNoticeCompanion = 2314;
inline constexpr int32_t kTalkNoticeRuler = 2268;
// The frame's answers to a yes/no question.
inline constexpr int32_t kTalkAnswerYes = 2;
inline constexpr int32_t kTalkAnswerNo = 3;

// ------------------------------------------------------------ the confession
// The event of a confession by a player of position `playerPosition` to
// an officer of position `targetPosition` (561 for any other pair).
int32_t GetConfessionEvent(int32_t playerPosition, int32_t targetPosition);

// Ends at once with its result shown; resolving it pays nothing and
// applies no effect of its row: the target of the row's target step
// becomes the player's second officer and the confession event is armed
// (the player and the target, flag 1).
class CDominyCmdKokuhaku : public CDominyCmdBase {
 public:
  CDominyCmdKokuhaku() : CDominyCmdBase(kCommandKindKokuhaku) {}
  void Execute() override {
    ended = 1;
    resultShown = 1;
  }
  void Resolve() override;
};
void ArmConfessionEvent(CDominyCmdBase* command);

// ------------------------------------------------------------------ the talk
// Any command but 6 ends at once with its result shown. Command 6 asks
// the frame's yes/no question (system text 2,220 with the player's
// influence) and waits for FinishTalkConfirmation; without a frame it
// waits for nothing and stays running.
class CDominyCmdTalkEvent : public CDominyCmdBase {
 public:
  CDominyCmdTalkEvent() : CDominyCmdBase(kCommandKindTalkEvent) {}
  void Execute() override;
};
// The frame's message callback (object = the command).
void FinishTalkConfirmation(void* command);
// Yes: ended, the follow-up window with the command's own notice (the
// player's companion, or the issuer influence's ruler); no: ended and
// cancelled; any other answer changes nothing.
void AnswerTalkConfirmation(CDominyCmdBase* command, int32_t answer);

// ----------------------------------------------------------- the partner talk
// 0 when the officer of the row's target step is not one of the player's
// partners; 2 when the player and its two partners are the trio of
// officers 11, 12 and 14; 1 otherwise.
int32_t TalkEventBrotherVariant(const CDominyCmdBase* command);

// Arms the event of the first line of command result row talkEventBase +
// variant (variant 1: with the partner, flag 1; variant 2: with nobody,
// flag 0) and ends with its result shown. In the trio's talk the row's
// level change goes to both partners instead of its level target.
class CDominyCmdTalkEventBrother : public CDominyCmdBase {
 public:
  CDominyCmdTalkEventBrother() : CDominyCmdBase(kCommandKindTalkEventBrother) {}
  void Execute() override;
  bool ApplyOwnRelationEffect() override;
};
