#pragma once
// CActFuncPositionHeight: the ground under an actor (height, normal, tilt,
// surface) with the point of its last full query, and
// CActModulePositionHeightTmpl, which gives a position module these heights
// in place of the base's flat answers.
//
// A full query asks the stage through ActorServices (its top collision
// surface, its ground and its height grid); a move of at most 0.1 on x and
// z since the last one only adds the caller's vertical delta. The MCol
// instance keeps a motion position of its own, which landing and the
// ceiling move as well.

#include <cstdint>
#include <type_traits>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/position/act_module_position_col.h"
#include "game/actor/position/act_module_position_m_col.h"
#include "game/actor/position/act_module_position_trans.h"

class CActFuncPositionHeight {
 public:
  CActFuncPositionHeight() = default;

  void ResetHeights() { *this = CActFuncPositionHeight(); }
  // The full or cached height update at `position`; `rotation`'s yaw gives
  // the slope along the facing. The ground is probed from `lift` above the
  // position, but never from above the top collision surface.
  void Update(const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* rotation, float lift, float dy);
  // Predicts the ground after a horizontal move without a new query.
  void MoveAlongSlope(float yaw, float distance, float dy);
  // Signed slope along the facing yaw, positive uphill; 0 on flat ground.
  float ComputeSlopeAlongFacing(float yaw) const;
  // GroundTilt and GroundTiltAzimuth from the normal.
  void ComputeGroundTilt();
  static bool IsSteepAngle(float angle);

  hxgl::S_VECTOR4 GroundNormal{0.0f, 1.0f, 0.0f, 0.0f};
  float GroundHeight = 0.0f;
  float GridHeight = 0.0f;
  float TopHeight = 0.0f;
  float GroundTilt = 0.0f;
  float GroundTiltAzimuth = 0.0f;
  float SlopeAlongFacing = 0.0f;
  int32_t GroundSurfaceId = -1;
  uint8_t Updated = 0;
  uint8_t spareFlags[3] = {0, 0, 0};
  float LastQueryX = -1.0f;
  float LastQueryZ = -1.0f;
};

template <typename X>
class CActModulePositionHeightTmpl : public X, public CActFuncPositionHeight {
  static_assert(std::is_base_of_v<CActModulePositionBase, X>);

 public:
  void Reset() override {
    X::Reset();
    ResetHeights();
  }
  const hxgl::S_VECTOR4* GetGroundNormal() override { return &GroundNormal; }
  float GetGroundHeight() override { return GroundHeight; }
  void SetGroundHeight(float height) override { GroundHeight = height; }
  float GetGridHeight() override { return GridHeight; }
  float GetCeilingHeight() override { return TopHeight; }
  float GetGroundTilt() override { return GroundTilt; }
  float GetGroundTiltAzimuth() override { return GroundTiltAzimuth; }
  float GetSlopeAlongFacing() override { return SlopeAlongFacing; }
  int32_t GetGroundSurfaceId() override { return GroundSurfaceId; }
  bool IsHeightUpdated() override { return Updated != 0; }
  void ClearHeightUpdated() override { Updated = 0; }
  void UpdateHeights(const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* rotation, float upOffset,
                     float dy) override {
    Update(position, rotation, upOffset, dy);
  }
  void MoveHeightsAlongSlope(float yaw, float distance, float dy) override { MoveAlongSlope(yaw, distance, dy); }
  void Land() override {
    const float ground = GroundHeight;
    if (this->VerticalSpeed < 0.0f && ground >= this->GetMotionPosition()->y) {
      if constexpr (kOwnMotion) this->SetMotionHeight(ground);
      this->Position.y = ground;
    }
    if constexpr (kOwnMotion) {
      if (this->GetMotionPosition()->y < ground) this->SetMotionHeight(ground);
    }
  }
  void ApplyCeiling(float bodyHeight) override {
    const float ceiling = this->GetCeilingHeight();
    if (ceiling > this->GetMotionPosition()->y + bodyHeight) return;
    if (this->VerticalSpeed > 0.0f) this->VerticalSpeed = 0.0f;
    // The position keeps its vertical offset from the motion position.
    const float offset = this->Position.y - this->GetMotionPosition()->y;
    if constexpr (kOwnMotion) this->SetMotionHeight(ceiling - bodyHeight);
    this->Position.y = this->GetMotionPosition()->y + offset;
  }

 private:
  static constexpr bool kOwnMotion = std::is_base_of_v<CActModulePositionMCol, X>;
};

// The instances the actor kinds use, built once in the library.
extern template class CActModulePositionHeightTmpl<CActModulePositionMCol>;
extern template class CActModulePositionHeightTmpl<CActModulePositionCol>;
extern template class CActModulePositionHeightTmpl<CActModulePositionTrans>;
