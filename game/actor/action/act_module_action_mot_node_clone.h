#pragma once
// CActModuleActionMotNodeClone: the action of a full motion-node clone. It
// runs its base's node machine but lives only while its current node was
// entered through a keep-alive transition (or, in the frame it started,
// before any transition); otherwise it marks itself vanishing and leaves
// play. Actor kinds hold it by value, so its size is part of their pool's
// block size.

#include "game/actor/action/act_module_action_mot_node.h"

// The transition flag that keeps a clone in play in the node it enters.
inline constexpr uint32_t kCloneKeepAliveTransition = 0x2;
// The status bits (first word) of a clone about to vanish.
inline constexpr uint32_t kCloneVanishing = 0x60000000;

class CActModuleActionMotNodeClone : public CActModuleActionMotNode {
 public:
  CActModuleActionMotNodeClone() = default;
  ~CActModuleActionMotNodeClone() override;

  // The base set-up, then the frame step of the current frame.
  void Setup() override;                 // 1
  void Start() override;                 // 3: startPending, then the base start
  // Only whether the manager's command word of the clone is 0; the base's
  // command service does not run for clones.
  bool BeginStep() override;             // 10
  // Leaves play when the keep-alive test fails; startPending ends.
  void AfterTime() override;             // 11
  // Marks a clone that fails the keep-alive test vanishing.
  void SyncPlayerStatus() override;      // 82
  void UpdateChargeLevel() override {}   // 93
  void CheckLanding() override {}        // 96

  // Started and not yet through a transition, or entered through a
  // keep-alive transition.
  bool KeepsAlive() const;

  bool startPending = false;
};
