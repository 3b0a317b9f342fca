/*
 * Turns the current game state into the short text kept beside a save. BuildSaveCaption clears the
 * manager's caption and hands it to BuildSaveCaptionText, which writes an empty text first and
 * then picks a builder by save type. A builder writes only once it has all it needs, so an early
 * return leaves the caption empty, not half filled. Fields that may lack a terminator pass through
 * CopyField before they are formatted with %s.
 */
#include "game/data/save/save_caption.h"

// Sections: sources, the realm caption, the edit captions, by type.

#include <cstring>

#include "engine/core/format_text.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_services.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"

namespace {

// Positions 0 to 9 have a name; a value outside that range, such as the -1 used when no query is
// installed, gives an empty text.
constexpr int32_t kPositionCount = 10;
// Rows of text table 1 that name the battle request's mode.
constexpr int32_t kModeTextRow0 = 46;
// The rows run against the mode numbers: mode 0 reads row 46 and mode 1 reads row 45.
constexpr int32_t kModeTextRow1 = 45;

void Terminate(char* out, uint32_t outBytes) {
  if (out != nullptr && outBytes > 0) out[0] = '\0';
}

// Copies a field that need not be terminated; `out` always ends terminated.
void CopyField(const char* field, uint32_t fieldBytes, char* out, uint32_t outBytes) {
  uint32_t length = 0;
  while (length < fieldBytes && field[length] != '\0') ++length;
  // `outBytes` must be at least 1, because 0 - 1 would wrap to the largest uint32_t and lift the
  // limit. A 300-character text going into 128 bytes keeps 127 characters and the terminator.
  if (length > outBytes - 1) length = outBytes - 1;
  std::memcpy(out, field, length);
  out[length] = '\0';
}

// ------------------------------------------------------------ the realm caption
void BuildRealmCaption(char* out, uint32_t outBytes) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (player == nullptr || calendar == nullptr) return;
  const int32_t officer = GetRealmPlayerOfficer(player);
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  if (record == nullptr) return;
  const char* name = GetOfficerName(record);
  if (name == nullptr || name[0] == '\0') return;

  // The month count runs from the base year's first month (1).
  const int32_t baseYear = calendar->baseYear;
  const int32_t months = calendar->monthCount;
  const int32_t setting = calendar->setting;
  const int32_t year = GetRealmYearOfMonth(baseYear, months);
  const int32_t month = GetRealmMonthIndex(months) + 1;

  const auto officerPosition = GetSaveServices().officerPosition;
  const int32_t position = officerPosition != nullptr ? officerPosition(officer) : -1;
  const char* positionText = position >= 0 && position < kPositionCount ? GetPositionName(position) : "";
  const int32_t mode = GetBattleRequest()->requestKind;
  const char* modeText = mode == 0   ? GetPlatformMessageText(kModeTextRow0)
                         : mode == 1 ? GetPlatformMessageText(kModeTextRow1)
                                     : "";
  const char* settingText = GetSystemTextListB(setting);
  // A null text would reach a %s in the format below, so the whole caption stays empty instead.
  if (positionText == nullptr || modeText == nullptr || settingText == nullptr) return;

  char text[kRealmCaptionBytes];
  // %2d pads the month to two places: year 200, month 3 and month count 27 give "200/ 3(27)".
  FormatText(text, sizeof(text), "%s %d/%2d(%d) %s %s %s", name, year, month, months, positionText, modeText,
             settingText);
  CopyField(text, sizeof(text), out, outBytes);
}

// ------------------------------------------------------------ the edit captions
void BuildFieldCaption(const char* field, uint32_t fieldBytes, char* out, uint32_t outBytes) {
  // The field may fill all its bytes without a terminator, and %s would then read past its end;
  // the local copy prevents that.
  char text[kSaveTextBytes];
  CopyField(field, fieldBytes, text, sizeof(text));
  FormatText(out, outBytes, "%s\n", text);
}

}  // namespace

// ------------------------------------------------------------------ by type

void BuildSaveCaptionText(int32_t type, char* out, uint32_t outBytes) {
  if (out == nullptr || outBytes == 0) return;
  Terminate(out, outBytes);
  switch (type) {
    case 1:
    case 2:
      BuildRealmCaption(out, outBytes);
      break;
    case 3:
      if (const EditOfficerRecord* officer = GetEditSpareOfficer(GetEditDataBlock())) {
        BuildFieldCaption(officer->data.name, kEditNameBytes, out, outBytes);
      }
      break;
    case 5:
      if (const EditScenarioHeader* header = GetEditScenarioHeader()) {
        const auto* title = reinterpret_cast<const char*>(header->title);
        BuildFieldCaption(title, kEditScenarioTitleBytes, out, outBytes);
      }
      break;
    default:
      break;
  }
}

void BuildSaveCaption(SaveManager* manager) {
  if (manager == nullptr) return;
  // Clears the whole array, so no bytes of an older, longer caption remain behind the new
  // terminator.
  std::memset(manager->caption, 0, sizeof(manager->caption));
  BuildSaveCaptionText(manager->type, manager->caption, sizeof(manager->caption));
}
