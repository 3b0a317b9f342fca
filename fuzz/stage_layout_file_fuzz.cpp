// Stage layout files as a set load reads them: loaded into a layout that
// was reset once, then the loaded grid is walked and its walls traced. A
// refused file must leave the layout empty and give every arena block back.
//
// Input: the layout file image.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/math/vector4.h"
#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_layout_load.h"
#include "game/stage/stage_walls.h"

namespace {

// The largest valid file: a full grid, full lists and the three maps.
constexpr size_t kLargestFile = 3u << 20;

struct LayoutUnderTest {
  StageLayout layout;
  uint32_t emptyUsed = 0;  // arena bytes in use with nothing loaded
};

LayoutUnderTest& Layout() {
  static LayoutUnderTest* state = [] {
    fuzz::EnsureWorld();
    auto* made = new LayoutUnderTest;
    InitStageLayout(&made->layout);
    if (!ResetStageLayout(&made->layout)) std::abort();
    made->emptyUsed = made->layout.allocator.GetUsedSize();
    return made;
  }();
  return *state;
}

bool HeaderIsZero(const StageLayout& layout) {
  for (uint8_t byte : layout.header) {
    if (byte != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestFile) return 0;
  LayoutUnderTest& state = Layout();
  StageLayout& layout = state.layout;
  fuzz::HeapCheck heapCheck;
  if (!LoadStageLayoutImage(&layout, data, static_cast<uint32_t>(size))) {
    if (layout.cells != nullptr || layout.soundPoints != nullptr || layout.soundLines != nullptr ||
        !HeaderIsZero(layout) || layout.wallIndex->count != 0 ||
        layout.allocator.GetUsedSize() != state.emptyUsed) {
      __builtin_trap();
    }
    return 0;
  }
  const int32_t cellsX = static_cast<int32_t>(GetStageLayoutCellsX(&layout));
  const int32_t cellsZ = static_cast<int32_t>(GetStageLayoutCellsZ(&layout));
  volatile int32_t sink = 0;
  for (int32_t z = -1; z <= cellsZ; ++z) {
    for (int32_t x = -1; x <= cellsX; ++x) sink = sink + GetCellWallShape(&layout, x, z);
  }
  const hxgl::S_VECTOR4 start{10.0f, 0.0f, 10.0f, 1.0f};
  const hxgl::S_VECTOR4 end{static_cast<float>(cellsX) * 500.0f - 10.0f, 0.0f,
                            static_cast<float>(cellsZ) * 500.0f - 10.0f, 1.0f};
  hxgl::S_VECTOR4 hit{}, normal{};
  int32_t edge = 0;
  sink = sink + (TraceStageWalls(kStageTraceAllWalls, &layout, &start, &end, &hit, &normal, &edge) ? 1 : 0);
  return 0;
}
