#include "game/event/demo/demo_cue_tables.h"

#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"

namespace {

// One item of an item list: its bytes, or empty when the list has no such
// item or the item leaves the list.
struct Item {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  bool present = false;
};

Item GetItem(const LinkDataContainer& list, uint32_t n) {
  Item item;
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!list.GetSubFileRange(n, &offset, &size)) return item;
  item.bytes = static_cast<const uint8_t*>(list.GetBuffer()) + offset;
  item.size = size;
  item.present = true;
  return item;
}

int16_t ReadS16(const uint8_t* at) {
  int16_t value = 0;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

uint16_t ReadU16(const uint8_t* at) {
  uint16_t value = 0;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// Takes room for `count` rows; an empty list for 0. False when refused.
template <typename Row>
bool AllocateList(hxgl::IMemoryAllocator* allocator, int32_t count, DemoCueListTmpl<Row>* list) {
  list->head = 0;
  list->count = 0;
  list->rows = nullptr;
  if (count <= 0) return true;
  void* rows = allocator->AllocAligned(static_cast<uint32_t>(count) * sizeof(Row), 16, kGameWorkTag);
  if (rows == nullptr) return false;
  list->rows = static_cast<Row*>(rows);
  list->count = count;
  return true;
}

template <typename Row>
void FreeList(hxgl::IMemoryAllocator* allocator, DemoCueListTmpl<Row>* list) {
  if (list->rows != nullptr && allocator != nullptr) allocator->Free(list->rows);
  list->count = 0;
  list->rows = nullptr;
}

// Rows of four s16 widened to 32 bits; `first` is the byte offset of the
// first of the four in a row.
bool ReadWideRows(hxgl::IMemoryAllocator* allocator, const uint8_t* bytes, uint32_t rowBytes,
                  uint32_t first, int32_t count, DemoCueList* list) {
  if (!AllocateList(allocator, count, list)) return false;
  for (int32_t r = 0; r < count; ++r) {
    const uint8_t* row = bytes + static_cast<size_t>(r) * rowBytes + first;
    for (uint32_t i = 0; i < 4; ++i) list->rows[r].values[i] = ReadS16(row + 2 * i);
  }
  return true;
}

bool ReadWordRows(hxgl::IMemoryAllocator* allocator, const Item& item, uint32_t words,
                  DemoCueWordList* list) {
  const int32_t count = static_cast<int32_t>(item.size / 16);
  if (!AllocateList(allocator, count, list)) return false;
  for (int32_t r = 0; r < count; ++r) {
    const uint8_t* row = item.bytes + static_cast<size_t>(r) * 16;
    for (uint32_t i = 0; i < words; ++i) list->rows[r].words[i] = ReadU16(row + 2 * i);
  }
  return true;
}

struct Segment {
  int32_t first = -1;
  int32_t last = -1;
};

// One scan over the rows of B: the latest row marked 0 opens the current
// segment; a row marked -1 closes it at the row before and starts the next
// one. A segment closed without an opening row stays empty, and a segment
// never closed is not kept.
void FindSegments(const Item& item, Segment (&segments)[kDemoLinkCueLists]) {
  const int32_t rows = static_cast<int32_t>(item.size / kDemoLinkCueRowBytes);
  int32_t k = 0;
  int32_t open = -1;
  for (int32_t r = 0; r < rows && k < kDemoLinkCueLists; ++r) {
    const int16_t marker = ReadS16(item.bytes + static_cast<size_t>(r) * kDemoLinkCueRowBytes);
    if (marker == 0) {
      open = r;
    } else if (marker == -1) {
      if (open >= 0) segments[k] = Segment{open, r - 1};
      ++k;
      open = -1;
    }
  }
}

bool ReadDemo(hxgl::IMemoryAllocator* allocator, const LinkDataContainer (&lists)[kDemoCueSubFiles],
              int32_t demo, DemoCueTables* tables) {
  const uint32_t n = static_cast<uint32_t>(demo);
  bool complete = true;

  const Item heights = GetItem(lists[0], n);
  complete &= heights.present &&
              ReadWideRows(allocator, heights.bytes, kDemoHeightCueRowBytes, 0,
                           static_cast<int32_t>(heights.size / kDemoHeightCueRowBytes), &tables->height[demo]);

  const Item links = GetItem(lists[1], n);
  complete &= links.present;
  Segment segments[kDemoLinkCueLists];
  if (links.present) FindSegments(links, segments);
  for (int32_t k = 0; k < kDemoLinkCueLists; ++k) {
    DemoCueList* list = &tables->link[demo][kDemoLinkCueListOfSegment[k]];
    const Segment& s = segments[k];
    if (s.first < 0) {
      AllocateList(allocator, 0, list);
      continue;
    }
    // Words 1..4 of each row: the marker is not kept.
    complete &= ReadWideRows(allocator, links.bytes + static_cast<size_t>(s.first) * kDemoLinkCueRowBytes,
                             kDemoLinkCueRowBytes, 2, s.last - s.first + 1, list);
  }

  const Item further = GetItem(lists[2], n);
  complete &= further.present && ReadWordRows(allocator, further, kDemoFurtherWords, &tables->further[demo]);
  const Item pairs = GetItem(lists[3], n);
  complete &= pairs.present && ReadWordRows(allocator, pairs, kDemoLinkPairWords, &tables->linkPairs[demo]);
  return complete;
}

}  // namespace

void ReleaseDemoCueTables(DemoCueTables* tables) {
  if (tables == nullptr) return;
  for (int32_t demo = 0; demo < kDemoIdCount; ++demo) {
    FreeList(tables->allocator, &tables->height[demo]);
    for (DemoCueList& list : tables->link[demo]) FreeList(tables->allocator, &list);
    FreeList(tables->allocator, &tables->further[demo]);
    FreeList(tables->allocator, &tables->linkPairs[demo]);
  }
}

bool ReadDemoCueTables(const uint8_t* file, uint32_t size, DemoCueTables* tables) {
  if (tables == nullptr || tables->allocator == nullptr) return false;
  ReleaseDemoCueTables(tables);
  if (file == nullptr) return false;
  // The records only read the buffers they describe; they own none of them.
  LinkDataContainer container;
  if (!container.Attach(0, const_cast<uint8_t*>(file), size)) return false;
  LinkDataContainer lists[kDemoCueSubFiles];
  bool complete = true;
  for (uint32_t s = 0; s < kDemoCueSubFiles; ++s) {
    uint32_t offset = 0;
    uint32_t length = 0;
    complete &= container.GetSubFileRange(s, &offset, &length) &&
                lists[s].Attach(0, const_cast<uint8_t*>(file) + offset, length);
  }
  for (int32_t demo = 0; demo < kDemoSceneCount; ++demo) complete &= ReadDemo(tables->allocator, lists, demo, tables);
  return complete;
}

bool LoadDemoCueTables(DemoCueTables* tables) {
  if (tables == nullptr) return false;
  WholeLinkDataFile file(kDemoCueFile);
  if (file.data() == nullptr) return false;
  return ReadDemoCueTables(file.data(), file.size(), tables);
}
