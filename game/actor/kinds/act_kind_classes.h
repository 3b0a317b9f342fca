#pragma once
// The 122 actor classes: CActDataTmpl over the nine module classes of each
// kind, in the argument order Action, Collision, Input, Model, Motion,
// Position, Effect, Behavior, Status. A class is named after the first kind
// code that builds it; the nine pairs of codes that share a class are
// noted on their line.

#include "game/actor/core/act_data.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/act_module_action_actor.h"
#include "game/actor/action/act_module_action_drop_weapon.h"
#include "game/actor/action/act_module_action_fade.h"
#include "game/actor/action/act_module_action_item.h"
#include "game/actor/action/act_module_action_mirror_clone.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/act_module_action_mot_node_clone.h"
#include "game/actor/action/act_module_action_mot_node_gallery.h"
#include "game/actor/action/act_module_action_mot_node_only_move.h"
#include "game/actor/action/act_module_action_mot_node_summon.h"
#include "game/actor/action/act_module_action_mot_node_talk.h"
#include "game/actor/action/act_module_action_mot_node_un_moved.h"
#include "game/actor/action/act_module_action_still.h"
#include "game/actor/action/act_module_action_trace_clone.h"
#include "game/actor/action/act_module_action_tutorial.h"
#include "game/actor/behaviour/act_module_behavior_arms.h"
#include "game/actor/behaviour/act_module_behavior_npc.h"
#include "game/actor/behaviour/act_module_behavior_pc.h"
#include "game/actor/behaviour/act_module_behavior_vehicle_funnel.h"
#include "game/actor/collision/act_module_collision_pb_prim.h"
#include "game/actor/collision/act_module_collision_poly.h"
#include "game/actor/collision/act_module_collision_prim.h"
#include "game/actor/position/act_func_position_height.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/effect/act_module_effect_actor.h"
#include "game/actor/effect/act_module_effect_arms.h"
#include "game/actor/effect/act_module_effect_event_object.h"
#include "game/actor/effect/act_module_effect_human.h"
#include "game/actor/effect/act_module_effect_human_talk.h"
#include "game/actor/effect/act_module_effect_item.h"
#include "game/actor/effect/act_module_effect_object.h"
#include "game/actor/effect/act_module_effect_vehicle.h"
#include "game/actor/effect/act_module_effect_weapon.h"
#include "game/actor/input/act_module_input.h"
#include "game/actor/input/act_module_input_auto_pad.h"
#include "game/actor/input/act_module_input_pad.h"
#include "game/actor/input/act_module_input_pad_online.h"
#include "game/actor/input/act_module_input_pad_view_tmpl.h"
#include "game/actor/input/act_module_input_sync.h"
#include "game/actor/model/act_func_model_adjust_add_motion.h"
#include "game/actor/model/act_func_model_adjust_gr_female.h"
#include "game/actor/model/act_func_model_adjust_reins.h"
#include "game/actor/model/act_func_model_event_adjust_reins.h"
#include "game/actor/model/act_func_model_eye_line.h"
#include "game/actor/model/act_func_model_fb_ik_base.h"
#include "game/actor/model/act_func_model_fb_ik_common.h"
#include "game/actor/model/act_func_model_fb_ik_horse.h"
#include "game/actor/model/act_func_model_fb_ik_inter.h"
#include "game/actor/model/act_func_model_fb_ik_player.h"
#include "game/actor/model/act_func_model_grip.h"
#include "game/actor/model/act_func_model_grip_base.h"
#include "game/actor/model/act_func_model_ik.h"
#include "game/actor/model/act_func_model_ik_base.h"
#include "game/actor/model/act_func_model_motion_rope.h"
#include "game/actor/model/act_func_model_rope.h"
#include "game/actor/model/act_func_model_rope_base.h"
#include "game/actor/model/act_func_model_rt_rig.h"
#include "game/actor/model/act_func_model_rt_rig_base.h"
#include "game/actor/model/act_module_model.h"
#include "game/actor/model/act_module_model_copy.h"
#include "game/actor/model/act_module_model_edit.h"
#include "game/actor/model/act_module_model_edit_copy.h"
#include "game/actor/model/act_module_model_instance.h"
#include "game/actor/model/act_module_model_modify_tmpl.h"
#include "game/actor/model/act_module_model_modify_weapon_tmpl.h"
#include "game/actor/model/act_module_model_parts.h"
#include "game/actor/model/act_module_model_parts_copy.h"
#include "game/actor/model/act_module_model_parts_instance.h"
#include "game/actor/motion/act_module_motion.h"
#include "game/actor/motion/act_module_motion_inter.h"
#include "game/actor/motion/act_module_motion_inter_edit.h"
#include "game/actor/motion/act_module_motion_simple.h"
#include "game/actor/motion/act_module_motion_simple_inter.h"
#include "game/actor/motion/act_module_motion_still.h"
#include "game/actor/position/act_module_position_col.h"
#include "game/actor/position/act_module_position_m_col.h"
#include "game/actor/position/act_module_position_mot.h"
#include "game/actor/position/act_module_position_trans.h"
#include "game/actor/position/act_module_position_trans_ceil.h"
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
#include "game/actor/status/act_func_status_parts_wpn_model.h"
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
#include "game/actor/status/act_func_status_talk_actor.h"
#include "game/actor/status/act_func_status_talk_base.h"
#include "game/actor/status/act_func_status_weapon.h"
#include "game/actor/status/act_func_status_weapon_actor.h"
#include "game/actor/status/act_func_status_weapon_base.h"
#include "game/actor/status/act_func_status_weapon_multi.h"
#include "game/actor/status/act_func_status_weapon_multi_zako.h"
#include "game/actor/status/act_func_status_wpn_model.h"
#include "game/actor/status/act_module_status_actor_tmpl.h"
#include "game/actor/status/act_module_status_animal.h"
#include "game/actor/status/act_module_status_arms.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_drop_weapon.h"
#include "game/actor/status/act_module_status_event_object.h"
#include "game/actor/status/act_module_status_fade_tmpl.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/actor/status/act_module_status_parts_unit_zako_summon.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "game/actor/status/act_module_status_vehicle_summon.h"
#include "game/actor/status/act_module_status_weapon_tmpl.h"

// The compositions of the module templates, by their labels.
using ModelModifyMM1 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkPlayer,
                              CActFuncModelIk,
                              CActFuncModelAdjustGrFemale,
                              CActFuncModelEyeLine>;
using ModelModifyMM2 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRigBase,
                              CActFuncModelFbIkPlayer,
                              CActFuncModelIk,
                              CActFuncModelAdjustGrFemale,
                              CActFuncModelEyeLine>;
using ModelModifyMM3 =
    CActModuleModelModifyTmpl<CActModuleModelParts,
                              CActFuncModelRtRigBase,
                              CActFuncModelFbIkPlayer,
                              CActFuncModelIk,
                              CActFuncModelAdjustGrFemale,
                              CActFuncModelEyeLine>;
using ModelModifyMM4 =
    CActModuleModelModifyTmpl<CActModuleModelEdit,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkPlayer,
                              CActFuncModelIk,
                              CActFuncModelAdjustGrFemale,
                              CActFuncModelEyeLine>;
using ModelModifyMM5 =
    CActModuleModelModifyTmpl<CActModuleModelEdit,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkCommon,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustAddMotion,
                              CActFuncModelEyeLine>;
using ModelModifyMM6 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkCommon,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustGrFemale,
                              CActFuncModelEyeLine>;
using ModelModifyMM7 =
    CActModuleModelModifyTmpl<CActModuleModelParts,
                              CActFuncModelRtRigBase,
                              CActFuncModelFbIkCommon,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustAddMotion,
                              CActFuncModelEyeLine>;
using ModelModifyMM8 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRigBase,
                              CActFuncModelFbIkCommon,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustAddMotion,
                              CActFuncModelEyeLine>;
using ModelModifyMM9 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkBase,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustGrFemale,
                              CActFuncModelEyeLine>;
using ModelModifyMM10 =
    CActModuleModelModifyTmpl<CActModuleModelEdit,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkBase,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustAddMotion,
                              CActFuncModelEyeLine>;
using ModelModifyMM11 =
    CActModuleModelModifyTmpl<CActModuleModelEdit,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkInter,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustAddMotion,
                              CActFuncModelEyeLine>;
using ModelModifyMM12 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkInter,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustGrFemale,
                              CActFuncModelEyeLine>;
using ModelModifyMM13 =
    CActModuleModelModifyTmpl<CActModuleModelParts,
                              CActFuncModelRtRigBase,
                              CActFuncModelFbIkInter,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustAddMotion,
                              CActFuncModelEyeLine>;
using ModelModifyMM14 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRigBase,
                              CActFuncModelFbIkInter,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustAddMotion,
                              CActFuncModelEyeLine>;
using ModelModifyMM15 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRigBase,
                              CActFuncModelFbIkHorse,
                              CActFuncModelIkBase,
                              CActFuncModelAdjustReins,
                              CActFuncModelEyeLine>;
using ModelModifyMM16 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRigBase,
                              CActFuncModelFbIkHorse,
                              CActFuncModelIkBase,
                              CActFuncModelEventAdjustReins,
                              CActFuncModelEyeLine>;
using ModelModifyMM17 =
    CActModuleModelModifyTmpl<CActModuleModel,
                              CActFuncModelRtRig,
                              CActFuncModelFbIkCommon,
                              CActFuncModelIk,
                              CActFuncModelAdjustGrFemale,
                              CActFuncModelEyeLine>;
using ModelModifyWeaponMW1 =
    CActModuleModelModifyWeaponTmpl<CActModuleModel,
                                    CActFuncModelRope,
                                    CActFuncModelGripBase>;
using ModelModifyWeaponMW2 =
    CActModuleModelModifyWeaponTmpl<CActModuleModel,
                                    CActFuncModelRopeBase,
                                    CActFuncModelGrip>;
using ModelModifyWeaponMW3 =
    CActModuleModelModifyWeaponTmpl<CActModuleModel,
                                    CActFuncModelRope,
                                    CActFuncModelGrip>;
using ModelModifyWeaponMW4 =
    CActModuleModelModifyWeaponTmpl<CActModuleModel,
                                    CActFuncModelMotionRope,
                                    CActFuncModelGripBase>;
using ModelModifyWeaponMW5 =
    CActModuleModelModifyWeaponTmpl<CActModuleModelParts,
                                    CActFuncModelRope,
                                    CActFuncModelGripBase>;
using ModelModifyWeaponMW6 =
    CActModuleModelModifyWeaponTmpl<CActModuleModelParts,
                                    CActFuncModelRopeBase,
                                    CActFuncModelGrip>;
using ModelModifyWeaponMW7 =
    CActModuleModelModifyWeaponTmpl<CActModuleModelParts,
                                    CActFuncModelRope,
                                    CActFuncModelGrip>;
using ModelModifyWeaponMW8 =
    CActModuleModelModifyWeaponTmpl<CActModuleModelParts,
                                    CActFuncModelMotionRope,
                                    CActFuncModelGripBase>;
using StatusActorSA1 =
    CActModuleStatusActorTmpl<CActFuncStatusModel,
                              CActFuncStatusWeaponActor,
                              CActFuncStatusTalkActor>;
using StatusActorSA2 =
    CActModuleStatusActorTmpl<CActFuncStatusPartsModel,
                              CActFuncStatusWeaponActor,
                              CActFuncStatusTalkActor>;
using StatusFadeSF1 =
    CActModuleStatusFadeTmpl<CActFuncStatusModel>;
using StatusFadeSF2 =
    CActModuleStatusFadeTmpl<CActFuncStatusPartsModel>;
using StatusWeaponSW1 =
    CActModuleStatusWeaponTmpl<CActFuncStatusWpnModel>;
using StatusWeaponSW2 =
    CActModuleStatusWeaponTmpl<CActFuncStatusPartsWpnModel>;

// The classes, one per row of distinct kinds.
using ActDataKind0 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputPad>,
    ModelModifyMM1,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind1 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputAutoPad>,
    ModelModifyMM1,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind2 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadOnline,
    ModelModifyMM1,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind3 = CActDataTmpl<
    CActModuleActionTutorial,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputPad>,
    ModelModifyMM1,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind4 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM1,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind5 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputPad>,
    ModelModifyMM2,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind6 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputAutoPad>,
    ModelModifyMM2,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind7 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadOnline,
    ModelModifyMM2,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind8 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM2,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPlayer>;
using ActDataKind9 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputPad>,
    ModelModifyMM3,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPartsPlayer>;
using ActDataKind10 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputAutoPad>,
    ModelModifyMM3,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPartsPlayer>;
using ActDataKind11 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadOnline,
    ModelModifyMM3,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPartsPlayer>;
using ActDataKind12 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM3,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPartsPlayer>;
using ActDataKind13 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputPad>,
    ModelModifyMM4,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPartsPlayer>;
using ActDataKind14 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputAutoPad>,
    ModelModifyMM4,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPartsPlayer>;
using ActDataKind15 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputPadOnline,
    ModelModifyMM4,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPartsPlayer>;
using ActDataKind16 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM4,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorPc,
    CActModuleStatusUnitPartsPlayer>;
using ActDataKind17 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM5,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitPartsOfficer>;
using ActDataKind18 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM6,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitOfficer>;
using ActDataKind19 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM7,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitPartsOfficer>;
using ActDataKind20 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM8,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitOfficer>;
using ActDataKind21 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM7,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitPartsSoldier>;
using ActDataKind22 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM7,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitPartsSoldierTwoForms>;
using ActDataKind23 = CActDataTmpl<
    CActModuleActionMotNodeUnMoved,
    CActModuleCollisionBase,
    CActModuleInput,
    CActModuleModelPartsInstance,
    CActModuleMotionSimple,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPartsSoldier>;
using ActDataKind24 = CActDataTmpl<
    CActModuleActionMotNodeUnMoved,
    CActModuleCollisionBase,
    CActModuleInput,
    CActModuleModelPartsInstance,
    CActModuleMotionSimple,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPartsSoldierTwoForms>;
using ActDataKind25 = CActDataTmpl<
    CActModuleActionMotNodeOnlyMove,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    CActModuleModelBase,
    CActModuleMotionBase,
    CActModulePositionHeightTmpl<CActModulePositionCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPartsSoldier>;
using ActDataKind26 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM8,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitSoldier>;
using ActDataKind27 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM8,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitSoldierTwoForms>;
using ActDataKind28 = CActDataTmpl<
    CActModuleActionMotNodeUnMoved,
    CActModuleCollisionBase,
    CActModuleInput,
    CActModuleModelInstance,
    CActModuleMotionSimple,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitSoldier>;
using ActDataKind29 = CActDataTmpl<
    CActModuleActionMotNodeUnMoved,
    CActModuleCollisionBase,
    CActModuleInput,
    CActModuleModelInstance,
    CActModuleMotionSimple,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitSoldierTwoForms>;
using ActDataKind30 = CActDataTmpl<
    CActModuleActionMotNodeOnlyMove,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    CActModuleModelBase,
    CActModuleMotionBase,
    CActModulePositionHeightTmpl<CActModulePositionCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitSoldier>;
using ActDataKind31 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusUnitOfficer>;
using ActDataKind32 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputPad>,
    ModelModifyMM9,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPadTalker>;
using ActDataKind33 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionPBPrim,
    CActModuleInputPadOnline,
    ModelModifyMM9,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPadTalker>;
using ActDataKind34 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionPBPrim,
    CActModuleInputPadViewTmpl<CActModuleInputPad>,
    ModelModifyMM10,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPadTalker>;
using ActDataKind35 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM11,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPartsTalker>;
using ActDataKind36 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM12,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    CActModuleStatusUnitTalker>;
using ActDataKind37 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM13,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPartsTalker>;
using ActDataKind38 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    ModelModifyMM14,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    CActModuleStatusUnitTalker>;
using ActDataKind39 = CActDataTmpl<
    CActModuleActionMotNodeGallery,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM6,
    CActModuleMotionInter,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitOfficer>;
using ActDataKind40 = CActDataTmpl<
    CActModuleActionMotNodeGallery,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM5,
    CActModuleMotionInterEdit,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPartsOfficer>;
using ActDataKind41 = CActDataTmpl<
    CActModuleActionMotNodeGallery,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM13,
    CActModuleMotionInter,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitPartsOfficer>;
using ActDataKind42 = CActDataTmpl<
    CActModuleActionMotNodeGallery,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM14,
    CActModuleMotionInter,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusUnitOfficer>;
using ActDataKind43 = CActDataTmpl<  // kinds 43 and 44
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputSync,
    CActModuleModel,
    CActModuleMotion,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectArms,
    CActModuleBehaviorArms,
    CActModuleStatusArms>;
using ActDataKind45 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusAnimal>;
using ActDataKind46 = CActDataTmpl<
    CActModuleActionMotNodeGallery,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusVehicle>;
using ActDataKind47 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionPBPrim,
    CActModuleInputSync,
    ModelModifyMM15,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectVehicle,
    CActModuleBehaviorBase,
    CActModuleStatusVehicle>;
using ActDataKind48 = CActDataTmpl<
    CActModuleActionMotNode,
    CActModuleCollisionBase,
    CActModuleInput,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionMot,
    CActModuleEffectBase,
    CActModuleBehaviorVehicleFunnel,
    CActModuleStatusVehicle>;
using ActDataKind49 = CActDataTmpl<
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM12,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectActor,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind50 = CActDataTmpl<
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM11,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectActor,
    CActModuleBehaviorBase,
    StatusActorSA2>;
using ActDataKind51 = CActDataTmpl<
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM5,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectActor,
    CActModuleBehaviorBase,
    StatusActorSA2>;
using ActDataKind52 = CActDataTmpl<
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM6,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectActor,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind53 = CActDataTmpl<
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelParts,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectActor,
    CActModuleBehaviorBase,
    StatusActorSA2>;
using ActDataKind54 = CActDataTmpl<  // kinds 54 and 56
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectActor,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind55 = CActDataTmpl<
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM16,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectActor,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind57 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM1,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind58 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM11,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusActorSA2>;
using ActDataKind59 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM11,
    CActModuleMotionInterEdit,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    StatusActorSA2>;
using ActDataKind60 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM17,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind61 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM7,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    StatusActorSA2>;
using ActDataKind62 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM8,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind63 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind64 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM12,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind65 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM13,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    StatusActorSA2>;
using ActDataKind66 = CActDataTmpl<
    CActModuleActionMotNodeTalk,
    CActModuleCollisionBase,
    CActModuleInput,
    ModelModifyMM14,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHumanTalk,
    CActModuleBehaviorBase,
    StatusActorSA1>;
using ActDataKind67 = CActDataTmpl<
    CActModuleActionMotNodeClone,
    CActModuleCollisionBase,
    CActModuleInputSync,
    ModelModifyMM9,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind68 = CActDataTmpl<
    CActModuleActionMotNodeClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM9,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind69 = CActDataTmpl<  // kinds 69 and 70
    CActModuleActionTraceClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM9,
    CActModuleMotionSimple,
    CActModulePositionMCol,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind71 = CActDataTmpl<
    CActModuleActionMirrorClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM9,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind72 = CActDataTmpl<
    CActModuleActionMotNodeClone,
    CActModuleCollisionBase,
    CActModuleInputSync,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind73 = CActDataTmpl<
    CActModuleActionMotNodeClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind74 = CActDataTmpl<  // kinds 74 and 75
    CActModuleActionTraceClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimple,
    CActModulePositionMCol,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind76 = CActDataTmpl<
    CActModuleActionMirrorClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind77 = CActDataTmpl<
    CActModuleActionMotNodeClone,
    CActModuleCollisionBase,
    CActModuleInputSync,
    CActModuleModelParts,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind78 = CActDataTmpl<
    CActModuleActionMotNodeClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelParts,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind79 = CActDataTmpl<  // kinds 79 and 80
    CActModuleActionTraceClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelParts,
    CActModuleMotionSimple,
    CActModulePositionMCol,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind81 = CActDataTmpl<
    CActModuleActionMirrorClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelParts,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind82 = CActDataTmpl<
    CActModuleActionMotNodeClone,
    CActModuleCollisionBase,
    CActModuleInputSync,
    ModelModifyMM5,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind83 = CActDataTmpl<
    CActModuleActionMotNodeClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM5,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind84 = CActDataTmpl<  // kinds 84 and 85
    CActModuleActionTraceClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM5,
    CActModuleMotionSimple,
    CActModulePositionMCol,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind86 = CActDataTmpl<
    CActModuleActionMirrorClone,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM5,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusCloneUnit>;
using ActDataKind87 = CActDataTmpl<
    CActModuleActionMotNodeSummon,
    CActModuleCollisionPBPrim,
    CActModuleInputBase,
    CActModuleModelParts,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusPartsUnitZakoSummon>;
using ActDataKind88 = CActDataTmpl<
    CActModuleActionMotNodeSummon,
    CActModuleCollisionPBPrim,
    CActModuleInputSync,
    CActModuleModelParts,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorBase,
    CActModuleStatusPartsUnitZakoSummon>;
using ActDataKind89 = CActDataTmpl<
    CActModuleActionMotNodeSummon,
    CActModuleCollisionPBPrim,
    CActModuleInput,
    CActModuleModelParts,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectHuman,
    CActModuleBehaviorNpc,
    CActModuleStatusPartsUnitZakoSummon>;
using ActDataKind90 = CActDataTmpl<
    CActModuleActionMotNodeSummon,
    CActModuleCollisionPBPrim,
    CActModuleInputSync,
    CActModuleModel,
    CActModuleMotionInter,
    CActModulePositionHeightTmpl<CActModulePositionMCol>,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusVehicleSummon>;
using ActDataKind91 = CActDataTmpl<
    CActModuleActionFade,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelCopy,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusFadeSF1>;
using ActDataKind92 = CActDataTmpl<
    CActModuleActionFade,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelPartsCopy,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusFadeSF2>;
using ActDataKind93 = CActDataTmpl<
    CActModuleActionFade,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelEditCopy,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusFadeSF2>;
using ActDataKind94 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW1>;
using ActDataKind95 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyWeaponMW1,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW1>;
using ActDataKind96 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyWeaponMW2,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW1>;
using ActDataKind97 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyWeaponMW3,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW1>;
using ActDataKind98 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimpleInter,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW1>;
using ActDataKind99 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyWeaponMW4,
    CActModuleMotionSimpleInter,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW1>;
using ActDataKind100 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelParts,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW2>;
using ActDataKind101 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyWeaponMW5,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW2>;
using ActDataKind102 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyWeaponMW6,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW2>;
using ActDataKind103 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyWeaponMW7,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW2>;
using ActDataKind104 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelParts,
    CActModuleMotionSimpleInter,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW2>;
using ActDataKind105 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyWeaponMW8,
    CActModuleMotionSimpleInter,
    CActModulePositionBase,
    CActModuleEffectWeapon,
    CActModuleBehaviorBase,
    StatusWeaponSW2>;
using ActDataKind106 = CActDataTmpl<
    CActModuleActionBase,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelInstance,
    CActModuleMotionBase,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusWeaponSW1>;
using ActDataKind107 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionPrim,
    CActModuleInputBase,
    CActModuleModelBase,
    CActModuleMotionBase,
    CActModulePositionTransCeil,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind108 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionPrim,
    CActModuleInputBase,
    CActModuleModelBase,
    CActModuleMotionBase,
    CActModulePositionHeightTmpl<CActModulePositionTrans>,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind109 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionPrim,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionBase,
    CActModulePositionTransCeil,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind110 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionPrim,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionBase,
    CActModulePositionHeightTmpl<CActModulePositionTrans>,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind111 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionPrim,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimple,
    CActModulePositionTransCeil,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind112 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionPrim,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimple,
    CActModulePositionHeightTmpl<CActModulePositionTrans>,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind113 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelBase,
    CActModuleMotionBase,
    CActModulePositionTrans,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind114 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModelBase,
    CActModuleMotionBase,
    CActModulePositionHeightTmpl<CActModulePositionTrans>,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind115 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionBase,
    CActModulePositionTrans,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind116 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionBase,
    CActModulePositionHeightTmpl<CActModulePositionTrans>,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind117 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimple,
    CActModulePositionTrans,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind118 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimple,
    CActModulePositionHeightTmpl<CActModulePositionTrans>,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind119 = CActDataTmpl<
    CActModuleActionAAD,
    CActModuleCollisionPoly,
    CActModuleInputBase,
    CActModuleModelBase,
    CActModuleMotionBase,
    CActModulePositionTrans,
    CActModuleEffectObject,
    CActModuleBehaviorBase,
    CActModuleStatusObject>;
using ActDataKind120 = CActDataTmpl<
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionBase,
    CActModulePositionMot,
    CActModuleEffectEventObject,
    CActModuleBehaviorBase,
    CActModuleStatusEventObject>;
using ActDataKind121 = CActDataTmpl<
    CActModuleActionActor,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotion,
    CActModulePositionMot,
    CActModuleEffectEventObject,
    CActModuleBehaviorBase,
    CActModuleStatusEventObject>;
using ActDataKind122 = CActDataTmpl<
    CActModuleActionItem,
    CActModuleCollisionPrim,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionBase,
    CActModulePositionHeightTmpl<CActModulePositionBase>,
    CActModuleEffectItem,
    CActModuleBehaviorBase,
    CActModuleStatusItem>;
using ActDataKind123 = CActDataTmpl<
    CActModuleActionDropWeapon,
    CActModuleCollisionPrim,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimple,
    CActModulePositionHeightTmpl<CActModulePositionBase>,
    CActModuleEffectItem,
    CActModuleBehaviorBase,
    CActModuleStatusDropWeapon>;
using ActDataKind124 = CActDataTmpl<
    CActModuleActionDropWeapon,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimple,
    CActModulePositionHeightTmpl<CActModulePositionBase>,
    CActModuleEffectItem,
    CActModuleBehaviorBase,
    CActModuleStatusDropWeapon>;
using ActDataKind125 = CActDataTmpl<  // kinds 125 and 126
    CActModuleActionDropWeapon,
    CActModuleCollisionBase,
    CActModuleInputBase,
    CActModuleModel,
    CActModuleMotionSimple,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    CActModuleStatusDropWeapon>;
using ActDataKind127 = CActDataTmpl<  // kinds 127 and 129
    CActModuleActionStill,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM10,
    CActModuleMotionStill,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusActorSA2>;
using ActDataKind128 = CActDataTmpl<  // kinds 128 and 130
    CActModuleActionStill,
    CActModuleCollisionBase,
    CActModuleInputBase,
    ModelModifyMM9,
    CActModuleMotionStill,
    CActModulePositionBase,
    CActModuleEffectBase,
    CActModuleBehaviorBase,
    StatusActorSA1>;
