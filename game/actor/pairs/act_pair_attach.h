#pragma once
// The pairs that carry a held thing on another actor's model: the first
// actor (the holder) leads, the second (the held thing) follows its step
// time, its visibility and view distances, and hangs on a node of its
// model.
//
// CActPairAttachBase holds those shared steps. CActPairLv1AttachEventObjectActor
// (pair kind 16) hangs an event object on node 22 of an event actor; the
// object outlives its pair, and the pair ends only through a release
// request, mostly the holder's deletion: the object is then taken off the
// holder's model, which goes with the holder. Still to come for kind 16: the event scene's effect requests
// played on the object and stopped again (the event scene keeps no request
// lists yet). The two weapon kinds (0 and 1) are not built.

#include <cstdint>

#include "game/actor/pairs/act_pair_stepless.h"

class CActModuleModelBase;

inline constexpr int32_t kAttachEventObjectPairKind = 16;
inline constexpr int32_t kEventObjectNode = 22;
inline constexpr uint32_t kAttachPairBound = 0x2;  // the held model hangs on the holder's model

class CActPairAttachBase : public CActPairStepless {
 public:
  bool IsBound() const { return (flags & kAttachPairBound) != 0; }

 protected:
  // The held thing's action runs on the holder's clock: its previous step
  // takes its current one, its current step the holder's.
  void FollowStepTime();
  // Shown exactly when the holder is, at the holder's view distances.
  void ShareVisibility();
  // The held model hung on the holder's model at `node` once the holder's
  // model objects exist, hung again after the holder's model was reloaded,
  // and counted unbound once the holder's model objects are gone.
  void BindModelAtNode(int32_t node);
  // The held model taken off the holder's model when it still follows it,
  // also after the holder has gone.
  void Unbind();

  CActModuleModelBase* hungOn = nullptr;  // the model the held one was hung on
};

class CActPairLv1AttachEventObjectActor : public CActPairAttachBase {
 public:
  CActPairLv1AttachEventObjectActor() = default;
  ~CActPairLv1AttachEventObjectActor() override = default;

  void Setup() override;                                   // 1
  void Release() override { Unbind(); }                    // 2: the object stays
  void StepAction() override { FollowStepTime(); }         // 15
  void StepPostCollision() override { BindModelAtNode(node); }  // 18
  void StepModel() override { ShareVisibility(); }         // 20
  bool PostUpdate() override { return false; }             // 22

  int32_t node = -1;  // the holder's node; 22 after Setup
};
