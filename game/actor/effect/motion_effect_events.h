#pragma once
// The motion effect events: effects the running motion node starts at its
// frames, played by the human, vehicle and arms effect modules. The node's
// effect event list (motion data) names, per event, the effect, its frame
// window, the model node it sits at and the local placement there; one-shot
// effects are requested free, the others fill an effect slot of the module
// and run until their end frame, an end event or a change of weapon or
// motion releases them.
//
// Sections: the event record, the frame window, the event source, playing
// and the slot step.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/math/matrix44.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_module_effect_base.h"

class CActDataBase;

// ------------------------------------------------------------ the event record

// An effect event as the motion data stores it (little-endian, 40 bytes).
inline constexpr uint32_t kMotionEffectEventBytes = 40;
// Request numbers above this play nothing; handles with an effect id above
// kLastLiveEffectId are dead.
inline constexpr int32_t kLastEffectNumber = 2680;
inline constexpr uint32_t kLastLiveEffectId = 2681;
inline constexpr int8_t kEffectEventKind = -1;   // other kinds are signal events
inline constexpr uint8_t kEffectEventEnd = 1;     // type of an end event

struct MotionEffectEvent {
  int16_t rotation[4];   // quaternion times 10,000
  int16_t scale[3];      // taken as they stand
  int16_t effect;        // request number, remapped by the effect manager
  int16_t offset[3];     // hundredths
  uint16_t startFrame;
  uint16_t endFrame;
  int8_t fade;           // -1 or positive: fade out; 0 and other negatives: stop at once
  uint8_t unread27;
  int8_t node;           // the model node the effect is placed at and attached to
  int8_t kind;           // -1 effect event, else a signal event
  uint8_t type;          // 1: an end event
  uint8_t unread31;
  int16_t pairKeyA;      // 32,767: none
  int16_t pairKeyB;
  int16_t endKeyA;       // the pair keys of the slot an end event closes
  int16_t endKeyB;
};
static_assert(sizeof(MotionEffectEvent) == kMotionEffectEventBytes);
static_assert(offsetof(MotionEffectEvent, effect) == 14);
static_assert(offsetof(MotionEffectEvent, startFrame) == 22);
static_assert(offsetof(MotionEffectEvent, fade) == 26);
static_assert(offsetof(MotionEffectEvent, node) == 28);
static_assert(offsetof(MotionEffectEvent, pairKeyA) == 32);
static_assert(offsetof(MotionEffectEvent, endKeyA) == 36);

// Event i of a node's effect event list; false past the list's range or
// for an empty entry.
bool ReadMotionEffectEvent(const MotNodeEventList* events, uint32_t i, MotionEffectEvent* out);
// The fade flag a slot keeps from the event: 1 for -1 and positive values.
uint8_t MotionEffectEventFade(const MotionEffectEvent& event);
// The event's placement relative to its node: scale, rotation, offset.
void MotionEffectEventLocalMatrix(const MotionEffectEvent& event, hxgl::S_MATRIX44* out);

// ------------------------------------------------------------ the frame window

// Bits of the action flag word the window reads.
inline constexpr uint32_t kEffectWindowNodeEntered = static_cast<uint32_t>(kActNodeEntered);    // with the next: the motion restarts
inline constexpr uint32_t kEffectWindowLoopRestart = 0x80000;
inline constexpr uint32_t kEffectWindowFrameOffset = 0x4000;    // the frame counts one behind

// The frames [t, t + s) the events are due in this frame.
struct MotionEffectWindow {
  float t = 0.0f;
  float s = 0.0f;
  bool restart = false;
};
// `frame` is the motion's frame already taken one back under the offset
// bit, `step` this frame's step, `flags` the action flag word.
MotionEffectWindow MakeMotionEffectWindow(float frame, float step, uint32_t flags);
inline bool IsInEffectWindow(const MotionEffectWindow& window, float frame) {
  return window.t <= frame && frame < window.t + window.s;
}

// ------------------------------------------------------------ the event source

// Where this frame's events come from: the actor's own running node, or,
// while it is held by another (action state 31), the holder's.
struct MotionEffectEventSource {
  const MotNodeEventList* events = nullptr;
  float frame = 0.0f;   // the motion's frame, one back under the offset bit
  float step = 0.0f;    // the actor's own frame step
  uint32_t flags = 0;   // the action flag word the window reads
};
// False when no events play this frame: no motion-node action, no running
// node or event list, or a held actor whose holder is not found.
bool GetMotionEffectEventSource(CActDataBase* actor, MotionEffectEventSource* out);

// ------------------------------------------------------------ playing

// What a module adds to the shared rules; every member may stay null.
struct MotionEffectEventRules {
  void* context = nullptr;
  // False: effect `id` is not played (slot: whether it would take a slot).
  bool (*mayPlay)(void* context, int32_t id, bool slot) = nullptr;
  // Effects that take the slot path whatever the effect root holds.
  bool (*alwaysSlot)(int32_t id) = nullptr;
  // A signal event fired: its index in the node's effect event list.
  void (*recordSignal)(void* context, int32_t index) = nullptr;
  // A slot effect was just requested into `slot`.
  void (*slotStarted)(void* context, ActorEffectSlot* slot, int32_t id) = nullptr;
};

// Plays this frame's due events of the module's actor into `slots`.
void PlayMotionEffectEvents(CActModuleEffectBase* module, std::span<ActorEffectSlot> slots,
                            const MotionEffectEventRules& rules = {});

// ------------------------------------------------------------ the slot step

// Every used slot: a dead handle is cleared; a slot not started this frame
// is released when the weapon type or the motion changed or the action is
// in state 33, else its time runs down by the frame step and it is
// released at 0; started is cleared.
void StepEffectSlots(CActModuleEffectBase* module, std::span<ActorEffectSlot> slots);
// Stops the slot's entry with `fade` (unless the effect library holds the
// effect and not `always`) and frees the slot; a dead handle is only
// dropped.
void ReleaseEffectSlot(ActorEffectSlot* slot, int32_t fade, bool always = false);
// The same for a bare handle: `*handle` stopped with `fade` when live,
// then set to null.
void ReleaseEffectHandle(uint32_t** handle, int32_t fade);
// The effect id of a handle (its low 16 bits); dead above kLastLiveEffectId.
inline uint32_t EffectHandleId(const uint32_t* handle) { return *handle & 0xFFFFu; }
