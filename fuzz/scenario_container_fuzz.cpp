// The scenario container: a kind-0 container whose sub-files 0..5 are read
// whole into the scenario set-up data or refused, leaving it unchanged, and
// whose sub-file 6 becomes the scenario text table only when it is whole.
//
// Input: the file.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/support/xl_probes.h"
#include "game/data/tables/scenario_text_table.h"
#include "game/data/tables/xls_binary.h"
#include "game/realm/startup/scenario_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  // A private copy: the reader must not need more bytes than it was given.
  std::vector<uint8_t> file(data, data + size);
  auto setup = std::make_unique<ScenarioSetupData>();
  std::memset(setup.get(), 0x5A, sizeof(ScenarioSetupData));
  const auto before = std::make_unique<ScenarioSetupData>(*setup);
  const bool read =
      ReadScenarioContainer(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), setup.get());
  if (!read && std::memcmp(setup.get(), before.get(), sizeof(ScenarioSetupData)) != 0) __builtin_trap();
  CXLSBinary texts;
  const bool attached =
      AttachScenarioTextSubFile(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), &texts);
  if (SetScenarioTextTable(texts) != attached) __builtin_trap();
  // The kept copy: its first and last cells lie inside its own image.
  if (const CXLSBinary* table = GetScenarioTextTable()) {
    uint32_t sum = 0;
    for (const uint32_t row : fuzz::XLProbes(table->GetRowCount())) {
      for (const uint32_t column : fuzz::XLProbes(table->GetColumnCount())) {
        sum += static_cast<uint8_t>(table->GetString(column, row)[0]) + static_cast<uint32_t>(table->GetInt32(column, row));
      }
    }
    (void)sum;
  }
  ReleaseScenarioTextTable();
  return 0;
}
