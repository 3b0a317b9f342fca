/*
 * Carries out the confession and the two talk commands, mostly by choosing a follow-up event or
 * notice from who the player and the target are. The confession looks its event up by both
 * officers' positions. The talk asks a question and finishes only when the message callback brings
 * the answer, so its command must stay alive in between. The partner talk works out a variant from
 * the player's partners, which decides both the event and whether the command applies its own
 * level changes.
 */
#include "game/realm/commands/confession_commands.h"

// Sections: the confession, the talk, the partner talk.

#include "engine/core/format_text.h"
#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_effects.h"
#include "game/realm/command_membership.h"
#include "game/realm/command_notice.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kPositionBandRuler = 7;
constexpr int32_t kPositionWithoutInfluence = 9;
constexpr int32_t kNoticeBytes = 1024;
// The talk's trio: the player and both partners among these three.
constexpr int32_t kTrio[3] = {11, 12, 14};

// Rows by the player's position: 0, 1 | 2..6 | 7 | 9; -1 for another.
int32_t PlayerGroup(int32_t position) {
  // Position 8 has no row here although OtherGroup gives it a column, so a player in position 8
  // always gets the default event.
  if (position == 0 || position == 1) return 0;
  if (position >= 2 && position <= 6) return 1;
  if (position == kPositionBandRuler) return 2;
  if (position == kPositionWithoutInfluence) return 3;
  return -1;
}

// Columns by the other officer's position: 0, 1 | 2..6 | 7, 8 | 9.
int32_t OtherGroup(int32_t position) {
  if (position == 0 || position == 1) return 0;
  if (position >= 2 && position <= 6) return 1;
  if (position == kPositionBandRuler || position == kPositionBandRuler + 1) return 2;
  if (position == kPositionWithoutInfluence) return 3;
  return -1;
}

// Rows are the player's group and columns the other officer's: positions 1 and 9 pick row 0,
// column 3, which is 566, while 9 and 7 pick row 3, column 2, which is 564.
constexpr int32_t kConfessionEvents[4][4] = {
    {569, 570, 567, 566},
    {570, 570, 567, 566},
    {568, 568, 567, 566},
    {565, 565, 564, 564},
};

// The officer of the row's target step; -1 without the row or the step.
int32_t TargetOfficer(const CDominyCmdBase& command) {
  const WorkRecord220* row = GetCommandDefinition(command.commandId);
  if (row == nullptr) return -1;
  const int32_t step = ReadCommandDefinition(row).targetStep;
  // The step comes from table data and is used as an index, so it is checked against the number of
  // step results first.
  return step >= 0 && step < kCommandSteps ? command.elementResults[step].officer : -1;
}

bool InTrio(int32_t officer) {
  for (const int32_t member : kTrio) {
    if (member == officer) return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------ the confession

int32_t GetConfessionEvent(int32_t playerPosition, int32_t targetPosition) {
  const int32_t row = PlayerGroup(playerPosition);
  const int32_t column = OtherGroup(targetPosition);
  return row >= 0 && column >= 0 ? kConfessionEvents[row][column] : kConfessionEventDefault;
}

void ArmConfessionEvent(CDominyCmdBase* command) {
  if (command == nullptr) return;
  const int32_t target = TargetOfficer(*command);
  SetSecondOfficer(target);
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetPlayerOfficerValue();
  // The range test keeps two officers without a realm influence from counting as members of the
  // same one when both carry an equal out-of-range value.
  const bool sameInfluence = IsRealmInfluence(influence) && GetOfficerInfluence(target) == influence;
  const int32_t event = sameInfluence ? kConfessionEventDefault
                                      : GetConfessionEvent(GetOfficerPosition(player), GetOfficerPosition(target));
  ArmFollowUpEvent(command, event, player, target, -1, 1);
}

void CDominyCmdKokuhaku::Resolve() { ArmConfessionEvent(this); }

// ------------------------------------------------------------------ the talk

void CDominyCmdTalkEvent::Execute() {
  // Under another id there is nothing to ask, so the command ends at once with its result marked
  // as shown.
  if (commandId != kTalkCommandId) {
    ended = 1;
    resultShown = 1;
    return;
  }
  if (CurrentFrame() == nullptr) return;
  GetRealmServices().switchBackgroundPicture(kTalkPicture);
  // The question stays in the command, which outlives the message window.
  const char* influence = FormatInfluenceName(GetPlayerOfficerValue());
  FormatTextWithTexts(followUpText, sizeof(followUpText), GetSystemText(kTalkQuestionText), &influence, 1);
  // Execute returns here with ended still unset. The callback is given this command and sets the
  // flag once the player has answered.
  OpenFrameMessage(followUpText, 1, 0, nullptr);
  SetCurFrameMessageCallback(this, &FinishTalkConfirmation);
}

void FinishTalkConfirmation(void* command) {
  AnswerTalkConfirmation(static_cast<CDominyCmdBase*>(command), GetCurFrameMessageResult());
}

void AnswerTalkConfirmation(CDominyCmdBase* command, int32_t answer) {
  if (command == nullptr) return;
  // A refusal cancels the command and sets no notice.
  if (answer == kTalkAnswerNo) {
    command->ended = 1;
    command->cancelled = 1;
    return;
  }
  // Any other result changes nothing, so the command stays open.
  if (answer != kTalkAnswerYes) return;
  command->ended = 1;
  command->wantsFollowUpWindow = 1;
  command->resultShown = 1;
  const int32_t player = GetPlayerOfficerIndex();
  // Starts out empty, so when there is neither a companion nor a valid ruler the notice is set
  // with an empty text.
  char text[kNoticeBytes] = {};
  if (HasPlayerCompanionInPlay()) {
    const char* name = GetOfficerNameAlt(player);
    FormatTextWithTexts(text, sizeof(text), GetSystemText(kTalkNoticeCompanion), &name, 1);
  } else {
    // An issuer outside the realm influences yields -1, which the officer test below turns away.
    const int32_t ruler = IsRealmInfluence(command->issuerInfluence) ? GetInfluenceRuler(command->issuerInfluence) : -1;
    if (IsOfficer(ruler)) {
      const char* names[2] = {GetOfficerNameAlt(player), GetOfficerNameAlt(ruler)};
      FormatTextWithTexts(text, sizeof(text), GetSystemText(kTalkNoticeRuler), names, 2);
    }
  }
  SetFollowUpNotice(command, text);
  command->ownNoticeSet = 1;
}

// ----------------------------------------------------------- the partner talk

int32_t TalkEventBrotherVariant(const CDominyCmdBase* command) {
  // Returns 0 when the target is no partner of the player, 1 for an ordinary partner and 2 for the
  // trio. Player 11 with partners 12 and 14 gives 2; player 11 with partners 12 and 30 gives 1.
  if (command == nullptr) return 0;
  const int32_t target = TargetOfficer(*command);
  if (!IsPlayerPartnerOfficer(target)) return 0;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t first = GetPartnerSlot(0);
  const int32_t second = GetPartnerSlot(1);
  // Three different officers who all belong to a set of three must be the whole set, so the order
  // in which they fill the roles does not matter.
  const bool trio = InTrio(player) && InTrio(first) && InTrio(second) && first != second && first != player &&
                    second != player;
  return trio ? 2 : 1;
}

void CDominyCmdTalkEventBrother::Execute() {
  const int32_t variant = TalkEventBrotherVariant(this);
  if (variant != 0) {
    const WorkRecord220* row = GetCommandDefinition(commandId);
    const int32_t line = row != nullptr ? ReadCommandDefinition(row).talkEventBase + variant : -1;
    EventRunEntry first{};
    // With no entry copied no event is armed, yet the command still ends below.
    if (CopyEventRun(GetEventRunTable(), line, &first, 1) > 0) {
      if (variant == 2) {
        ArmFollowUpEvent(this, first.event, -1, -1, -1, 0);
      } else {
        ArmFollowUpEvent(this, first.event, TargetOfficer(*this), -1, -1, 1);
      }
    }
  }
  ended = 1;
  resultShown = 1;
}

bool CDominyCmdTalkEventBrother::ApplyOwnRelationEffect() {
  // Works the variant out again instead of storing it, so the step results and partner slots must
  // still be those Execute saw for the two to agree.
  if (TalkEventBrotherVariant(this) != 2) return false;
  const WorkRecord220* row = GetCommandDefinition(commandId);
  if (row == nullptr) return false;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    // In the trio case the level change goes to each partner slot, not just to the officer chosen
    // as target.
    ApplyCommandLevelChange(GetPartnerSlot(slot), def.levelGain, def.levelCapFlag);
  }
  return true;
}
