#pragma once
// CDominyCmdBase: the base of every realm command object (an action of the
// realm turn: a player's choice from the strategy menu, or one the turn
// itself raises), with the element results its selection steps fill, the
// follow-up records, the success roll and the default resolution.
//
// Sections: element results, the follow-up event, the command, resolution.
//
// A command is built in the one slot of the command pool (command_pool.h)
// and never destroyed there: the next creation zeroes the slot. Its
// definition row (commandId) drives the cost and the success effects.
//
// Threads: the thread that steps the realm turn; nothing is locked.

#include <cstdint>

#include "game/realm/battle_member_record.h"

// ------------------------------------------------------------ element results
inline constexpr int32_t kCommandSteps = 3;
inline constexpr int32_t kElementAmounts = 4;
inline constexpr int32_t kElementExtraIds = 3;

// What one selection step chose; -1 means nothing chosen.
struct ElementResult {
  int32_t amounts[kElementAmounts];  // the resource step fills the first three
  int32_t officer;
  int32_t land;
  int32_t influence;
  int32_t extraIds[kElementExtraIds];
  int32_t value;
  int32_t choice;
  BattleMemberRecord members;
};

// Amounts 0, ids and choice -1, members empty; `value` is left as it is.
void InitElementResult(ElementResult* result);

// ----------------------------------------------------------- the follow-up event
inline constexpr int32_t kNoFollowUpEvent = 577;
inline constexpr int32_t kLastStrategyEvent = 575;

struct FollowUpEvent {
  int32_t eventId = kNoFollowUpEvent;  // 0..575 starts an event
  int32_t officerA = -1;
  int32_t officerB = -1;
  int32_t value = -1;
  uint8_t flag = 1;
};

// ------------------------------------------------------------------ the command
inline constexpr int32_t kFollowUpTextBytes = 1024;
inline constexpr int32_t kCommandPurseAmounts = 3;

class CDominyCmdBase {
 public:
  // Every field at its starting value; issuerInfluence is the player
  // officer's influence (-1 without a player officer with a person).
  explicit CDominyCmdBase(int32_t kind_);
  virtual ~CDominyCmdBase() = default;
  CDominyCmdBase(const CDominyCmdBase&) = delete;
  CDominyCmdBase& operator=(const CDominyCmdBase&) = delete;

  // Runs the command's interaction; every command class supplies its own.
  virtual void Execute() {}
  // ResolveCommand unless the class has its own.
  virtual void Resolve();
  // The outcome byte. A command that decides its success elsewhere (the
  // selection, diplomacy) answers from that decision instead.
  virtual bool IsSucceeded() const { return succeeded != 0; }
  // The rate in percent, clamped to 0..100 and truncated; one step of the
  // shared generator, success when the draw (0..99) is below it. The
  // outcome is stored in `succeeded` and returned.
  virtual bool RollSuccess(float rate);
  // True when the command applied its own relation change, so the
  // definition's is skipped.
  virtual bool ApplyOwnRelationEffect() { return false; }

  // issuerInfluence from the player's officer as it is now: its influence,
  // or -1 without a realm player record or a player officer with a person.
  void SetIssuerInfluence();

  ElementResult elementResults[kCommandSteps];
  char followUpText[kFollowUpTextBytes] = {};
  int32_t ownReward[kCommandPurseAmounts] = {0, 0, 0};
  int32_t kind = 0;        // 0..18
  int32_t commandId = 0;   // command definition row 0..99
  int32_t parameter = 0;   // the definition's command parameter
  int32_t issuerInfluence = -1;
  uint8_t ended = 0;
  uint8_t cancelled = 0;   // set together with ended
  uint8_t useOwnReward = 0;
  uint8_t succeeded = 1;   // the success roll's outcome
  uint8_t wantsFollowUpWindow = 0;
  uint8_t resultShown = 0;
  uint8_t showResultAgain = 0;
  uint8_t followUpDone = 0;
  uint8_t ownNoticeSet = 0;
  FollowUpEvent followUp;
};

// Hands the command over to strategy event `eventId` once it is resolved:
// the follow-up record written, the result shown and not shown again.
void ArmFollowUpEvent(CDominyCmdBase* command, int32_t eventId, int32_t officerA, int32_t officerB, int32_t value,
                      uint8_t flag);

// ------------------------------------------------------------------ resolution
// The default resolution of a command by its definition row: the cost
// (after success only for success kinds 1, 2 and 3, else always), then
// after success the five success effects in order; after a failure of
// success kind 1 or 3, the follow-up one time in three (a draw below 33 of
// 100). Nothing without the row.
void ResolveCommand(CDominyCmdBase* command);

// The cost step: the player's purse pays by the row's cost mode (0 the
// row's cost, 1 the amounts of the cost step's result, 2 both, the step's
// first; other modes nothing), and the tally records the triple used
// last. Nothing without the row; without the purse nothing is taken, but
// the cost is still recorded.
void PayCommandCost(const CDominyCmdBase* command);

// The success effects, in the order ResolveCommand runs them
// (RealmServices::applyCommandEffect).
enum COMMAND_EFFECT_ID : int32_t {
  kCommandEffectMembership = 0,
  kCommandEffectReward = 1,
  kCommandEffectCounter = 2,
  kCommandEffectFollowUp = 3,
  kCommandEffectLand = 4,
  kCommandEffectCount = 5,
};
