#pragma once
// CActModuleStatusWeaponCommon: what every weapon actor's status keeps of
// the holder that carries it (written by the weapon pair when it takes the
// weapon up): the weapon id and model variant it shows, the holder, the
// holder's node it hangs on (the model attribute its effects match) and
// its costume. CActModuleStatusWeaponTmpl composes it with the weapon model
// function object of whole or part-built weapon models.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"

class CActDataBase;

class CActModuleStatusWeaponCommon : public CActModuleStatusBase {
 public:
  CActModuleStatusWeaponCommon() = default;
  ~CActModuleStatusWeaponCommon() override = default;

  int32_t GetModelAttribute() override { return attribute; }  // 8: the holder node
  int32_t GetCostumeId() override { return costumeId; }       // 12
  int32_t GetWeaponSlot() override { return modelVariant; }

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
};
