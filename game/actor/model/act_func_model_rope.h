#pragma once
// CActFuncModelRope: the rope object a weapon model template inherits. It
// bends the weapon's flexible parts after animation by the weapon's rope
// record (actor resource table 7, 104 bytes per rope id, the first 12 read
// here):
//   mode 0, lag chains: up to three bone chains, each trailing its pose of
//     the previous frame with a droop and within a maximum bend;
//   mode 1, hanging rope: a bone range hung between the weapon and an
//     anchor bone of the skeleton the weapon is attached to, with a sag;
//   mode 2, swinging rope: the range hung so, its last pair of bones on the
//     anchor, and the chain below it trailing its previous-frame pose;
//   any other mode: nothing.
// The previous frame's poses live in a block of the actor manager's rope
// pool, taken when the model loads and given back when it is released. A
// rope without a block (the pool is exhausted) bends no chain.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/scene/model_data.h"

#include "game/actor/model/act_func_model_rope_base.h"

struct RopeWorkBlock;

inline constexpr int32_t kRopeRecordBytes = 104;
inline constexpr int32_t kRopeChainCount = 3;
inline constexpr int32_t kRopeChainBoneLimit = 128;

// The bytes of a rope record read by the rope objects.
struct RopeRecord {
  int8_t anchorBone = -1;   // modes 1, 2
  int8_t lastBone = -1;     // modes 1, 2: last bone of the range
  int8_t mode = -1;
  int8_t firstBone = -1;    // modes 1, 2: first bone of the range
  uint8_t slack = 0;        // modes 1, 2: hundredths
  struct Chain {
    int8_t entry = -1;      // first bone of the chain; -1 none
    uint8_t droop = 0;      // hundredths
    uint8_t maxBend = 0;    // degrees
  } chains[kRopeChainCount];
};

inline constexpr int32_t kRopeRecordReadBytes = 12;

// The first 12 bytes of a rope record.
RopeRecord DecodeRopeRecord(const uint8_t bytes[kRopeRecordReadBytes]);
// Rope record `ropeId` of the actor resource set; false, out untouched,
// for an id outside 0..3599 or without the resource tables.
bool ReadRopeRecord(int32_t ropeId, RopeRecord* out);

class CActFuncModelRope : public CActFuncModelRopeBase {
 public:
  CActFuncModelRope() = default;
  // A rope destroyed while it holds a block gives it back.
  ~CActFuncModelRope() override;

  // RopeId = the Status module's resource id; a weapon status (kinds
  // 94..106) takes a block keyed by its holder's index and its slot, with
  // every node reset. A block held from before is given back first.
  void Init(CActModuleStatusBase* status) override;
  void Release() override;
  bool Update(CActModelObjectBase* object, int32_t detail) override;

  int32_t RopeId = -1;
  RopeWorkBlock* RopeBlock = nullptr;  // null without one
};

// The work of one rope update: the weapon's posed bones with their
// skeleton (parents), the bones of the skeleton it hangs from (the anchor
// side; the weapon's own when it hangs from none), and the block whose
// nodes the bones bent so far this frame take in order, 16 at most.
struct RopeWorkContext {
  hxgl::S_MATRIX44* bones = nullptr;
  const hxgl::S_MODEL_BONE* skeleton = nullptr;
  int32_t boneCount = 0;
  const hxgl::S_MATRIX44* anchorBones = nullptr;
  int32_t anchorCount = 0;
  int32_t detail = -1;
  RopeWorkBlock* block = nullptr;
  int32_t capacity = 0;  // 16 with a block, 0 without
  int32_t used = 0;
};

// The holder's actor index of a weapon status (its held link); 150 without
// a holder.
int32_t RopeHolderIndex(const CActModuleStatusBase* status);
// The context over a model object: its matrices over the part of its
// skeleton that has them (none without a skeleton), and its parent's.
RopeWorkContext MakeRopeWorkContext(CActModelObjectBase* object, int32_t detail, RopeWorkBlock* block);

// The chain of bone `entry`: the bone and every later bone whose parent is
// already in the chain, in skeleton order, at most 128. 0 for a bone
// outside the skeleton.
int32_t CollectRopeChain(const RopeWorkContext& context, int32_t entry, int32_t out[kRopeChainBoneLimit]);
// Runs the record's mode over the context: mode 0 bends each chain that
// names a bone (true when one was bent), mode 1 hangs the range, mode 2
// swings it; any other mode leaves the pose (false).
bool ApplyRopeRecord(const RopeRecord& record, RopeWorkContext* context);
// Bends the chain of `entry` towards its previous-frame pose, lowered by
// `droop`, at most `maxBend` radians from its animated direction; the
// chain's poses go into the next nodes of the block. False, nothing
// changed, when the block has no room for the chain or the chain is empty.
bool BendChain(RopeWorkContext* context, int32_t entry, float droop, float maxBend);
// Hangs bones first..last on the line to the anchor bone with a sag; false,
// nothing changed, for a range or an anchor outside the skeletons.
bool HangRope(RopeWorkContext* context, int32_t anchor, int32_t first, int32_t last, float slack);
// Hangs bones first..last - 2 so, gives bone last - 1 the pose of its
// predecessor and puts bone last on the anchor; then the chain of bone
// last + 1 (as many bones as the block has nodes left) follows its
// previous-frame pose: a node every second bone, the first segment 10 long
// along the chain root's x axis, each later one as long as it was the
// frame before (20 when that is within 0.1 of 0) and drawn towards where
// its end was, one unit lower; the second bone of each pair takes the
// pose of the first. False, nothing changed, for a range of fewer than
// four bones or anything outside the skeletons.
bool SwingRope(RopeWorkContext* context, int32_t anchor, int32_t first, int32_t last, float slack);
