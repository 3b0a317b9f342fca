#pragma once
// CActModuleStatusAnimal: the status of an animal: a unit (U12) whose body
// is shaped by the actor resource set's body table row of its model
// instead of a person's size. Actor kinds hold it by value, so its size is
// part of their pool's block size.

#include <cstdint>

#include "game/actor/status/act_module_status_unit_instances.h"

class CActModuleStatusAnimal : public CActModuleStatusUnitAnimalBase {
 public:
  CActModuleStatusAnimal() = default;
  ~CActModuleStatusAnimal() override;
  // The unit set-up, then the body from the body table.
  void Setup() override;
  // The body fields to their reset values, then the unit reset.
  int32_t Reset() override;
  int32_t GetCostumeId() override { return 0; }                 // 12
  int32_t GetBodyClass() override { return bodyClass; }         // 17
  float GetBodyHeight() override { return bodyHeight; }         // 18
  float GetBodyRadius() override { return bodyRadius; }         // 19
  float GetBodySubRadius() override { return bodySubRadius; }   // 20
  float GetShapeParam2() override { return shapeValue; }        // 27
  float GetShapeParam3() override { return -1.5707964f; }       // 28: a quarter turn

  int32_t bodyClass = 8;
  float bodyHeight = 0.0f;
  float bodyRadius = 0.0f;
  float bodySubRadius = 0.0f;
  float shapeValue = 0.0f;
};

// Fills the module's body fields from the body table row of its model id;
// a model without a row leaves them as they are.
void LoadBodyShape(CActModuleStatusAnimal* module);
