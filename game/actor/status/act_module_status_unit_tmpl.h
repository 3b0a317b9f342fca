#pragma once
// CActModuleStatusUnitTmpl: the status module of a character-like unit,
// made of the status record and fourteen status function objects, one per
// ability (parameters, model, spirit, rush, counter, affinity, weapon,
// awakening, ranbu, stratagem, combo, target, fight, talk). A position
// takes the family's neutral ...Base class or the one with the ability.

#include "game/actor/core/act_module_status_base.h"

template <typename Param, typename Model, typename Spirit, typename Rush, typename Counter, typename Sukumi,
          typename Weapon, typename Awake, typename Ranbu, typename Stratagem, typename Combo, typename Target,
          typename Fight, typename Talk>
class CActModuleStatusUnitTmpl : public CActModuleStatusBase,
                                 public Param,
                                 public Model,
                                 public Spirit,
                                 public Rush,
                                 public Counter,
                                 public Sukumi,
                                 public Weapon,
                                 public Awake,
                                 public Ranbu,
                                 public Stratagem,
                                 public Combo,
                                 public Target,
                                 public Fight,
                                 public Talk {
 public:
  CActModuleStatusUnitTmpl() = default;
  ~CActModuleStatusUnitTmpl() override = default;
};
