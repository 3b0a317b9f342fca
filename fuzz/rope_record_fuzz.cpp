// A rope record of the actor resource set applied to a weapon pose, as the
// weapon's model module does after animation. Whatever the record and the
// skeleton, the rope touches only the pose's bones and the block's 16
// nodes, and never counts more nodes than the block has.
//
// Input: the 12 record bytes; one byte: bone count (1..32, the low five
// bits + 1), bit 7 set: no block, bit 6 set: the weapon hangs from a
// holder's skeleton, bit 5 set: earlier chains took nodes of the block;
// with bit 6 a byte: the holder's bone count (0..31, the low five bits);
// with bit 5 a byte: the nodes taken (0..16, the byte mod 17); per bone its
// parent (a signed byte) and its position (three signed bytes); then the
// block's nodes' translations (three signed bytes each) as far as the
// input goes. The holder's bones stand at (0, -k, 0).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "game/actor/core/actor_rope_pool.h"
#include "game/actor/model/act_func_model_rope.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRopeRecordReadBytes + 1) return 0;
  const RopeRecord record = DecodeRopeRecord(data);
  const uint8_t shape = data[kRopeRecordReadBytes];
  const int32_t boneCount = (shape & 0x1F) + 1;
  size_t at = kRopeRecordReadBytes + 1;
  const bool held = (shape & 0x40) != 0;
  const int32_t holderCount = held && at < size ? data[at++] & 0x1F : 0;
  const int32_t taken = (shape & 0x20) != 0 && at < size ? data[at++] % (kRopeNodesPerBlock + 1) : 0;

  std::vector<hxgl::S_MODEL_BONE> skeleton(boneCount);
  // One guard matrix on each side: a write outside the pose shows there.
  std::vector<hxgl::S_MATRIX44> matrices(boneCount + 2);
  for (hxgl::S_MATRIX44& m : matrices) {
    std::memset(&m, 0, sizeof m);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
  }
  const hxgl::S_MATRIX44 guard = matrices[0];
  for (int32_t i = 0; i < boneCount; ++i) {
    int8_t b[4] = {-1, 0, 0, 0};
    if (at + 4 <= size) {
      std::memcpy(b, data + at, 4);
      at += 4;
    }
    skeleton[i].parent = b[0];
    matrices[i + 1].m[3][0] = b[1];
    matrices[i + 1].m[3][1] = b[2];
    matrices[i + 1].m[3][2] = b[3];
  }
  RopeWorkBlock block;
  ResetRopeBlock(&block);
  for (RopeNode& node : block.nodes) {
    if (at + 3 > size) break;
    int8_t t[3];
    std::memcpy(t, data + at, 3);
    at += 3;
    for (int32_t k = 0; k < 3; ++k) node.translation[k] = t[k];
  }

  // The holder's bones, a guard on each side; none at all for a count of 0.
  std::vector<hxgl::S_MATRIX44> holder(holderCount + 2, guard);
  for (int32_t k = 0; k < holderCount; ++k) holder[k + 1].m[3][1] = static_cast<float>(-k);

  RopeWorkContext context;
  context.bones = matrices.data() + 1;
  context.skeleton = skeleton.data();
  context.boneCount = boneCount;
  context.anchorBones = held ? (holderCount > 0 ? holder.data() + 1 : nullptr) : context.bones;
  context.anchorCount = held ? holderCount : boneCount;
  const bool withBlock = (shape & 0x80) == 0;
  context.block = withBlock ? &block : nullptr;
  context.capacity = withBlock ? kRopeNodesPerBlock : 0;
  context.used = withBlock ? taken : 0;
  ApplyRopeRecord(record, &context);

  if (context.used < 0 || context.used > context.capacity) Fail("more nodes counted than the block has");
  if (std::memcmp(&matrices.front(), &guard, sizeof guard) != 0 ||
      std::memcmp(&matrices.back(), &guard, sizeof guard) != 0) {
    Fail("a bone outside the pose was written");
  }
  for (const hxgl::S_MATRIX44& m : {holder.front(), holder.back()}) {
    if (std::memcmp(&m, &guard, sizeof guard) != 0) Fail("the holder's guards were written");
  }
  return 0;
}
