/*
 * Decides which voice lines are offered and what each one plays, mostly by reading one byte per
 * line from the gallery's tables. The functions that take tables hold the rules; the short
 * wrappers supply the process-wide tables and, where needed, the selected character or its voice
 * bank. StepGalleryCall drives a battle call by asking GalleryBattleCallCue for one part after
 * another until it answers -1. What an unreadable cell means differs by rule: it can list a line,
 * hide it, deny it a message or stand for cue 0.
 */
#include "game/modes/gallery/screens/gallery_voice_rules.h"

#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/modes/gallery/screens/gallery_tables.h"

namespace {

// ------------------------------------------------------------ battle groups
struct BattleRange {
  int32_t tab;
  // Both ends are inclusive, and the item's row in the table is counted from firstItem.
  int32_t firstItem;
  int32_t lastItem;
  int32_t table;
};
// Tab 1 covers two ranges with tables of their own.
constexpr BattleRange kBattleRanges[] = {
    {0, 0, 18, 0}, {1, 19, 51, 1}, {1, 52, 56, 5}, {2, 57, 75, 2}, {3, 76, 82, 3}, {4, 83, 91, 4},
};

// Politic items listed by officer: item, table-7 column.
struct OfficerLine {
  int32_t item;
  int32_t column;
};
constexpr OfficerLine kOfficerLines[] = {{33, 0}, {59, 1}, {60, 2}};

// ---------------------------------------------------------------- messages
struct MessageRange {
  int32_t firstLine;
  int32_t lastLine;
  int32_t table;
  // The number of lines in the range, so each bank owns one full run of ids: 1592 - 1560 + 1 = 33.
  // It must change together with the range.
  int32_t bankStride;
  int32_t officerBase;
  int32_t editBase;
};
constexpr MessageRange kMessageRanges[] = {
    {1560, 1592, 1, 33, 0, 13832},    {1593, 1597, 5, 5, 6188, 16552}, {1598, 1616, 2, 19, 3003, 15152},
    {1617, 1623, 3, 7, 4732, 15912},  {1624, 1632, 4, 9, 5369, 16192}, {1633, 1711, 6, 79, 6643, 16752},
};

constexpr int32_t kLastPlayableCharacter = kGalleryCharacterCount - 1;

// -------------------------------------------------------------------- cues
constexpr int32_t kFirstCallLine = 1541;
constexpr int32_t kLastCallLine = 1559;
// The fixed cue of each call line; -1 for the lines read from table 0.
constexpr int32_t kFixedCues[kLastCallLine - kFirstCallLine + 1] = {
    0, 1, 2, 3, 4, 5, 6, 7, -1, -1, -1, -1, -1, -1, 14, 13, 16, 26, 27,
};
constexpr int32_t kTwoPartLine = 1555;
constexpr int32_t kTwoPartSecondCue = 15;
constexpr int32_t kCuePartsPerLine = 4;

bool IsPlayableCharacter(int32_t character) { return character >= 0 && character <= kLastPlayableCharacter; }

}  // namespace

// ------------------------------------------------------------ list filters

bool IsGalleryBattleVoiceListed(const GalleryTables* tables, int32_t item, int32_t tab) {
  if (tables == nullptr) return false;
  for (const BattleRange& range : kBattleRanges) {
    if (range.tab != tab || item < range.firstItem || item > range.lastItem) continue;
    int8_t value = 0;
    // Item 52 under tab 1 passes over the range 19 to 51 and reads row 0 of table 5. If the cell
    // cannot be read the item is listed, so a missing table does not empty the list.
    if (!ReadGalleryTableByte(tables, range.table, item - range.firstItem, 0, &value)) return true;
    return value >= 0;
  }
  return false;
}

bool IsGalleryPoliticVoiceListed(const GalleryTables* tables, int32_t item, int32_t parameter, int32_t character) {
  if (tables == nullptr || parameter != 0 || item < 0 || item >= kGalleryPoliticVoiceCount) return false;
  if (IsOfficer(character)) {
    for (const OfficerLine& line : kOfficerLines) {
      if (line.item != item) continue;
      int8_t value = 0;
      // Stricter than the general rule below: an unreadable cell or a 0 hides the line, and the
      // row is the officer's own number rather than the item. Other items leave the loop and fall
      // through to table 6.
      return ReadGalleryTableByte(tables, kGalleryOfficerLinesTable, character, line.column, &value) && value > 0;
    }
  }
  int8_t value = 0;
  if (!ReadGalleryTableByte(tables, kGalleryPoliticTable, item, 0, &value)) return true;
  return value >= 0;
}

namespace UiFilteringFunc {
namespace BattleVoiceAppreciate {
bool IsMatchCategory(int32_t item, int32_t tab) { return IsGalleryBattleVoiceListed(GetGalleryTables(), item, tab); }
}  // namespace BattleVoiceAppreciate
namespace PoliticVoiceAppreciate {
bool IsMatchCategory(int32_t item, int32_t parameter) {
  return IsGalleryPoliticVoiceListed(GetGalleryTables(), item, parameter, GetSelectedGalleryCharacter());
}
}  // namespace PoliticVoiceAppreciate
}  // namespace UiFilteringFunc

// ------------------------------------------------------- messages and cues

int32_t GalleryVoiceBankOf(int32_t character) {
  if (!IsOfficer(character)) return -1;
  // The bank belongs to the root officer's record, so a character that maps to another officer
  // speaks with that officer's voice.
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(character));
  return ResolveDlcModelIndex(record);
}

int32_t GalleryVoiceMessageId(const GalleryTables* tables, int32_t line, int32_t part, int32_t character,
                              int32_t bank) {
  if (part != 0 || bank < 0) return -1;
  const bool officer = IsPlayableCharacter(character);
  const bool edit = character >= kFirstCreatedOfficer && character <= kLastCreatedOfficer;
  if (!officer && !edit) return -1;
  for (const MessageRange& range : kMessageRanges) {
    if (line < range.firstLine || line > range.lastLine) continue;
    int8_t cell = -1;
    // Unlike the list filters, an unreadable cell means no message here, as there is no number to
    // build an id from.
    if (!ReadGalleryTableByte(tables, range.table, line - range.firstLine, 0, &cell)) return -1;
    // -1 marks a line the bank does not have; any other negative value
    // would name a line of the bank before, so it counts as none too.
    if (cell < 0) return -1;
    const int32_t id = cell + range.bankStride * bank + (officer ? range.officerBase : range.editBase);
    return id <= kGalleryMessageIdLast ? id : -1;
  }
  return -1;
}

int32_t VoiceMessageIdOf(int32_t line, int32_t part, int32_t character) {
  return GalleryVoiceMessageId(GetGalleryTables(), line, part, character, GalleryVoiceBankOf(character));
}

int32_t GalleryBattleCallCue(const GalleryTables* tables, int32_t part, int32_t line, int32_t character) {
  if (line < kFirstCallLine || line > kLastCallLine || part < 0) return -1;
  const int32_t fixed = kFixedCues[line - kFirstCallLine];
  // Past the fourth part the table lines answer their fixed -1, which ends the call; without this
  // test the column would run into the next line's cues.
  if (part >= kCuePartsPerLine) return fixed;
  if (line >= kGalleryCueTableFirstLine && line <= kGalleryCueTableLastLine) {
    int8_t cue = 0;
    const int32_t column = kCuePartsPerLine * (line - kGalleryCueTableFirstLine) + part;
    // An unreadable cell gives cue 0, not -1, so the call still goes through its four parts
    // instead of ending at once.
    if (!ReadGalleryTableByte(tables, 0, character, column, &cue)) return 0;
    return cue;
  }
  if (part == 0) return fixed;
  if (line == kTwoPartLine && part == 1) return kTwoPartSecondCue;
  return -1;
}

int32_t BattleCallCueOf(int32_t part, int32_t line, int32_t character) {
  return GalleryBattleCallCue(GetGalleryTables(), part, line, character);
}

// ----------------------------------------------------------- the call's parts

GalleryCallStep StepGalleryCall(GalleryCallPlayback* playback, const GalleryTables* tables, int32_t character,
                                int32_t ticks) {
  GalleryCallStep step;
  if (playback == nullptr) return step;
  const bool paused = playback->line == kGalleryPausedCallLine && !IsPlayableCharacter(character);
  const int32_t cue = GalleryBattleCallCue(tables, playback->part, playback->line, character);
  // The end is tested before the wait, so a call with no part left ends without a pause. The line
  // is kept while part and pause go back to 0, ready for a replay.
  if (cue < 0) {
    playback->part = 0;
    playback->pause = 0;
    step.ended = true;
    return step;
  }
  // With steps of 2 ticks, 15 steps return with neither play nor ended set and the 16th plays. The
  // pause is not cleared when the part advances, so the call waits only once.
  if (paused && playback->pause < kGalleryCallPauseTicks) {
    // The wait ends once it has reached 30 ticks: with steps of 2 ticks
    // after an odd count it would never equal 30 and the call would hang.
    playback->pause += ticks;
    return step;
  }
  // The cue was read for the old part above; the counter now names the part to ask for when this
  // sound has ended.
  ++playback->part;
  step.play = true;
  step.cue = cue;
  return step;
}
