#include "game/data/state/edit_scenario_header.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

namespace {

EditScenarioHeader* g_editScenarioHeader = nullptr;

void ConstructEditScenarioHeader(EditScenarioHeader* header) {
  if (header != nullptr) *header = EditScenarioHeader{};
}

using EditScenarioHeaderSlot =
    GameStateTableSlot<EditScenarioHeader, g_editScenarioHeader, ConstructEditScenarioHeader,
                       ResetEditScenarioHeader>;

}  // namespace

EditScenarioHeader* GetEditScenarioHeader() { return g_editScenarioHeader; }
bool AllocateEditScenarioHeader() { return EditScenarioHeaderSlot::Allocate(); }
void ReleaseEditScenarioHeader() { EditScenarioHeaderSlot::Release(); }

const GameStateTableOps kEditScenarioHeaderOps = {
    "EditScenarioHeader", AllocateEditScenarioHeader, EditScenarioHeaderSlot::ResetIfPresent,
    ReleaseEditScenarioHeader, nullptr, nullptr,
};

void ResetEditScenarioHeader(EditScenarioHeader* header) {
  if (header != nullptr) std::memset(header, 0, kEditScenarioHeaderResetBytes);
}

bool SerializeEditScenarioHeader(CArchive& archive, EditScenarioHeader* header) {
  return SerializeThroughCopy(archive, header, [&](EditScenarioHeader& moved) {
    archive.SerializeArray(moved.title);
    archive.SerializeArray(moved.settings);
    archive.SerializeArray(moved.tail);
  });
}
