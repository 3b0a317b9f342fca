#include "game/battle/scene/battle_object_hookup.h"

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/effect/effect_handles.h"
#include "game/stage/gimmick/stage_gimmick_queries.h"
#include "game/stage/stage_root.h"

void FillBattleObjectSimServices(BattleSimServices* services) {
  if (services == nullptr) return;
  // A free entry answers too (use -1): the behaviours end their action on it.
  services->battleObject = [](int32_t object, SimBattleObject* out) {
    const BattleObject* entry = GetBattleObject(GetBattleObjectTable(), object);
    if (entry == nullptr || out == nullptr) return false;
    out->position = {entry->point[0], entry->point[1], entry->point[2], entry->point[3]};
    out->use = entry->kind;
    out->side = entry->side;
    return true;
  };
}

void FillBattleObjectAiServices(BattleAiServices* services) {
  if (services == nullptr) return;
  services->battleObjectPoint = [](int32_t object, hxgl::S_VECTOR4* out) {
    float point[4];
    if (out == nullptr || !GetBattleObjectPoint(GetBattleObjectTable(), object, point)) return false;
    *out = {point[0], point[1], point[2], point[3]};
    return true;
  };
  services->sideBattleObject = [](int32_t side, int32_t position) {
    return GetSideBattleObject(GetBattleObjectTable(), side, position);
  };
  services->battleObjectSide = [](int32_t object) { return GetBattleObjectSide(GetBattleObjectTable(), object); };
  // A battle object's hit points are those of the active stage's gimmicks
  // bound to it; the gimmicks tell the battle when they break, which frees
  // the object.
  services->battleObjectMaxHitPoints = [](int32_t object, float* out) {
    return object >= 0 && object < kBattleObjectCount && GetStageObjectMaxDurability(GetCurStageSetSlot7(), object, out);
  };
  services->damageBattleObject = [](int32_t object, uint32_t damage) {
    if (object < 0 || object >= kBattleObjectCount) return;
    DamageStageObject(GetCurStageSetSlot7(), object, static_cast<float>(damage));
  };
}

void FillBattleObjectStratagemServices(StratagemServices* services) {
  if (services == nullptr) return;
  services->createBattleObject = [](int32_t army, int32_t kind, const float point[4], int32_t counterChoice) {
    const int32_t object = CreateBattleObject(GetBattleObjectTable(), army, kind, point, counterChoice != 0);
    return object < kBattleObjectCount ? object : int32_t{-1};
  };
  services->changeBattleObjectSide = [](int32_t side, int32_t object) {
    ChangeBattleObjectSide(side, GetBattleObjectTable(), object);
  };
  services->stopBattleObjectEffect = [](int32_t handle) { Effect::StopEffectByHandle(static_cast<uint32_t>(handle), false); };
}

void FillBattleObjectSceneServices(BattleSceneServices* services) {
  if (services == nullptr) return;
  services->writeBattleObjects = [](uint8_t* region, uint32_t bytes) {
    const BattleObjectTable* table = GetBattleObjectTable();
    // Without a table the region stays cleared, which reads back as none.
    return table == nullptr || WriteBattleObjectRegion(region, bytes, *table);
  };
  // The objects read back stand on the rebuilt stage and vision map again.
  services->readBattleObjects = [](const uint8_t* region, uint32_t bytes) {
    BattleObjectTable* table = GetBattleObjectTable();
    if (!ReadBattleObjectRegion(region, bytes, table)) return false;
    RestampBattleObjects(table);
    return true;
  };
}
