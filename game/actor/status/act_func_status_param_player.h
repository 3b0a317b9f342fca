#pragma once
// CActFuncStatusParamPlayer: the parameters of a player character, from
// the scaled stats of the officer the battle request places for the
// player (character 2308: player slot 0, 2309: slot 1); kinds 0..5; the
// code of the player's equipment.

#include "game/actor/status/act_func_status_param.h"

class CActFuncStatusParamPlayer : public CActFuncStatusParam {
 public:
  float GetParamA(int32_t index, int32_t chara) override;
  float GetParamB(int32_t index, int32_t chara) override;
  bool HasParamKind(int32_t kind, int32_t index, int32_t chara) override;
  int32_t GetParamCode(int32_t index, int32_t chara) override;
};

// 0 for character 2308, 1 for 2309, else -1.
int32_t PlayerSlotOfChara(int32_t chara);
