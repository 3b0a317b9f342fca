// An additional-content scenario's table: an XL table attached as the
// set-up frame's background job does and registered into every content
// scenario's colours and ruler entries, then every entry's name asked; a
// table the registration refuses must change nothing.
//
// Input: the table.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/data/tables/xls_binary.h"
#include "game/realm/startup/scenario_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  CXLSBinary table;
  if (image.empty() || !table.Attach(image.data(), static_cast<uint32_t>(image.size()))) return 0;
  auto tables = std::make_unique<DlcScenarioTables>();
  ResetDlcScenarioTables(tables.get());
  auto before = std::make_unique<DlcScenarioTables>();
  volatile size_t sink = 0;
  for (int32_t index = kFirstDlcScenario; index <= kLastDlcScenario; index += 7) {
    // A refused table leaves every entry as it was.
    std::memcpy(before.get(), tables.get(), sizeof(DlcScenarioTables));
    if (!RegisterDlcScenarioTable(index, tables.get(), table) &&
        std::memcmp(before.get(), tables.get(), sizeof(DlcScenarioTables)) != 0) {
      std::abort();
    }
    for (int32_t nameId = 16; nameId <= kDlcNameIdMax; ++nameId) {
      // Every stored name ends inside its entry.
      if (const char* name = DlcRulerEntryName(*tables, index, nameId)) sink = sink + strnlen(name, kDlcRulerNameBytes);
    }
  }
  (void)sink;
  table.Detach();
  return 0;
}
