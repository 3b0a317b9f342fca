#pragma once
// CActModuleStatusFadeCommon: the status of a fading copy of another actor
// (what is left of an actor while it fades out): its costume and a body of
// radius 100; the model operations belong to the model form.
// CActModuleStatusFadeTmpl composes it with the model function object of
// whole (CActFuncStatusModel) or part-built (CActFuncStatusPartsModel)
// models, which the fade's spawner fills with the copied actor's model.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"

class CActModuleStatusFadeCommon : public CActModuleStatusBase {
 public:
  CActModuleStatusFadeCommon() = default;
  ~CActModuleStatusFadeCommon() override = default;

  // The costume, then the record; the model keeps what the spawner gave it.
  int32_t Reset() override {
    costumeId = -1;
    return CActModuleStatusBase::Reset();
  }
  int32_t GetModelId() override = 0;                        // 3
  int32_t GetModelPartId(int32_t part) override = 0;        // 4
  int32_t GetModelPartVariant(int32_t part) override = 0;   // 9
  int32_t GetCostumeId() override { return costumeId; }     // 12
  float GetBodyRadius() override { return 100.0f; }         // 19

  // After the record's operations: part `part`'s model id (part-built
  // models; nothing for whole ones), then the whole model's id (nothing
  // for part-built ones).
  virtual void SetFadePartId(int32_t part, int32_t id) = 0;
  virtual void SetFadeModelId(int32_t id) = 0;

  int32_t costumeId = -1;
};

template <typename Model>
class CActModuleStatusFadeTmpl : public CActModuleStatusFadeCommon, public Model {
 public:
  CActModuleStatusFadeTmpl() = default;
  ~CActModuleStatusFadeTmpl() override = default;

  // The status reset; the model form's own reset is the module's to call.
  using CActModuleStatusFadeCommon::Reset;

  // A whole model answers its id and -1 for parts and variants; a
  // part-built one -1 for the id, its part ids and variant 0.
  int32_t GetModelId() override { return Model::GetId(); }
  int32_t GetModelPartId(int32_t part) override { return Model::GetPartId(part); }
  int32_t GetModelPartVariant(int32_t part) override { return Model::GetPartVariant(part); }
  void SetFadePartId(int32_t part, int32_t id) override { Model::SetPartId(part, id); }
  void SetFadeModelId(int32_t id) override { Model::SetId(id); }
};
