#pragma once
// DemoCueTables: the per-demo lists of the demo's height and link
// corrections, read from archive file 30181 for demo ids 0..26. The lists
// are plain headers over rows taken from the allocator the holder names;
// the correction object takes them as they are.
//
// Sections: file layout, the lists, reading and release.
//
// The file is a container of four item lists A, B, C, D; each item list
// is itself a container (u32 count, then u32 offset and u32 size per item,
// offsets from the item list's start) with one item per demo id, in order.
//
//   A  rows of four s16: start frame, end frame, cast slot A, cast slot B
//   B  rows of eight s16: a marker (0 opens a segment, -1 closes it at the
//      row before), then start frame, end frame, cast slot, key
//   C  rows of eight u16, the first seven kept
//   D  rows of eight u16: key index, key A1, key B1, key A2, key B2, and
//      three words not read

#include <cstddef>
#include <cstdint>

#include "game/event/demo/demo_event_table.h"

namespace hxgl {
class IMemoryAllocator;
}

// --------------------------------------------------------------- file layout
inline constexpr int32_t kDemoCueFile = 30181;
inline constexpr uint32_t kDemoCueSubFiles = 4;
inline constexpr int32_t kDemoLinkCueLists = 5;
inline constexpr uint32_t kDemoHeightCueRowBytes = 8;
inline constexpr uint32_t kDemoLinkCueRowBytes = 16;
inline constexpr uint32_t kDemoFurtherRowBytes = 16;
inline constexpr uint32_t kDemoLinkPairRowBytes = 16;
inline constexpr uint32_t kDemoFurtherWords = 7;
inline constexpr uint32_t kDemoLinkPairWords = 5;
// Segment k of an item of B fills link-cue list kDemoLinkCueListOfSegment[k].
inline constexpr int32_t kDemoLinkCueListOfSegment[kDemoLinkCueLists] = {2, 4, 3, 0, 1};

// ----------------------------------------------------------------- the lists
// Every row has the room of four 32-bit words.
struct DemoCueRow {
  int32_t values[4];
};
static_assert(sizeof(DemoCueRow) == 16);

// Rows of 16-bit words; the words a list does not read are left unwritten.
struct DemoCueWords {
  uint16_t words[8];
};
static_assert(sizeof(DemoCueWords) == 16);

// A list header: a leading word the reader sets to 0, the row count, the
// rows, a trailing word left alone.
template <typename Row>
struct DemoCueListTmpl {
  int32_t head;
  int32_t count;
  Row* rows;
  int32_t tail;
};
using DemoCueList = DemoCueListTmpl<DemoCueRow>;
using DemoCueWordList = DemoCueListTmpl<DemoCueWords>;

struct DemoCueTables {
  // Rows come from here (game work tag) and go back here.
  hxgl::IMemoryAllocator* allocator = nullptr;
  DemoCueList height[kDemoIdCount] = {};
  DemoCueList link[kDemoIdCount][kDemoLinkCueLists] = {};
  DemoCueWordList further[kDemoIdCount] = {};
  DemoCueWordList linkPairs[kDemoIdCount] = {};
};

// ---------------------------------------------------------- reading, release
// Reads the file image into the lists of demo ids 0..26, after giving back
// whatever rows the lists held. True when all four item lists held an item
// for each of those demo ids and every row array could be allocated; an
// item that is missing or cannot be allocated leaves its lists empty. False
// without an allocator.
bool ReadDemoCueTables(const uint8_t* file, uint32_t size, DemoCueTables* tables);
// Reads archive file 30181 the same way through a program-heap buffer that
// is freed again; false when the file cannot be loaded (the lists then
// stay as they were) or was not read whole.
bool LoadDemoCueTables(DemoCueTables* tables);
// Gives every row array back to the allocator and empties every list.
void ReleaseDemoCueTables(DemoCueTables* tables);
