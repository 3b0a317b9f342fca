#pragma once
// Effect::CActionEffectManager: the effects actors ask for by action kind
// (or one effect id), owned by a key (the requester's identity) so that an
// owner's effects can be stopped together. A request becomes an entry of
// up to four effects, each at its own model node, with an optional sound
// and a way of starting them; the entry is kept while its effects live.
// The costly kinds are limited by token slots (a number of tokens, each
// busy for a countdown of frames, and a camera distance) and by kind
// counters. One manager lives in the effect root and is stepped by the
// frame update; everything runs on the frame stepping thread.
//
// Sections: the records, the request, the manager.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {
class IModelAttachment;
}  // namespace hxgl

namespace Effect {

struct ActionTokenSlot {
  uint8_t tokens[30] = {};  // countdowns in frames, 0 = free
  uint16_t spare = 0;
  uint32_t busyTokens = 0;
  uint32_t tokensInUse = 0;
  uint32_t countdown = 0;  // given to a taken token
  float distanceLimit = 0.0f;
};

struct ActionKindCounter {
  uint32_t running = 0;
  uint32_t limit = 0;
  float distance = 0.0f;
};

enum ACTION_START_TYPE_ID : uint32_t {
  AST_NONE = 0,           // the entry is freed without playing
  AST_ACQUIRE_AT = 1,     // the single-instance object restarted at the matrix
  AST_ACQUIRE_HERE = 2,   // the single-instance object restarted where it is
  AST_NEW_AT = 3,         // a new object at the matrix
  AST_NEW_RESTART = 4,    // a new object restarted with its own placement
  AST_NEW_ATTACHED = 5,   // a new object attached to the model node
  AST_NODE_SWEEP = 6,     // fresh objects stepping along the model's nodes
};

enum ACTION_SOUND_KIND_ID : uint32_t {
  ASK_NONE = 0,
  ASK_UNIT_VOICE = 1,
  ASK_ACTION_SE = 2,  // at the entry's position
};

struct ActionEffectEntry {
  uint32_t kind = 0xFFFFFFFFu;  // 0..75 in use
  int32_t ownerKey = -1;
  hxgl::IModelAttachment* model = nullptr;
  uint32_t frameCount = 0;
  hxgl::S_MATRIX44 matrix{};
  int32_t ids[4] = {-1, -1, -1, -1};
  const uint32_t* handleRefs[4] = {};
  uint32_t nodes[4] = {};
  uint32_t startType = 0;
  float scale = 1.0f;
  int32_t soundId = -1;
  uint32_t spare = 0;
  uint32_t soundKind = 0;
  int32_t variant = -1;

  bool IsFree() const { return kind > 75; }
};

// ----------------------------------------------------------- the request ---

// What a requester hands the manager (Init sets the defaults).
struct ActionEffectRequest {
  int32_t ownerKey = -1;
  hxgl::S_MATRIX44 matrix{};
  hxgl::IModelAttachment* model = nullptr;  // none: free standing
  uint8_t soundAllowed = 1;
  int32_t variant = -1;  // 0, 1: the player characters (no limits)
  float scale = 1.0f;

  ActionEffectRequest() { Init(); }
  void Init();
};

// The hit type 0..4 of a surface-hit row's base id (1420, 1427, 1434,
// 1441, 1448); -1 for any other id.
int32_t GetSurfaceHitType(int32_t id);

// ----------------------------------------------------------- the manager ---

class CActionEffectManager {
 public:
  static constexpr int32_t kTokenSlotCount = 8;
  static constexpr int32_t kKindCounterCount = 6;
  static constexpr int32_t kEntryCount = 150;

  CActionEffectManager() { ResetAll(); }
  virtual ~CActionEffectManager() = default;
  CActionEffectManager(const CActionEffectManager&) = delete;
  CActionEffectManager& operator=(const CActionEffectManager&) = delete;

  // The scene-start values: token slots and kind counters to their limits,
  // every entry free.
  void ResetAll();
  // Every entry free; the limits stay.
  void ResetEntries();

  // --- requests (false or null: no free entry, a bad id or kind, a limit
  // reached or nothing could be made)
  // One effect id as kind 54 at `node` of the request's model: the
  // single-instance object restarted (null answered, no entry kept), else
  // a new object; the stored-handle reference of the effect.
  const uint32_t* Request(const ActionEffectRequest& request, int32_t id, uint32_t node);
  // Action kind 0..75 through the kind table.
  bool RequestKind(int32_t kind, const ActionEffectRequest& request);
  // The same, answering the entry while it stays (start types 3 to 6).
  ActionEffectEntry* RequestKindEntry(int32_t kind, const ActionEffectRequest& request);
  // A hit spark of type t (0..4) on surface s (0..15) at the request's
  // position.
  bool RequestSurfaceHit(int32_t s, const ActionEffectRequest& request, int32_t t);
  // The kind's effects, nodes, start type, sound, limits and placement.
  void PrepareEntry(int32_t variant, uint32_t kind, ActionEffectEntry* entry);
  void StartEntry(ActionEffectEntry* entry);

  // --- per frame
  // Steps the node sweeps, forgets effects that are gone and frees the
  // entries with none left; then TickTokens.
  void Update();
  void TickTokens();

  // --- stopping (the fade flag asks for a fading stop)
  // With a valid handle only that effect (the entry kept); without one
  // (kNoEffectHandle) all of them, the kind counter given back and the
  // entry freed.
  void StopEntry(ActionEffectEntry* entry, bool fade, uint32_t handle);
  void StopByKey(int32_t ownerKey);
  void StopAttachedTo(const hxgl::IModelAttachment* model);
  // Kinds 16..19 and 23 always fade.
  void StopKindOfKey(uint32_t kind, int32_t ownerKey, bool fade);
  // False (nothing) for a single-instance id or no such entry.
  bool StopEffectOfKey(int32_t id, int32_t ownerKey, bool fade);
  void StopEntryOfHandle(uint32_t handle, bool fade);
  void StopHandle(uint32_t handle);

  // --- moving
  void MoveEntry(uint32_t kind, int32_t ownerKey, const hxgl::S_MATRIX44& matrix);
  void MoveEffectOfKey(int32_t ownerKey, int32_t id, const hxgl::S_MATRIX44& matrix);

  // --- queries
  ActionEffectEntry* FindEntryByHandle(uint32_t handle);
  ActionEffectEntry* FindEntryOfKind(uint32_t kind, int32_t ownerKey);
  bool HasOwnerEffect2449(int32_t ownerKey) { return HasOwnerEffect(ownerKey, 2449); }
  // An in-use entry of the owner whose first effect is `id`.
  bool HasOwnerEffect(int32_t ownerKey, int32_t id);
  ActionEffectEntry* FindFreeEntry();

  // --- limits
  bool IsCounterBelowLimit(int32_t c) const;
  bool TakeCounter(int32_t c);
  bool ReleaseCounter(int32_t c);
  // Whether a request at `position` passes token slot k (near enough to a
  // camera, a token free), and takes the token when it does.
  bool TakeTokenNear(int32_t k, const hxgl::S_VECTOR4& position);

  ActionTokenSlot* GetTokenSlot(int32_t i) { return i >= 0 && i < kTokenSlotCount ? &tokens_[i] : nullptr; }
  ActionKindCounter* GetKindCounter(int32_t i) { return i >= 0 && i < kKindCounterCount ? &counters_[i] : nullptr; }
  ActionEffectEntry* GetEntry(int32_t i) { return i >= 0 && i < kEntryCount ? &entries_[i] : nullptr; }

 private:
  void NodeSweep(ActionEffectEntry* entry);
  ActionTokenSlot tokens_[kTokenSlotCount];
  ActionKindCounter counters_[kKindCounterCount];
  ActionEffectEntry entries_[kEntryCount];
};

}  // namespace Effect
