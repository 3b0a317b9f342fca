#include "game/app/edit_systems.h"

#include "game/app/edit_table.h"
#include "game/data/state/master_data_load.h"

// The picture requests and the portrait camera are created, reset, released
// and destroyed beside the table, each in the order of these steps, once
// the edit picture system exists.

bool CreateEditSystems() { return CreateEditTable(); }

bool ResetEditSystems() {
  EditTable* table = GetEditTable();
  if (table == nullptr) return false;
  ResetEditTable(table);
  LoadEditBodyTables(&table->bodyShapes);
  return true;
}

void ReleaseEditSystems() {
  if (EditTable* table = GetEditTable()) ClearEditTableData(table);
}

void DestroyEditSystems() { DestroyEditTable(); }
