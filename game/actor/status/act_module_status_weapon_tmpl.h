#pragma once
// CActModuleStatusWeaponCommon: what every weapon actor's status keeps of
// the holder that carries it (written by the weapon pair when it takes the
// weapon up): the weapon id and model variant it shows, the holder, the
// holder's node it hangs on (the model attribute its effects match) and
// its costume. The set-up picks the weapon's model; how the model is kept
// belongs to the model form. CActModuleStatusWeaponTmpl composes it with
// the weapon model function object of whole (CActFuncStatusWpnModel) or
// part-built (CActFuncStatusPartsWpnModel) weapon models.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"

class CActDataBase;

// The weapon model an edit-data weapon shows in place of the army model
// its row names, and the costume it then wears.
inline constexpr int32_t kArmyWeaponModel = 3593;
inline constexpr int32_t kEditDataWeaponModel = 3599;

class CActModuleStatusWeaponCommon : public CActModuleStatusBase {
 public:
  CActModuleStatusWeaponCommon() = default;
  ~CActModuleStatusWeaponCommon() override = default;

  // The model of (weapon id, model variant): part 0 with variant 0 for a
  // kind of the main set, else the whole model (3599 with costume 0 for an
  // edit-data weapon whose row names 3593).
  void Setup() override;
  // The model first, then the fields and the record.
  int32_t Reset() override;
  int32_t GetResourceId() override = 0;                       // 6
  int32_t GetModelAttribute() override { return attribute; }  // 8: the holder node
  int32_t GetModelPartVariant(int32_t part) override = 0;     // 9
  int32_t GetCostumeId() override { return costumeId; }       // 12
  int32_t GetWeaponSlot() override { return modelVariant; }

  // After the record's operations, in this order.
  virtual void ResetWeaponModel() = 0;
  // Part `part`'s model id: part-built models; -1 for whole ones.
  virtual int32_t GetWeaponPartId(int32_t part) = 0;
  // Part-built models only; nothing for whole ones.
  virtual void SetWeaponPartId(int32_t part, int32_t id) = 0;
  // Whole models only; nothing for part-built ones.
  virtual void SetWeaponModelId(int32_t id) = 0;
  // Part-built models only; nothing for whole ones.
  virtual void SetWeaponPartVariant(int32_t part, int32_t variant) = 0;

  int32_t weaponId = -1;
  int32_t modelVariant = -1;  // 0..7
  CActDataBase* holder = nullptr;
  int32_t attribute = -1;
  int32_t costumeId = 0;
};

template <typename Model>
class CActModuleStatusWeaponTmpl : public CActModuleStatusWeaponCommon, public Model {
 public:
  CActModuleStatusWeaponTmpl() = default;
  ~CActModuleStatusWeaponTmpl() override = default;

  // The status reset; the model form's own reset is the module's to call.
  using CActModuleStatusWeaponCommon::Reset;

  // A whole model answers its id as the resource and -1 for variants; a
  // part-built one -1 as the resource and its parts' variants.
  int32_t GetResourceId() override { return Model::GetId(); }
  int32_t GetModelPartVariant(int32_t part) override { return Model::GetPartVariant(part); }
  void ResetWeaponModel() override { Model::Reset(); }
  int32_t GetWeaponPartId(int32_t part) override { return Model::GetPartId(part); }
  void SetWeaponPartId(int32_t part, int32_t id) override { Model::SetPartId(part, id); }
  void SetWeaponModelId(int32_t id) override { Model::SetId(id); }
  void SetWeaponPartVariant(int32_t part, int32_t variant) override { Model::SetPartVariant(part, variant); }
};
