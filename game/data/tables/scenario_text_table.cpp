#include "game/data/tables/scenario_text_table.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "game/data/tables/xls_binary.h"

namespace {

// No table while `image` is null.
struct ScenarioTextTable {
  std::unique_ptr<uint8_t[]> image;
  CXLSBinary table;
};

ScenarioTextTable& Held() {
  static ScenarioTextTable held;
  return held;
}

}  // namespace

bool SetScenarioTextTable(const CXLSBinary& table) {
  // Copied before the previous table goes: `table` may be that one.
  const uint8_t* source = table.GetImage();
  const uint32_t size = table.GetImageSize();
  std::unique_ptr<uint8_t[]> copy;
  if (source != nullptr && size != 0) {
    copy.reset(new (std::nothrow) uint8_t[size]);
    if (copy != nullptr) std::memcpy(copy.get(), source, size);
  }
  ReleaseScenarioTextTable();
  if (copy == nullptr) return false;
  ScenarioTextTable& held = Held();
  // A table that is not whole is not kept: its rows are not all there.
  if (!held.table.Attach(copy.get(), size)) {
    held.table.Detach();
    return false;
  }
  held.image = std::move(copy);
  return true;
}

const CXLSBinary* GetScenarioTextTable() {
  const ScenarioTextTable& held = Held();
  return held.image != nullptr ? &held.table : nullptr;
}

void ReleaseScenarioTextTable() {
  ScenarioTextTable& held = Held();
  held.table.Detach();
  held.image.reset();
}
