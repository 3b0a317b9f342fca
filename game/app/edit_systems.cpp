#include "game/app/edit_systems.h"

#include "game/app/edit_picture_requests.h"
#include "game/app/edit_table.h"
#include "game/app/portrait_camera.h"
#include "game/data/state/master_data_load.h"
#include "game/realm/edit_officer_sync.h"

bool CreateEditSystems() {
  const bool table = CreateEditTable();
  // The picture system and the portrait camera serve the screens that show
  // designs and portraits; without room for them those screens show none,
  // which is no reason to stop the start-up.
  CreatePictureRequests();
  CreatePortraitCamera();
  return table;
}

bool ResetEditSystems() {
  EditTable* table = GetEditTable();
  if (table != nullptr) ResetEditTable(table);
  ResetPictureRequests(GetPictureRequests());
  ResetPortraitCamera(GetPortraitCamera());
  if (table != nullptr) LoadEditBodyTables(&table->bodyShapes);
  const bool containers = OpenPictureContainers();
  return table != nullptr && containers;
}

void ReleaseEditSystems() {
  PictureRequests* requests = GetPictureRequests();
  // The containers were opened even without the object.
  ReleasePictureTextures();
  ReleasePortraitTarget(GetPortraitCamera());
  if (requests != nullptr) ReleasePictureRequests(requests);
  if (EditTable* table = GetEditTable()) ClearEditTableData(table);
}

void DestroyEditSystems() {
  DestroyPortraitCamera();
  DestroyPictureRequests();
  DestroyEditTable();
}

namespace {

bool BuildEditWorkOfficersFor(int32_t mode) {
  EditTable* edit = GetEditTable();
  return edit != nullptr &&
         BuildEditOfficerTable(mode, edit->block.officers, kEditWorkOfficerCount, &edit->block.current[EDIT_CURRENT_EXTRA]);
}

}  // namespace

bool RebuildEditWorkOfficers() { return BuildEditWorkOfficersFor(kEditWorkTableForEdit); }
bool RebuildRealmEditWorkOfficers() { return BuildEditWorkOfficersFor(kEditWorkTableForRealm); }
