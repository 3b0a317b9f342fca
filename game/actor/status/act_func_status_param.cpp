#include "game/actor/status/act_func_status_param.h"

#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_func_status_param_player.h"
#include "game/data/state/officer_stat_scaling.h"

namespace {

// The officer placed for the player of the character; -1 for none.
int32_t PlayerOfficer(int32_t chara) {
  const int32_t slot = PlayerSlotOfChara(chara);
  if (slot < 0) return -1;
  const int32_t officer = GetActorServices().playerOfficer(slot);
  return officer >= 0 && officer <= 2102 ? officer : -1;
}

// Parameter A is the officer's scaled stat D, B its scaled stat C, each
// times its factor, in double precision; 0 without an officer.
float PlayerParam(int32_t chara, bool paramA) {
  const int32_t officer = PlayerOfficer(chara);
  if (officer < 0) return 0.0f;
  double scaleD = 1.0, scaleC = 1.0;
  GetActorServices().playerStatScales(&scaleD, &scaleC);
  const int32_t stat = paramA ? GetOfficerScaledStatD(officer) : GetOfficerScaledStatC(officer);
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(stat)) * (paramA ? scaleD : scaleC));
}

}  // namespace

int32_t PlayerSlotOfChara(int32_t chara) { return chara == 2308 ? 0 : chara == 2309 ? 1 : -1; }

float CActFuncStatusParam::GetParamA(int32_t index, int32_t) { return UnitStatusRecordOf(index).paramA; }

float CActFuncStatusParam::GetParamB(int32_t index, int32_t) { return UnitStatusRecordOf(index).paramB; }

float CActFuncStatusParamPlayer::GetParamA(int32_t, int32_t chara) { return PlayerParam(chara, true); }

float CActFuncStatusParamPlayer::GetParamB(int32_t, int32_t chara) { return PlayerParam(chara, false); }

bool CActFuncStatusParamPlayer::HasParamKind(int32_t kind, int32_t index, int32_t chara) {
  GetParamCode(index, chara);
  return kind >= 0 && kind <= 5;
}

int32_t CActFuncStatusParamPlayer::GetParamCode(int32_t, int32_t chara) {
  const int32_t slot = PlayerSlotOfChara(chara);
  return slot < 0 ? 0 : GetActorServices().playerEquipmentCode(slot);
}
