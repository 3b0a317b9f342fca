// The UI layout table (archive file 9) as frames and bars read it: every
// record through GetSliceSpec and as the slices of a nine-slice frame,
// and the bars that force or keep a record's orientation. A bar's
// orientation is only ever horizontal or vertical.
//
// Input: the file's bytes; the table takes the first 1,792 of them and a
// shorter file leaves the rest zero, as the start-up loader does.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/ui/layout_table.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_services.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

int32_t g_table[kLayoutTableValues];
const int32_t* Table() { return g_table; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memset(g_table, 0, sizeof(g_table));
  std::memcpy(g_table, data, size < sizeof(g_table) ? size : sizeof(g_table));
  UiServices services;
  services.layoutTable = &Table;
  InstallUiServices(&services);
  for (int32_t r = -1; r <= kLayoutRecordCount; ++r) {
    LayoutSlices slices{1.0f, 2.0f, 3.0f, 7};
    GetSliceSpec(r, g_table, &slices);
    if (slices.horizontal != 7 && slices.horizontal > 1) {
      std::fprintf(stderr, "fuzz: record %d gave orientation %u\n", r, slices.horizontal);
      std::abort();
    }
    CPrimStretch9 frame;
    SetupSheetFrame(&frame, 220, r, {10.0f, 20.0f}, {300.0f, 100.0f});
  }
  CPrimStretch3 bars[2];
  SetupListRowBar(bars, 7, {0.0f, 0.0f}, 200.0f, true);
  SetupSheetBar223(&bars[0], {0.0f, 0.0f}, 120.0f);
  SetupScrollBar(bars, 0, 3, 1.5f, 400.0f, {600.0f, 100.0f});
  InstallUiServices(nullptr);
  return 0;
}
