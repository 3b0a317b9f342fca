/*
 * Gives an animal the body that the table holds for its model. Set-up runs the unit part first
 * because the row is looked up by model id, which that part may assign.
 */
#include "game/actor/status/act_module_status_animal.h"

#include "game/actor/core/actor_services.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusAnimal::~CActModuleStatusAnimal() = default;

void CActModuleStatusAnimal::Setup() {
  CActModuleStatusUnitCommon::Setup();
  LoadBodyShape(this);
}

int32_t CActModuleStatusAnimal::Reset() {
  bodyClass = 8;
  bodyHeight = 0.0f;
  bodyRadius = 0.0f;
  bodySubRadius = 0.0f;
  shapeValue = 0.0f;
  return CActModuleStatusUnitCommon::Reset();
}

void LoadBodyShape(CActModuleStatusAnimal* module) {
  ActorBodyRow row;
  // The null test comes first, so the model id is never asked of a missing module.
  if (module == nullptr || !GetActorServices().modelBodyRow(module->GetModelId(), &row)) return;
  module->bodyClass = row.bodyClass;
  module->bodyHeight = static_cast<float>(row.height);
  module->bodyRadius = static_cast<float>(row.radius);
  module->bodySubRadius = static_cast<float>(row.subRadius);
  module->shapeValue = static_cast<float>(row.shapeValue);
}
