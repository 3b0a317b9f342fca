#pragma once
// CActFuncModelGrip: the grip object of two-handed weapons. After
// animation it turns the weapon onto the line between its holder's two
// hands and moves it rigidly into the first hand, when the holder's model
// module asks for it (its option 11) and the holder's weapon type has a
// grip kind 0..3 (byte 1 of its 12-byte entry in actor resource table 11):
//   kinds 0, 1: hand A the midpoint of bones 32 and 56, hand B of 31, 55;
//   kinds 2, 3: the hands the other way round;
//   kinds 0, 2 lay the weapon's axis (-1, 0, 0) along A -> B, 1, 3 (1, 0, 0).

#include <cstdint>

#include "game/actor/model/act_func_model_grip_base.h"

inline constexpr int32_t kGripKindEntryBytes = 12;
inline constexpr int32_t kGripWeaponTypeCount = 125;

// The grip kind of weapon type 0..124 (its entry's byte 1); -1 outside the
// table, without the resource tables, or for a kind other than 0..3.
int32_t GetGripKind(int32_t weaponType);

class CActFuncModelGrip : public CActFuncModelGripBase {
 public:
  CActFuncModelGrip() = default;
  ~CActFuncModelGrip() override = default;

  // GripStatus = the status when it is a weapon's (kinds 94..106), else
  // none.
  void Init(CActModuleStatusBase* status) override;
  bool Update(CActModelObjectBase* object, int32_t detail) override;

  CActModuleStatusBase* GripStatus = nullptr;
};
