#pragma once
// CActModuleEffectHuman: the effect module of officers, soldiers, player
// characters and summoned soldiers. Every frame it keeps those of the
// actor's continuous effects in step that follow its action, status and
// behaviour (fall, awakening, prompts, guard, spirit, pending officer,
// marker, tracked-officer pointer, the body trail), plays the water
// effects while the actor wades, the splash, the motion effect events
// with its 25 effect slots, and random weather effects. Actor kinds hold
// it by value, so its size is part of their pool's block size.
//
// The effects that follow the running motion node's flag byte and marks
// read them through the action's node queries, which answer nothing until
// the node records carry them. Not kept yet: the charge kinds 25..28 (flag
// bit 0) and kinds 44..46 with their 30-frame stop (bits 3..5), whose
// entries would be asked for anew every frame the bits hold. Kind 49
// starts at scale 1 and does not grow: the model height term its scale
// grows by is not defined.
//
// Sections: the state step, the water and the events, the hide, Stop.

#include <cstdint>

#include "game/actor/effect/act_module_effect_human_common.h"

inline constexpr int32_t kHumanEffectSlotCount = 25;
inline constexpr int32_t kHumanSignalEventCount = 25;

// Effect flags: one running bit per continuous effect.
inline constexpr uint32_t kHumanFall = 0x2;             // kind 42
inline constexpr uint32_t kHumanAwake = 0x4;            // kind 51
inline constexpr uint32_t kHumanAwakeAgain = 0x10;      // kind 51 restarted at the count
inline constexpr uint32_t kHumanHoldTime = 0x20;        // kind 41
inline constexpr uint32_t kHumanSpiritEmpty = 0x40;     // kind 15
inline constexpr uint32_t kHumanHidden = 0x80;          // everything stopped while hidden
inline constexpr uint32_t kHumanNodeEffect52 = 0x100;   // effect 52 at node 22 (node mark 12)
inline constexpr uint32_t kHumanNearGimmick = 0x200;    // kind 48
inline constexpr uint32_t kHumanPrompt = 0x1000;        // kind 49
inline constexpr uint32_t kHumanGuard = 0x2000;         // kind 34 (players), 32
inline constexpr uint32_t kHumanStatusMark = 0x4000;    // kind 33
inline constexpr uint32_t kHumanSideMark = 0x8000;      // kind 65 or 64 by the unit's side (node mark 39)
inline constexpr uint32_t kHumanBurst = 0x80000;        // kinds 35..40 (node marks 26, 52)
inline constexpr uint32_t kHumanState46 = 0x100000;     // kind 24
inline constexpr uint32_t kHumanNodeKind16 = 0x400000;  // kind 16 (node flag bit 1)
inline constexpr uint32_t kHumanNodeKind17 = 0x800000;  // kind 17 (node flag bit 2)
inline constexpr uint32_t kHumanHoldMark = 0x1000000;   // kind 73 (node marks 43..47)
inline constexpr uint32_t kHumanBodyTrail = 0x2000000;  // the trail effect
inline constexpr uint32_t kHumanMark42 = 0x4000000;     // kind 75
inline constexpr uint32_t kHumanMark7 = 0x8000000;      // kind 18
inline constexpr uint32_t kHumanMark8 = 0x10000000;     // kind 19
inline constexpr uint32_t kHumanMark9 = 0x20000000;     // kind 23
inline constexpr uint32_t kHumanPlayerMarker = 0x40000000;  // kind 55
inline constexpr uint32_t kHumanPending = 0x80000000u;  // kind 50
// Effect flags 2: the splash effect requested and running.
inline constexpr uint32_t kHumanSplashRequest = 0x1;
inline constexpr uint32_t kHumanSplashRunning = 0x2;
inline constexpr int32_t kSplashEffect = 2449;

class CActModuleEffectHuman : public CActModuleEffectHumanCommon {
 public:
  CActModuleEffectHuman();
  ~CActModuleEffectHuman() override;

  // 2. Ends what the module itself holds: the trail, the water state, the
  // extra effect, every slot and the signal events; a player's awakening
  // (kind 51) fades out. Unlike the base it does not stop everything the
  // actor keys.
  void Stop() override;
  // 4. Hit effects by entry kind at `placement` (a, b, c and the flags
  // choose them), an officer's splash request with `e`, and the unit
  // voice `voice` (0..27) through the status module's pending voice.
  void OnActionEvent(const hxgl::S_MATRIX44* placement, int32_t a, int32_t b, int32_t c, int32_t voice,
                     uint32_t flags, int32_t e) override;
  // 5. The pick-up effect (kind 47) and the sound of the item's category.
  void OnItemTaken(int32_t item, bool flag) override;
  ActorEffectSlot* FindFreeEffectSlot() override;  // 9
  void UpdateAttachedEffects(int32_t mode, bool leftWater) override;  // 10: water
  void UpdateStates() override;                    // 11
  void UpdateTalk() override {}                    // 12

  // The signal events that fired this frame (their indices in the running
  // node's effect event list), filled in order from entry 0: the count of
  // entries that are not -1, the entry at `index` (-1 outside 0..24), a
  // new one (dropped once all 25 are taken) and clearing all to -1.
  int32_t CountSignalEvents() const;
  int32_t GetSignalEvent(int32_t index) const;
  void RecordSignalEvent(int32_t eventIndex);
  void ClearSignalEvents();

  float fallTimer = 0.0f;  // frames spent falling fast
  ActorEffectSlot slots[kHumanEffectSlotCount];
  int32_t signalEvents[kHumanSignalEventCount];
  uint32_t* extraEffect = nullptr;  // the tracked-officer pointer effect
  float waterHeight = -1.0f;        // negative: not wading
  int32_t trailEffect = -1;         // the running body-trail effect id
  int32_t guardKind = -1;           // the guard kind started (34 or 32), -1 none
  int32_t sideMarkKind = -1;        // the side mark kind started (65 or 64), -1 none
  uint8_t spare = 0;

 private:
  void Hide();
  // The status reset request: the entries of the marks it clears stop.
  void ResetRunningEffects();
  void StepContinuousEffects(bool shown, bool player);
  // The rows that follow the running node's flag byte and marks: before
  // the guard (kind 73, kinds 16 and 17, effect 52, kinds 64/65) and after
  // the charged state (kinds 75, 18, 19, 23 and the one-shot kinds 43, 20).
  void StepNodeEffectsBeforeGuard(bool player);
  void StepNodeEffectsAfterState46();
  void StopBurst(int32_t fade);
  void StepBodyTrail();
  // The tracked-officer pointer: effect 74 (an entry of kind 54) from the
  // player towards the officer it tracks while that officer is near but
  // cannot be seen in the player's view.
  void UpdateTrackedPointer();
  void StepSplash();
  void PlayEvents(bool player);
};
