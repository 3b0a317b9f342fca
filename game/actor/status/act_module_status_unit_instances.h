#pragma once
// The thirteen unit status modules: CActModuleStatusUnitTmpl with the
// function classes each kind of unit needs, named by the units that use
// them. The positions are parameters, model, spirit, rush, counter,
// affinity, weapon, awakening, ranbu, stratagem, combo, target, fight,
// talk.

#include "game/actor/status/act_func_status_attack_target_point.h"
#include "game/actor/status/act_func_status_awake.h"
#include "game/actor/status/act_func_status_awake_base.h"
#include "game/actor/status/act_func_status_combo.h"
#include "game/actor/status/act_func_status_combo_base.h"
#include "game/actor/status/act_func_status_counter.h"
#include "game/actor/status/act_func_status_counter_base.h"
#include "game/actor/status/act_func_status_fight.h"
#include "game/actor/status/act_func_status_fight_base.h"
#include "game/actor/status/act_func_status_hit_target.h"
#include "game/actor/status/act_func_status_hit_target_base.h"
#include "game/actor/status/act_func_status_model.h"
#include "game/actor/status/act_func_status_param.h"
#include "game/actor/status/act_func_status_param_base.h"
#include "game/actor/status/act_func_status_param_player.h"
#include "game/actor/status/act_func_status_parts_model.h"
#include "game/actor/status/act_func_status_ranbu_always.h"
#include "game/actor/status/act_func_status_ranbu_base.h"
#include "game/actor/status/act_func_status_ranbu_gauge.h"
#include "game/actor/status/act_func_status_rush.h"
#include "game/actor/status/act_func_status_rush_base.h"
#include "game/actor/status/act_func_status_spirit.h"
#include "game/actor/status/act_func_status_spirit_base.h"
#include "game/actor/status/act_func_status_stratagem.h"
#include "game/actor/status/act_func_status_stratagem_base.h"
#include "game/actor/status/act_func_status_sukumi_base.h"
#include "game/actor/status/act_func_status_sukumi_self.h"
#include "game/actor/status/act_func_status_sukumi_weapon.h"
#include "game/actor/status/act_func_status_talk.h"
#include "game/actor/status/act_func_status_talk_base.h"
#include "game/actor/status/act_func_status_weapon.h"
#include "game/actor/status/act_func_status_weapon_base.h"
#include "game/actor/status/act_func_status_weapon_multi.h"
#include "game/actor/status/act_func_status_weapon_multi_zako.h"
#include "game/actor/status/act_module_status_unit_tmpl.h"

// The player characters: every player ability.
template <typename Model>
using CActModuleStatusUnitPlayerTmpl =
    CActModuleStatusUnitTmpl<CActFuncStatusParamPlayer, Model, CActFuncStatusSpiritBase, CActFuncStatusRush,
                             CActFuncStatusCounter, CActFuncStatusSukumiWeapon, CActFuncStatusWeaponMulti,
                             CActFuncStatusAwake, CActFuncStatusRanbuGauge, CActFuncStatusStratagem,
                             CActFuncStatusCombo, CActFuncStatusHitTarget, CActFuncStatusFightBase,
                             CActFuncStatusTalkBase>;
using CActModuleStatusUnitPlayer = CActModuleStatusUnitPlayerTmpl<CActFuncStatusModel>;
using CActModuleStatusUnitPartsPlayer = CActModuleStatusUnitPlayerTmpl<CActFuncStatusPartsModel>;

// Computer officers and gallery figures: spirit, affinity off side 0,
// weapon, ranbu without a gauge, a target point, the first fight.
template <typename Model>
using CActModuleStatusUnitOfficerTmpl =
    CActModuleStatusUnitTmpl<CActFuncStatusParam, Model, CActFuncStatusSpirit, CActFuncStatusRushBase,
                             CActFuncStatusCounterBase, CActFuncStatusSukumiSelf, CActFuncStatusWeapon,
                             CActFuncStatusAwakeBase, CActFuncStatusRanbuAlways, CActFuncStatusStratagemBase,
                             CActFuncStatusComboBase, CActFuncStatusAttackTargetPoint, CActFuncStatusFight,
                             CActFuncStatusTalkBase>;
using CActModuleStatusUnitOfficer = CActModuleStatusUnitOfficerTmpl<CActFuncStatusModel>;
using CActModuleStatusUnitPartsOfficer = CActModuleStatusUnitOfficerTmpl<CActFuncStatusPartsModel>;

// Soldiers: parameters, a weapon (of one form or of two), a target point.
template <typename Model, typename Weapon>
using CActModuleStatusUnitSoldierTmpl =
    CActModuleStatusUnitTmpl<CActFuncStatusParam, Model, CActFuncStatusSpiritBase, CActFuncStatusRushBase,
                             CActFuncStatusCounterBase, CActFuncStatusSukumiBase, Weapon, CActFuncStatusAwakeBase,
                             CActFuncStatusRanbuBase, CActFuncStatusStratagemBase, CActFuncStatusComboBase,
                             CActFuncStatusAttackTargetPoint, CActFuncStatusFightBase, CActFuncStatusTalkBase>;
using CActModuleStatusUnitPartsSoldier = CActModuleStatusUnitSoldierTmpl<CActFuncStatusPartsModel, CActFuncStatusWeapon>;
using CActModuleStatusUnitPartsSoldierTwoForms =
    CActModuleStatusUnitSoldierTmpl<CActFuncStatusPartsModel, CActFuncStatusWeaponMultiZako>;
using CActModuleStatusUnitSoldier = CActModuleStatusUnitSoldierTmpl<CActFuncStatusModel, CActFuncStatusWeapon>;
using CActModuleStatusUnitSoldierTwoForms =
    CActModuleStatusUnitSoldierTmpl<CActFuncStatusModel, CActFuncStatusWeaponMultiZako>;

// Units with at most parameters, a weapon and talk: the talking
// characters, and the bases of the animal and siege-arms modules.
template <typename Param, typename Model, typename Weapon, typename Talk>
using CActModuleStatusUnitPlainTmpl =
    CActModuleStatusUnitTmpl<Param, Model, CActFuncStatusSpiritBase, CActFuncStatusRushBase,
                             CActFuncStatusCounterBase, CActFuncStatusSukumiBase, Weapon, CActFuncStatusAwakeBase,
                             CActFuncStatusRanbuBase, CActFuncStatusStratagemBase, CActFuncStatusComboBase,
                             CActFuncStatusHitTargetBase, CActFuncStatusFightBase, Talk>;
// Steered by a pad while talking: no ability at all.
using CActModuleStatusUnitPadTalker =
    CActModuleStatusUnitPlainTmpl<CActFuncStatusParamBase, CActFuncStatusModel, CActFuncStatusWeaponBase,
                                  CActFuncStatusTalkBase>;
using CActModuleStatusUnitTalker =
    CActModuleStatusUnitPlainTmpl<CActFuncStatusParamBase, CActFuncStatusModel, CActFuncStatusWeapon,
                                  CActFuncStatusTalk>;
using CActModuleStatusUnitPartsTalker =
    CActModuleStatusUnitPlainTmpl<CActFuncStatusParamBase, CActFuncStatusPartsModel, CActFuncStatusWeaponBase,
                                  CActFuncStatusTalk>;
using CActModuleStatusUnitAnimalBase =
    CActModuleStatusUnitPlainTmpl<CActFuncStatusParam, CActFuncStatusModel, CActFuncStatusWeaponBase,
                                  CActFuncStatusTalkBase>;
using CActModuleStatusUnitArmsBase =
    CActModuleStatusUnitPlainTmpl<CActFuncStatusParam, CActFuncStatusModel, CActFuncStatusWeapon,
                                  CActFuncStatusTalkBase>;
