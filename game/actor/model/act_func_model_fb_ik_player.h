#pragma once
// CActFuncModelFbIkPlayer: the full-body IK object of player characters.
// Besides the effector records it keeps the world matrix its solver saved,
// which replaces the model's while the player slot's IK runs (part-mask bit
// 11), two parameter words and the player slot, whose state word (1 idle
// .. 5 done) lives in the slot's record, where the solver moves it.

#include <cstdint>

#include "game/actor/model/act_func_model_fb_ik_effectors.h"

struct FbIkPlayerRecord;

class CActFuncModelFbIkPlayer : public CActFuncModelFbIkEffectors<false> {
 public:
  static constexpr bool kPlayerServices = true;

  CActFuncModelFbIkPlayer() = default;
  ~CActFuncModelFbIkPlayer() override = default;

  // Takes its poses from its player record (a reference each), builds the
  // record's own tree over the work pose loaded from the bind pose and
  // installs the constraint callback; `direction` is the player slot.
  void Setup(const ModelSavedPoseRef* ref, CActModelObjectBase* object, CActModuleModelBase* module, int32_t a,
             int32_t direction, int32_t boneCount, int32_t linked) override;
  // Drops its pose references and clears the 28-byte block; the tree stays
  // the record's.
  void Release() override;
  // As Common's with the player's differences: no flags (or 0x1) reset the
  // record; the source matrix is kept while 0x800 holds the pose; 0x200
  // runs the look (feet held, upper body turned); the work pose is stored
  // when the look ran, else the source pose.
  bool Solve(ActorSkeletonContext* context, const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* world,
             const void* rootRecord, float turnLimit, float frame, float endFrame, uint32_t partMask,
             bool reset) override;
  // With bit 11 set and the slot's state 1..4 the world matrix becomes the
  // saved one; the translation row it had is kept in `keptTranslation`.
  void ApplyWorldOverride(uint32_t partMask, hxgl::S_MATRIX44* world) override;
  // Bit 8 goes when the reach finished, bit 11 when the slot is done.
  void FilterPartMask(uint32_t* mask) override;
  void SetFbIkParamA(const void* p) override { paramA = p; }
  void SetFbIkParamB(const void* p) override { paramB = p; }
  bool IsFbIkPlayerSlotIdle() override { return SlotState() == kSlotIdle; }

  static constexpr int32_t kSlotIdle = 1;
  static constexpr int32_t kSlotDone = 5;
  // The state word of the player's slot (the record's mode, moved by the
  // solver and the action code); 0 without a record.
  int32_t SlotState() const;

  hxgl::S_MATRIX44 savedWorld{};
  hxgl::S_VECTOR4 keptTranslation{};
  const void* paramA = nullptr;
  const void* paramB = nullptr;
  uint8_t block[28] = {};
  int32_t playerSlot = -1;
  FbIkPlayerRecord* record = nullptr;
};
