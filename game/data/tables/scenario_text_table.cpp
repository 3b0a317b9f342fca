#include "game/data/tables/scenario_text_table.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "game/data/tables/xls_binary.h"

namespace {

struct ScenarioTextTable {
  std::unique_ptr<uint8_t[]> image;
  CXLSBinary table;
  bool present = false;
};

ScenarioTextTable& Held() {
  static ScenarioTextTable held;
  return held;
}

}  // namespace

bool SetScenarioTextTable(const CXLSBinary& table) {
  ReleaseScenarioTextTable();
  const uint8_t* source = table.GetImage();
  const uint32_t size = table.GetImageSize();
  if (source == nullptr || size == 0) return false;
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
  if (copy == nullptr) return false;
  std::memcpy(copy.get(), source, size);
  ScenarioTextTable& held = Held();
  // A damaged table would hand its readers rows outside the copy.
  if (!held.table.Attach(copy.get(), size)) {
    held.table.Detach();
    return false;
  }
  held.image = std::move(copy);
  held.present = true;
  return true;
}

const CXLSBinary* GetScenarioTextTable() {
  const ScenarioTextTable& held = Held();
  return held.present ? &held.table : nullptr;
}

void ReleaseScenarioTextTable() {
  ScenarioTextTable& held = Held();
  held.table.Detach();
  held.image.reset();
  held.present = false;
}
