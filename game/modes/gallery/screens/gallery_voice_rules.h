#pragma once
// The character gallery's voice rules that need no window: which lines the
// two voice lists show, the message of each part of a spoken line, the
// sound-effect cue of each part of a battle call, and the stepping of a
// battle call's parts.
//
// Sections: lines and groups, list filters, messages and cues, the call's
// parts.
//
// Every rule reads the gallery's voice tables (GalleryTables) and, where it
// says so, the character whose menu is open. Threads: the thread that steps
// the screen.

#include <cstdint>

struct GalleryTables;

// ------------------------------------------------------- lines and groups ---

inline constexpr int32_t kGalleryPoliticVoiceCount = 79;
inline constexpr int32_t kGalleryBattleVoiceCount = 92;
inline constexpr int32_t kGalleryVoiceTabs = 5;
// Item i of a list is voice line first + i; the line's title is the system
// text row of the same number.
inline constexpr int32_t kGalleryPoliticFirstLine = 1633;
inline constexpr int32_t kGalleryBattleFirstLine = 1541;
// The battle tabs' labels are system rows 1,536 + tab.
inline constexpr int32_t kGalleryBattleTabLabelRow = 1536;
// Items 0..18 of the battle list (the first group) are calls played from
// the character's sound-effect bank; every other line is a spoken message.
inline constexpr int32_t kGalleryBattleCallItems = 19;
// Lines whose calls read their cues from table 0, four parts each.
inline constexpr int32_t kGalleryCueTableFirstLine = 1549;
inline constexpr int32_t kGalleryCueTableLastLine = 1554;
// The line whose second part waits for an edit officer.
inline constexpr int32_t kGalleryPausedCallLine = 1552;
inline constexpr int32_t kGalleryCallPauseTicks = 30;
inline constexpr int32_t kGalleryMessageIdLast = 26228;

// ------------------------------------------------------------ list filters ---

namespace UiFilteringFunc {
namespace BattleVoiceAppreciate {
// Battle item 0..91 under tab 0..4: false without the tables or outside
// the tab's items; else listed unless column 0 of the item's row in its
// group's table holds a negative byte (an absent table, or a column 0 that
// is not a byte column, lists it).
bool IsMatchCategory(int32_t item, int32_t tab);
}  // namespace BattleVoiceAppreciate
namespace PoliticVoiceAppreciate {
// Politic item 0..78 under parameter 0: false without the tables, for
// another parameter or item. With an officer selected, items 33, 59 and 60
// are listed when the officer's row of table 7 holds a positive byte in
// column 0, 1 or 2 (none of them without table 7); every other item, and
// those three without an officer, is listed unless column 0 of its row in
// table 6 is negative (an absent table 6 lists it).
bool IsMatchCategory(int32_t item, int32_t parameter);
}  // namespace PoliticVoiceAppreciate
}  // namespace UiFilteringFunc

// The same tests on given tables and selected character, for the filters
// above and their tests.
bool IsGalleryBattleVoiceListed(const GalleryTables* tables, int32_t item, int32_t tab);
bool IsGalleryPoliticVoiceListed(const GalleryTables* tables, int32_t item, int32_t parameter, int32_t character);

// ------------------------------------------------------- messages and cues ---

// The character's voice bank: the model index (0..238) of the officer's
// character record; -1 when there is none.
int32_t GalleryVoiceBankOf(int32_t character);

// The message id of part `part` of voice line `line` for `character`, or
// -1: only part 0 of lines 1,560..1,711 has one, for characters 0..82 and
// edit officers 850..2049 with a voice bank, and a row whose column-0 byte
// is not negative. Ids outside 0..26,228 answer -1.
int32_t VoiceMessageIdOf(int32_t line, int32_t part, int32_t character);
// The same with the tables and the bank given.
int32_t GalleryVoiceMessageId(const GalleryTables* tables, int32_t line, int32_t part, int32_t character,
                              int32_t bank);

// The sound-effect cue of part `part` of a first-group battle call (lines
// 1,541..1,559), or -1: fixed cues give part 0 only (line 1,555 also part
// 1), lines 1,549..1,554 read part 0..3 from table 0 at the character's row
// (0 when the table or its byte column is missing); part 4 and later give
// the line's fixed entry (-1 for the table lines).
int32_t BattleCallCueOf(int32_t part, int32_t line, int32_t character);
int32_t GalleryBattleCallCue(const GalleryTables* tables, int32_t part, int32_t line, int32_t character);

// ----------------------------------------------------------- the call's parts ---

// The playback of a battle call between its parts.
struct GalleryCallPlayback {
  int32_t line = -1;
  int32_t part = 0;
  int32_t pause = 0;
};

// What the voice window does once the previous part's sound has ended.
struct GalleryCallStep {
  // Play `cue` now (and keep its handle).
  bool play = false;
  int32_t cue = -1;
  // The call is over: part, pause and the handle back to 0.
  bool ended = false;
};

// One step of the call after its sound ended: the next part's cue played
// (the counter advanced), the end of the call, or for line 1,552 of a
// character outside 0..82 a wait of 30 ticks before its second part.
GalleryCallStep StepGalleryCall(GalleryCallPlayback* playback, const GalleryTables* tables, int32_t character,
                                int32_t ticks);
