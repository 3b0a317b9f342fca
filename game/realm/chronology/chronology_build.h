#pragma once
// BuildChronology: the realm chronology's entries from one chronology
// block (the player block of the realm player record or of a stored
// chronicle), merged from the block's event streams into date order.
//
// Each entry keeps four words: the display month (start year x 12 +
// month - 1), the system text row of its format, the stream it came from
// (ChronologyStream) and its index in that stream (the title id for
// titles). The lines resolve the names from the block when they draw
// (GetChronologyEntryTexts); the model keeps the block it was built from.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/chronology/chronology_list.h"

struct PlayerBlock;

namespace dominy::chronology {

enum ChronologyStream : uint32_t {
  kStreamLand = 0,
  kStreamAppointment = 1,
  kStreamA = 2,
  kStreamB = 3,
  kStreamC = 4,
  kStreamTitles = 5,
  kStreamD = 6,
  kStreamE = 7,
  kStreamF = 8,
};

inline constexpr uint32_t kChronologyMonthLimit = 999;
inline constexpr int32_t kChronologyTitleCount = 256;

// Word indices of list::ChronologyItem.
inline constexpr int32_t kItemMonth = 0;
inline constexpr int32_t kItemFormat = 1;
inline constexpr int32_t kItemStream = 2;
inline constexpr int32_t kItemIndex = 3;

// The texts an entry shows: its format (a system text row) and the two
// texts it is formatted with. Names come from the block, so a stored
// chronology names its edit officers as they were when it was kept.
struct ChronologyEntryTexts {
  const char* format = "";
  const char* first = "";
  const char* second = "";
};
// Empty texts for a null block, an entry without a format or one whose
// stream or index lies outside the block.
ChronologyEntryTexts GetChronologyEntryTexts(const PlayerBlock* block, const list::ChronologyItem& item);

// The name of the officer an entry records: an edit officer (850..2,049)
// by the name its entry stored (null: empty), any other officer 0..2,102
// by its person's name; the empty text for anything else.
const char* GetChronologyOfficerName(int32_t officer, const char* storedName);

}  // namespace dominy::chronology

// Fills `model`'s entries from `block` in date order (on equal months the
// earlier stream first, titles of one month in title order; at most 1,998
// entries), counts them in, rebuilds the list and sets the tab's value to
// the block's way of life. A null block or model does nothing. The number
// of entries, or -1 for a null argument.
int32_t BuildChronology(const PlayerBlock* block, dominy::chronology::list::CMVC* model);
