#pragma once
// CActModuleStatusPartsUnitZakoSummon: the summoned soldiers' status (kinds
// 87-89). Its unit answers arrive with the summon status work; the words
// here are what the spawn writes. Actor kinds hold it by value, so its
// size is part of their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"

class CActModuleStatusPartsUnitZakoSummon : public CActModuleStatusBase {
 public:
  CActModuleStatusPartsUnitZakoSummon() = default;
  ~CActModuleStatusPartsUnitZakoSummon() override;
  int32_t Reset() override;

  // The spawn request's parameters 4, 5 and 6 (0, -1, -1 in an empty
  // request): the summon's value, mode and carrier as its summoner passed
  // them on, for the summon pair to read.
  int32_t requestWords[3] = {0, -1, -1};
};
