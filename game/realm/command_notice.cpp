/*
 * Fills a command's followUpText, either with text handed in or with a system text chosen by the
 * command's definition row and the outcome. Composing yields to a notice the command has set
 * itself; otherwise it reads the row, formats up to two arguments into local buffers and merges
 * them into the notice text. Argument kinds select from the command's elementResults or from the
 * player's data, so the steps must be resolved before the notice is composed.
 */
#include "game/realm/command_notice.h"

#include "engine/core/format_text.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/command_definition.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kNoticeTextBase = 2190;
constexpr int32_t kNoticeTextIds = 400;
constexpr int32_t kLastNoticeRow = 3685;
constexpr int32_t kCommandNames = 100;

enum NOTICE_ARGUMENT_ID : int32_t {
  kArgStepOfficer = 0,
  kArgPlayer = 3,
  kArgStepLand = 4,
  kArgStepInfluence = 7,
  kArgPlayerInfluence = 10,
  kArgStepEvent = 11,
  kArgCommandName = 14,
};

// The notice's format; ids outside 0..399 (and rows past the table) give
// the empty text.
const char* NoticeText(int32_t id) {
  if (id < 0 || id >= kNoticeTextIds || kNoticeTextBase + id > kLastNoticeRow) return "";
  return GetSystemText(kNoticeTextBase + id);
}

// Null means the kind names nothing and the caller leaves its buffer as it was; an empty text, as
// for a command id outside 0..99, does overwrite it. Subtracting the first kind of a range gives
// the step: kind 5 is 5 - 4 = 1, the land of step 1.
const char* ArgumentText(const CDominyCmdBase& command, int32_t kind) {
  const ElementResult* steps = command.elementResults;
  if (kind >= kArgStepOfficer && kind < kArgPlayer) return GetOfficerNameAlt(steps[kind - kArgStepOfficer].officer);
  if (kind == kArgPlayer) return GetOfficerNameAlt(GetPlayerOfficerIndex());
  if (kind >= kArgStepLand && kind < kArgStepInfluence) return GetLandName(steps[kind - kArgStepLand].land);
  if (kind >= kArgStepInfluence && kind < kArgPlayerInfluence) {
    return FormatInfluenceName(steps[kind - kArgStepInfluence].influence);
  }
  if (kind == kArgPlayerInfluence) return FormatInfluenceName(GetPlayerOfficerValue());
  if (kind >= kArgStepEvent && kind < kArgCommandName) return GetEventText(steps[kind - kArgStepEvent].extraIds[1]);
  if (kind == kArgCommandName) {
    const int32_t id = command.commandId;
    return id >= 0 && id < kCommandNames ? GetSystemTextRow2690(id) : "";
  }
  return nullptr;
}

}  // namespace

// Leaves ownNoticeSet alone, the flag ComposeCommandNotice tests before it replaces followUpText.
void SetFollowUpNotice(CDominyCmdBase* command, const char* text) {
  if (command == nullptr) return;
  FormatText(command->followUpText, sizeof(command->followUpText), "%s", text != nullptr ? text : "");
  command->wantsFollowUpWindow = 1;
}

void FormatNoticeArgument(const CDominyCmdBase* command, char* buffer, int32_t kind) {
  if (command == nullptr || buffer == nullptr) return;
  const char* text = ArgumentText(*command, kind);
  if (text == nullptr) return;
  FormatText(buffer, kNoticeArgumentBytes, "%s", text);
}

bool ComposeCommandNotice(CDominyCmdBase* command, bool succeeded) {
  if (command == nullptr) return false;
  if (command->ownNoticeSet != 0) return true;
  const WorkRecord220* row = GetCommandDefinition(command->commandId);
  if (row == nullptr) return false;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  const int32_t outcome = succeeded ? 0 : 1;
  const int32_t id = def.noticeText[outcome];
  if (id == -1) return false;
  const int32_t* kinds = def.noticeArguments[outcome];
  const int32_t count = (kinds[0] < kNoNoticeArgument ? 1 : 0) + (kinds[1] < kNoNoticeArgument ? 1 : 0);
  // Zero-filled because kinds 15..19 count as arguments yet write nothing; the notice then
  // receives an empty text.
  char first[kNoticeArgumentBytes] = {};
  char second[kNoticeArgumentBytes] = {};
  const char* arguments[2] = {first, second};
  // One argument takes the first kind, even when only the second names
  // something.
  if (count == 2) FormatNoticeArgument(command, second, kinds[1]);
  if (count >= 1) FormatNoticeArgument(command, first, kinds[0]);
  FormatTextWithTexts(command->followUpText, sizeof(command->followUpText), NoticeText(id), arguments, count);
  return true;
}
