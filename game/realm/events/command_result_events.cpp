/*
 * Turns the outcome of a finished command into a forced strategy event: the context is reset for
 * one event id, then its parameter slots are filled with officers, lands and values from the
 * element results or from the event the command armed. Result and follow-up events share one path,
 * from script row to lines to slots, and differ in the slot filler handed to PrepareScript; an
 * armed event needs no script. Preparing empties every slot, so filling has to come after it.
 */
#include "game/realm/events/command_result_events.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_results.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kLandCodePlayer = 0;
constexpr int32_t kLandCodeLast = 3;
constexpr int32_t kValueCodes = 3;

// Also turns away kNoPendingEvent, the id an empty script row yields.
bool IsResultEventId(int32_t id) { return id >= 0 && id <= kLastStrategyEvent; }

void ClearResultSlots(StrategyEventContext* context) {
  for (ActionParamSlot& slot : context->paramSlots) {
    for (int32_t& word : slot.words) word = -1;
  }
}

// The context's state reset for event `id` (577: none) at its definition
// priority; every slot emptied. The id when it is an event, else -1.
int32_t PrepareForcedEvent(StrategyEventContext* context, int32_t id) {
  // The offer stands left of the id test so that it runs for every id, 577 too; with the two
  // swapped, an empty script would no longer reach the offer.
  const bool taken =
      OfferStrategyEventAtPriority(context, id, GetStrategyEventPriority(context, id), true) && IsResultEventId(id);
  // Cleared whether or not the offer was taken, so no value of an earlier event can show through.
  ClearResultSlots(context);
  if (!taken) context->runnerState = -1;
  return taken ? id : -1;
}

// Land and participant codes 1..3 name element results 1, 2, 0.
const ElementResult& CodedResult(const ElementResult* results, int32_t code) {
  // The remainder gives the order: code 1 is result 1, code 2 is result 2, and code 3 wraps to 3 %
  // 3 = 0. The caller has checked the code and that results is not null.
  return results[code % kCommandSteps];
}

// Code 0 needs no results, so the player's land is found even when results is null; the other
// codes then give -1.
int32_t LandOfCode(int32_t code, const ElementResult* results) {
  if (code == kLandCodePlayer) return GetOfficerLand(GetPlayerOfficerIndex());
  if (code > kLandCodePlayer && code <= kLandCodeLast && results != nullptr) return CodedResult(results, code).land;
  return -1;
}

// Unlike a land code, this code is a plain index: 0 is result 0 here, while a land needs code 3 to
// name result 0.
int32_t ValueOfCode(int32_t code, const ElementResult* results) {
  return code >= 0 && code < kValueCodes && results != nullptr ? results[code].value : -1;
}

int32_t ResultParticipant(uint8_t code, const ElementResult* results) {
  return ResolveResultParticipant(code, results);
}

// Words 3 and 4 hold the officers of results 0 and 1 whatever the line says. Without results they
// and word 7 become -1, but the line's own two words are still copied.
void FillResultSlot(const EventRunEntry& line, ActionParamSlot* slot, const ElementResult* results) {
  int32_t* w = slot->words;
  for (int32_t i = 0; i < 3; ++i) w[i] = ResultParticipant(line.bytes4[i], results);
  w[3] = results != nullptr ? results[0].officer : -1;
  w[4] = results != nullptr ? results[1].officer : -1;
  w[5] = line.word12;
  w[6] = line.word14;
  w[7] = ValueOfCode(line.bytes16[0], results);
  w[8] = ResultParticipant(line.bytes8[2], results);
  w[9] = ResultParticipant(line.bytes8[3], results);
}

using SlotFiller = void (*)(const EventRunEntry&, ActionParamSlot*, const ElementResult*);

// The event of the row's first line, one slot per line.
int32_t PrepareScript(StrategyEventContext* context, int32_t row, const ElementResult* results, SlotFiller fill) {
  EventRunEntry lines[kCommandResultRows];
  const int32_t count = GetCommandResultScript(row, lines);
  // The first line alone decides the event; the event ids of later lines are not read.
  const int32_t id = PrepareForcedEvent(context, count > 0 ? lines[0].event : kNoPendingEvent);
  for (int32_t i = 0; i < count && i < kActionParamSlots; ++i) fill(lines[i], &context->paramSlots[i], results);
  return id;
}

}  // namespace

void FillFollowUpActionSlot(const EventRunEntry& line, ActionParamSlot* slot, const ElementResult* results) {
  if (slot == nullptr) return;
  int32_t* w = slot->words;
  for (int32_t i = 0; i < 3; ++i) w[i] = ResultParticipant(line.bytes4[i], results);
  w[3] = LandOfCode(line.bytes8[0], results);
  w[4] = LandOfCode(line.bytes8[1], results);
  w[5] = line.word12;
  w[6] = line.word14;
  w[7] = ValueOfCode(line.bytes16[0], results);
  w[8] = -1;
  w[9] = -1;
}

int32_t StartCommandResultEvent(StrategyEventContext* context, int32_t row, const ElementResult* results) {
  if (context == nullptr) return -1;
  const int32_t id = PrepareScript(context, row, results, &FillResultSlot);
  context->genericMode = 1;
  return id;
}

int32_t PrepareArmedFollowUpEvent(StrategyEventContext* context, const CDominyCmdBase* command,
                                  bool secondIsOfficerB) {
  // Tested before anything is written, so a refused call leaves the context with the state it had.
  if (context == nullptr || command == nullptr || !IsResultEventId(command->followUp.eventId)) return -1;
  const FollowUpEvent& armed = command->followUp;
  const int32_t id = PrepareForcedEvent(context, armed.eventId);
  // IsOfficer keeps an empty officer B out: with B at -1 the word falls back to the player's
  // officer even when secondIsOfficerB is set.
  const int32_t fifth = secondIsOfficerB && IsOfficer(armed.officerB) ? armed.officerB : GetPlayerOfficerIndex();
  // Every slot gets the same five words, so it does not matter which slot an action reads. The
  // remaining words keep the -1 written by PrepareForcedEvent.
  for (ActionParamSlot& slot : context->paramSlots) {
    slot.words[0] = armed.officerA;
    slot.words[1] = armed.officerB;
    slot.words[2] = armed.value;
    slot.words[3] = armed.officerA;
    slot.words[4] = fifth;
  }
  context->genericMode = armed.flag;
  return id;
}

int32_t StartCommandFollowUpEvent(StrategyEventContext* context, CDominyCmdBase* command, bool succeeded) {
  if (command == nullptr) return -1;
  // An armed event takes precedence over the definition's rows, and `succeeded` then plays no
  // part.
  if (IsResultEventId(command->followUp.eventId)) return PrepareArmedFollowUpEvent(context, command, false);
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  if (row == nullptr) return -1;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  const int32_t eventRow = succeeded ? def.successEventRow : def.failureEventRow;
  // This comes before the context test, so the command is marked for showing again even when there
  // is no context to prepare an event in.
  if (eventRow >= kCommandResultRows) {
    command->showResultAgain = 1;
    return -1;
  }
  if (context == nullptr) return -1;
  const int32_t id = PrepareScript(context, eventRow, command->elementResults, &FillFollowUpActionSlot);
  // The flag is read from followUp although its event id was not usable; it counts for definition
  // events as well.
  context->genericMode = command->followUp.flag;
  return id;
}
