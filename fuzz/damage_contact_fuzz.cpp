// A damage box row and a node's launch track from outside bytes, read the
// way the damage contact geometry reads them: every corner set of the row
// for an attack object of any scale and merge mode (GetDamageBox), and the
// track sampled for every event on the chosen channel at the chosen age
// (SampleLaunchTrack). A box the row cannot give answers two origins; a
// track that cannot answer gives the identity; a box of a row with no
// stretch mode and no merge holds the pair's values as they stand.
//
// Input: the 104-byte row; then a header of u8 merge mode, u8 scale choice
// (0 one, 1 two, 2 a half, else minus one), u8 channel, u8 event count,
// u8 key count, u8 spare and a 4-byte float age; then the event ranges
// (two u16 per event), the keys (u16 each) and a 64-byte transform per key.
// Input that ends early is refused.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/collision/act_module_collision_poly.h"
#include "game/actor/collision/damage_contact.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr size_t kHeaderBytes = 10;

using FuzzBoxActor =
    CActDataTmpl<CActModuleActionBase, CActModuleCollisionPoly, CActModuleInputBase, CActModuleModelBase,
                 CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase, CActModuleBehaviorBase,
                 CActModuleStatusBase>;

uint8_t g_row[kDamageBoxRowBytes];

void Require(bool holds) {
  if (!holds) std::abort();
}

bool IsOrigin(const hxgl::S_VECTOR4& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && p.w == 1.0f; }

void CheckBoxes(float scale, int32_t merge) {
  static ActorServices services;
  services = ActorServices{};
  services.damageBoxRow = [](int32_t id) -> const uint8_t* { return id == 0 ? g_row : nullptr; };
  InstallActorServices(&services);
  FuzzBoxActor object;
  object.collision.segmentTableIndex = 0;
  object.collision.scale = scale;
  object.collision.mergeMode = merge;
  for (int32_t k = -1; k <= kDamageBoxCornerSets; ++k) {
    hxgl::S_VECTOR4 a;
    hxgl::S_VECTOR4 b;
    if (!GetDamageBox(k, &a, &b, &object)) {
      Require(IsOrigin(a) && IsOrigin(b));
      continue;
    }
    Require(k >= 0 && k < kDamageBoxCornerSets);
    const uint8_t mode = g_row[kDamageBoxModeByte];
    if (mode > 2 && merge == 0) {
      hxgl::S_VECTOR4 pa;
      hxgl::S_VECTOR4 pb;
      const uint32_t pair = g_row[kDamageBoxPairIndexByte + 3 * k];
      LoadBoxPoints(g_row + pair * kDamageBoxPairBytes, &pa, &pb);
      Require(std::memcmp(&pa, &a, sizeof a) == 0 && std::memcmp(&pb, &b, sizeof b) == 0);
    }
  }
  InstallActorServices(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kDamageBoxRowBytes + kHeaderBytes) return 0;
  std::memcpy(g_row, data, kDamageBoxRowBytes);
  const uint8_t* header = data + kDamageBoxRowBytes;
  const float scales[] = {1.0f, 2.0f, 0.5f, -1.0f};
  CheckBoxes(scales[header[1] < 3 ? header[1] : 3], header[0]);

  const uint32_t events = header[3];
  const uint32_t keys = header[4];
  float age = 0.0f;
  std::memcpy(&age, header + 6, sizeof age);
  size_t at = kDamageBoxRowBytes + kHeaderBytes;
  const size_t need = at + events * 4u + keys * 2u + keys * sizeof(hxgl::S_MATRIX44);
  if (size < need) return 0;
  std::vector<uint16_t> ranges(2 * events + 1);
  std::memcpy(ranges.data(), data + at, events * 4u);
  at += events * 4u;
  std::vector<uint16_t> keyList(keys + 1);
  std::memcpy(keyList.data(), data + at, keys * 2u);
  at += keys * 2u;
  std::vector<hxgl::S_MATRIX44> transforms(keys + 1);
  std::memcpy(transforms.data(), data + at, keys * sizeof(hxgl::S_MATRIX44));

  MotNodeLaunchTrack track;
  track.eventRanges = ranges.data();
  track.eventCount = events;
  track.keys = keyList.data();
  track.transforms = transforms.data();
  track.keyCount = keys;
  MotNodeRecord node;
  node.launchTrack = &track;
  const int32_t channel = header[2] & 0x1F;  // 16..31: channels no key can name
  for (int32_t e = -1; e <= static_cast<int32_t>(events); ++e) {
    hxgl::S_MATRIX44 out;
    if (!SampleLaunchTrack(e, &node, &out, age, channel)) {
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) Require(out.m[r][c] == (r == c ? 1.0f : 0.0f));
      }
      continue;
    }
    Require(e >= 0 && e < static_cast<int32_t>(events) && channel < 16);
  }
  return 0;
}
