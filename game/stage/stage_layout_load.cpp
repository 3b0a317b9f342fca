#include "game/stage/stage_layout_load.h"

// Sections: checking the image, emptying the layout, the load.

#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/scene/occluder.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/stage/stage_files.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_walls.h"

namespace {

constexpr uint32_t kAreaRecordBytes = sizeof(StageLayout::areaRecords);
constexpr uint32_t kAreaSettingBytes = sizeof(StageLayout::areaSettings);
static_assert(kAreaRecordBytes == 2048 && kAreaSettingBytes == 512);

// Where each part of the main sub-file lies, from its first byte.
struct LayoutMainPlan {
  uint32_t cellsX = 0;
  uint32_t cellsZ = 0;
  uint32_t cellsAt = 0;
  uint32_t areaRecordsAt = 0;
  uint32_t areaSettingsAt = 0;
  uint32_t soundPointsAt = 0;
  uint32_t soundPointCount = 0;
  uint32_t soundLinesAt = 0;
  uint32_t soundLineCount = 0;
};

uint32_t ReadWord(const uint8_t* bytes) {
  uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

uint16_t ReadHalf(const uint8_t* bytes) {
  uint16_t value = 0;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

// --- checking the image ---

// The plan of a main sub-file, false when its header names a grid outside
// 1..256 cells a side or the sub-file is too short for what it declares.
// The sums run in 64 bits so no count can wrap them.
bool PlanLayoutMain(const uint8_t* main, uint32_t size, LayoutMainPlan* plan) {
  if (size < kStageLayoutHeaderBytes) return false;
  plan->cellsX = ReadWord(main + kStageHeaderCellsX);
  plan->cellsZ = ReadWord(main + kStageHeaderCellsZ);
  if (plan->cellsX == 0 || plan->cellsZ == 0 || plan->cellsX > kStageMaxCells || plan->cellsZ > kStageMaxCells) {
    return false;
  }
  plan->soundPointCount = ReadHalf(main + kStageHeaderSoundPointCount);
  plan->soundLineCount = ReadHalf(main + kStageHeaderSoundLineCount);
  uint64_t at = kStageLayoutHeaderBytes;
  plan->cellsAt = static_cast<uint32_t>(at);
  at += uint64_t{plan->cellsX} * plan->cellsZ * sizeof(StageCell);
  plan->areaRecordsAt = static_cast<uint32_t>(at);
  at += kAreaRecordBytes;
  plan->areaSettingsAt = static_cast<uint32_t>(at);
  at += kAreaSettingBytes;
  plan->soundPointsAt = static_cast<uint32_t>(at);
  at += uint64_t{plan->soundPointCount} * sizeof(StageSoundPoint);
  plan->soundLinesAt = static_cast<uint32_t>(at);
  at += uint64_t{plan->soundLineCount} * sizeof(StageSoundLine);
  return at <= size;
}

// The grid image names three maps; checked as a container first so that a
// count word below three is refused, then the maps themselves are checked
// (and copied) by CopyLayoutBitMaps.
bool IsBitMapContainer(const uint8_t* image, uint32_t size) {
  LinkDataContainer grids;
  if (!grids.Attach(0, const_cast<uint8_t*>(image), size)) return false;
  return grids.GetSubFileCount() >= 3;
}


// A list copied into the arena; null for an empty list, and false when the
// arena has no room.
template <typename Entry>
bool CopyList(StageLayout* layout, const uint8_t* source, uint32_t count, Entry** out) {
  *out = nullptr;
  if (count == 0) return true;
  const uint32_t bytes = count * static_cast<uint32_t>(sizeof(Entry));
  auto* entries = static_cast<Entry*>(layout->allocator.AllocAligned(bytes, 16, kGameWorkTag));
  if (entries == nullptr) return false;
  std::memcpy(entries, source, bytes);
  *out = entries;
  return true;
}

// Unused entries at the end of a list carry the marker; the count in the
// header drops below them so no reader walks them. Entries before a used
// one stay, marked or not.
template <typename Entry>
void DropMarkedTail(StageLayout* layout, const Entry* entries, uint32_t headerOffset, uint32_t markerByte) {
  uint16_t count = ReadHalf(layout->header + headerOffset);
  while (count > 0) {
    uint8_t bytes[sizeof(Entry)];
    std::memcpy(bytes, &entries[count - 1], sizeof(Entry));
    if (bytes[markerByte] != kStageListUnusedMarker) break;
    --count;
  }
  std::memcpy(layout->header + headerOffset, &count, sizeof(count));
}

// Each occluder reads the quads from its own stream over the same bytes.
void LoadLayoutOccluders(StageLayout* layout, const uint8_t* bytes, uint32_t size) {
  if (layout->occluders == nullptr || bytes == nullptr || size == 0) return;
  for (hxgl::COccluder* occluder : layout->occluders->occluders) {
    if (occluder == nullptr) continue;
    hxgl::CByteArrayInputStream stream;
    if (!stream.Open(bytes, size)) continue;
    // A refused file leaves this occluder empty; the load goes on.
    (void)hxgl::COccluder::Load(&stream, occluder);
  }
}

bool FillLayout(StageLayout* layout, const uint8_t* image, uint32_t size) {
  LinkDataContainer file;
  if (!file.Attach(0, const_cast<uint8_t*>(image), size)) return false;
  if (file.GetSubFileCount() < kStageLayoutSubFiles) return false;
  uint32_t mainAt = 0, mainSize = 0, occludersAt = 0, occludersSize = 0, gridsAt = 0, gridsSize = 0;
  if (!file.GetSubFileRange(kStageLayoutMainSubFile, &mainAt, &mainSize) ||
      !file.GetSubFileRange(kStageLayoutOccluderSubFile, &occludersAt, &occludersSize) ||
      !file.GetSubFileRange(kStageLayoutBitMapSubFile, &gridsAt, &gridsSize)) {
    return false;
  }
  const uint8_t* main = image + mainAt;
  LayoutMainPlan plan;
  if (!PlanLayoutMain(main, mainSize, &plan)) return false;
  if (!IsBitMapContainer(image + gridsAt, gridsSize)) return false;
  // Nothing is written before here; from now on only the arena can fail.
  if (!CopyLayoutBitMaps(layout->bitMaps, image + gridsAt, gridsSize)) return false;
  StageCell* cells = AllocateStageLayoutCells(layout, plan.cellsX, plan.cellsZ);
  if (cells == nullptr) return false;
  std::memcpy(cells, main + plan.cellsAt, size_t{plan.cellsX} * plan.cellsZ * sizeof(StageCell));
  std::memcpy(layout->header, main, kStageLayoutHeaderBytes);
  std::memcpy(layout->areaRecords, main + plan.areaRecordsAt, kAreaRecordBytes);
  std::memcpy(layout->areaSettings, main + plan.areaSettingsAt, kAreaSettingBytes);
  if (!CopyList(layout, main + plan.soundPointsAt, plan.soundPointCount, &layout->soundPoints) ||
      !CopyList(layout, main + plan.soundLinesAt, plan.soundLineCount, &layout->soundLines)) {
    return false;
  }
  if (layout->soundPoints != nullptr) {
    DropMarkedTail(layout, layout->soundPoints, kStageHeaderSoundPointCount, kStageSoundPointMarkerByte);
  }
  if (layout->soundLines != nullptr) {
    DropMarkedTail(layout, layout->soundLines, kStageHeaderSoundLineCount, kStageSoundLineMarkerByte);
  }
  LoadLayoutOccluders(layout, image + occludersAt, occludersSize);
  BuildStageWallIndex(layout->wallIndex, layout);
  return true;
}

}  // namespace

// --- emptying the layout ---

// What a load writes, back to nothing: the lists and cells freed, maps and
// walls cleared, the occluders' quads dropped, header and tables zeroed.
void EmptyLoadedLayout(StageLayout* layout) {
  if (layout == nullptr) return;
  ClearStageLayout(layout);
  std::memset(layout->header, 0, sizeof(layout->header));
  std::memset(layout->areaRecords, 0, sizeof(layout->areaRecords));
  std::memset(layout->areaSettings, 0, sizeof(layout->areaSettings));
  if (StageOccluderPair* pair = layout->occluders) {
    // A second load would otherwise add its quads to the first stage's and
    // soon fill the pool.
    for (hxgl::COccluder* occluder : pair->occluders) {
      if (occluder != nullptr) hxgl::COccluder::Reset(occluder);
    }
  }
}

// --- the load ---

bool LoadStageLayoutImage(StageLayout* layout, const uint8_t* image, uint32_t size) {
  if (layout == nullptr) return false;
  EmptyLoadedLayout(layout);
  if (layout->arena == nullptr || layout->bitMaps == nullptr || image == nullptr) return false;
  if (FillLayout(layout, image, size)) return true;
  EmptyLoadedLayout(layout);
  return false;
}

bool LoadStageLayout(int32_t stageNumber, StageLayout* layout) {
  if (layout == nullptr) return false;
  layout->stageNumber = stageNumber;
  // A layout that was never reset has no arena to load into: the file is
  // not even read.
  if (layout->arena == nullptr) {
    EmptyLoadedLayout(layout);
    return false;
  }
  WholeLinkDataFile file(StageFileId(kStageLayoutFiles, stageNumber));
  // The image load empties the layout first; without a file it is emptied
  // here, so nothing of the previous stage stays either way.
  if (file.data() == nullptr) {
    EmptyLoadedLayout(layout);
    return false;
  }
  return LoadStageLayoutImage(layout, file.data(), file.size());
}
