/*
 * Turns one pair of pattern and argument kind into a finished text line. FormatCommandRowText
 * checks its inputs, fetches the pair from the realm services, lets CommandRowArgument pick the
 * one value the kind names out of the caller's record, and passes both to the formatter. No state
 * is kept between calls. The output buffer is handed on only in that last step, so a refusal at an
 * earlier one leaves it untouched.
 */
#include "game/realm/command_row_text.h"

#include "engine/core/format_text.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"

namespace {

const char* OfficerWayOfLifeName(int32_t officer) {
  return IsOfficer(officer) ? GetMainTextRow22286(GetOfficerPersonalValue(officer)) : "";
}

const char* OfficerLandName(int32_t officer) { return IsOfficer(officer) ? GetLandName(GetOfficerLand(officer)) : ""; }

// The request kind's name: a free or missing slot has no row, so no name.
const char* LandSlotRequestName(int32_t landSlot) {
  // The number packs land and slot as land x 8 + slot, so slot 3 of land 2 arrives here as 19.
  const int32_t row = GetLandSlotRow(GetLandSlot(landSlot));
  return row >= 0 ? GetSystemTextRow2890(row) : "";
}

// The argument kind `kind` names; false for a kind that names nothing.
bool CommandRowArgument(int32_t kind, const CommandRowTextArgs& args, FormatTextArg* arg) {
  *arg = FormatTextArg{nullptr, 0};
  // Text kinds break out to reach the null check below the switch, while the two number kinds
  // return at once with only `value` set and `text` still null.
  switch (kind) {
    case kRowArgOfficerAName: arg->text = GetOfficerNameAlt(args.officerA); break;
    case kRowArgOfficerBName: arg->text = GetOfficerNameAlt(args.officerB); break;
    case kRowArgOfficerATitle: arg->text = OfficerWayOfLifeName(args.officerA); break;
    case kRowArgOfficerBTitle: arg->text = OfficerWayOfLifeName(args.officerB); break;
    case kRowArgOfficerALand: arg->text = OfficerLandName(args.officerA); break;
    case kRowArgOfficerBLand: arg->text = OfficerLandName(args.officerB); break;
    case kRowArgWeapon: arg->text = GetWeaponNameById(args.weapon); break;
    case kRowArgItem: arg->text = GetEquipItemName(args.item); break;
    case kRowArgStratagem: arg->text = GetStratagemName(args.stratagem); break;
    case kRowArgNumber0: arg->value = args.numbers[0]; return true;
    case kRowArgNumber1: arg->value = args.numbers[1]; return true;
    case kRowArgPosition:
      // Other names that cannot be found leave an empty gap in the line; a negative position, the
      // record's default, drops the whole line instead.
      if (args.position < 0) return false;
      arg->text = GetPositionName(args.position);
      break;
    case kRowArgLand: arg->text = GetLandName(args.land); break;
    case kRowArgEventText0: arg->text = GetEventText(args.eventTexts[0]); break;
    case kRowArgEventText1: arg->text = GetEventText(args.eventTexts[1]); break;
    case kRowArgRequestKind: arg->text = LandSlotRequestName(args.landSlot); break;
    default: return false;
  }
  // A lookup without a result becomes the empty text, so the pattern is still written around it.
  if (arg->text == nullptr) arg->text = "";
  return true;
}

}  // namespace

bool FormatCommandRowText(int32_t row, int32_t pattern, const CommandRowTextArgs* args, char* out, int32_t size) {
  if (args == nullptr || out == nullptr || size < 1) return false;
  if (row < 0 || row >= kCommandTextPatternRows || pattern < 0 || pattern >= kCommandTextPatterns) return false;
  const char* text = nullptr;
  // Starts at a kind the switch refuses, so a pair whose kind was never filled in yields no line.
  int32_t kind = -1;
  if (!GetRealmServices().commandTextPattern(row, pattern, &text, &kind) || text == nullptr) return false;
  FormatTextArg arg{};
  if (!CommandRowArgument(kind, *args, &arg)) return false;
  FormatTextWithArgs(out, static_cast<uint32_t>(size), text, &arg, 1);
  return true;
}
