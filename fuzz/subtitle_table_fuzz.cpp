// The subtitle tables as the event scenes load them: the scene container
// (file 30,180) and the system container (file 7) from the archive, every
// table of each loaded in turn through the program heap and through an
// allocator, then stepped over the times its own rows name (and around
// them) with each text column, and drawn.
//
// Input parts: file 30,180, file 7 (a missing part leaves its file out).

#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/subtitle.h"
#include "tests/support/test_allocator.h"

namespace {

// Only the first rows' times are tried, with the first text columns: every
// step walks all rows (up to 65,535, of zero bytes each in a damaged
// table), so the steps are kept few.
constexpr uint32_t kSteppedRows = 8;
constexpr uint32_t kSteppedColumns = 4;

void StepAndDraw(CSubtitle* subtitle) {
  const CXLSBinary& table = subtitle->GetTable();
  std::vector<float> times = {-1.0f, 0.0f, 1.0f, 32767.0f};
  const uint32_t rows = table.GetRowCount() < kSteppedRows ? table.GetRowCount() : kSteppedRows;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t column : {kSubtitleStartColumn, kSubtitleEndColumn}) {
      const float t = static_cast<float>(table.GetInt16(column, row));
      times.push_back(t);
      times.push_back(t + 0.5f);
    }
  }
  const uint32_t columns = table.GetColumnCount();
  for (uint32_t column = 0; column <= columns && column < kSteppedColumns; ++column) {
    subtitle->SetTextColumn(static_cast<uint16_t>(column));
    for (float t : times) {
      subtitle->Update(t, 2.0f, column % 2 == 1);
      subtitle->Draw(false, column % 3 == 0 ? -1 : 1);
      Reset2DDrawList();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  // Made once, before the heap is watched: the list stays for every input.
  if (!Is2DDrawListCreated()) Create2DDrawList();
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  fuzz::HeapCheck heap;
  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  const int32_t files[] = {kSubtitleSceneContainerId, kSubtitleSystemContainerId};
  for (size_t i = 0; i < parts.size() && i < std::size(files); ++i) {
    archive.AddStored(files[i], parts[i].data, parts[i].size);
  }
  if (!fuzz::MountArchive(archive)) return 0;

  TestAllocator allocator;
  CSubtitle onHeap;
  CSubtitle withAllocator(&allocator);
  for (CSubtitle* subtitle : {&onHeap, &withAllocator}) {
    for (int32_t index = 0; index < kSubtitleSceneTables; ++index) {
      if (subtitle->LoadTable(1, index)) StepAndDraw(subtitle);
    }
    if (subtitle->LoadTable(0, kSubtitleSystemTableIndex)) StepAndDraw(subtitle);
    subtitle->ReleaseTable();
  }
  return 0;
}
