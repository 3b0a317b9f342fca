/*
 * Maps effect ids to dense indices within the shared and actor groups, and to the 16-bit keys that
 * files store. Each group is three separate id ranges laid end to end, and every conversion reads
 * the same two tables. A key holds an offset into one range plus flag bits for the range and the
 * actor group, read against a default group that encoder and decoder must agree on.
 */
#include "game/effect/effect_id_groups.h"

namespace Effect {

namespace {

struct IdRange {
  int32_t first;
  int32_t count;
};

// First, second and third range of each group, in key order.
constexpr IdRange kSharedRanges[3] = {{0, 522}, {2044, 50}, {2441, 9}};
constexpr IdRange kActorRanges[3] = {{522, 872}, {2294, 147}, {2450, 195}};
// A changed range must keep its group's total, or the build stops here.
static_assert(kSharedRanges[0].count + kSharedRanges[1].count + kSharedRanges[2].count == kSharedGroupIdCount);
static_assert(kActorRanges[0].count + kActorRanges[1].count + kActorRanges[2].count == kActorGroupIdCount);

int32_t IndexIn(const IdRange (&ranges)[3], int32_t id) {
  int32_t base = 0;
  for (const IdRange& r : ranges) {
    // Shared id 2050 lies 6 into the second range, so its index is 522 + 6 = 528.
    if (id >= r.first && id < r.first + r.count) return base + id - r.first;
    base += r.count;
  }
  return -1;
}

int32_t IdIn(const IdRange (&ranges)[3], int32_t index) {
  // A negative index would otherwise pass the first range's test and give an id below it.
  if (index < 0) return -1;
  for (const IdRange& r : ranges) {
    if (index < r.count) return r.first + index;
    index -= r.count;
  }
  return -1;
}

const IdRange (&RangesOf(EffectIdGroup group))[3] {
  return group == kActorPackGroup ? kActorRanges : kSharedRanges;
}

}  // namespace

int32_t SharedGroupIndex(int32_t id) { return IndexIn(kSharedRanges, id); }
int32_t ActorGroupIndex(int32_t id) { return IndexIn(kActorRanges, id); }
int32_t SharedGroupId(int32_t index) { return IdIn(kSharedRanges, index); }
int32_t ActorGroupId(int32_t index) { return IdIn(kActorRanges, index); }

int32_t DecodeEffectKey(uint16_t key, EffectIdGroup defaultGroup) {
  const EffectIdGroup group = (key & kKeyActorGroup) != 0 ? kActorPackGroup : defaultGroup;
  // The second-range bit wins when both range bits are set.
  const int32_t range = (key & kKeySecondRange) != 0 ? 1 : (key & kKeyThirdRange) != 0 ? 2 : 0;
  const int32_t offset = key & ~(kKeySecondRange | kKeyActorGroup | kKeyThirdRange);
  const IdRange& r = RangesOf(group)[range];
  // A key past its range would name an id of another group, or no id at
  // all; the file that holds it is damaged.
  if (offset >= r.count) return -1;
  return r.first + offset;
}

int32_t EncodeEffectKey(int32_t id, EffectIdGroup defaultGroup) {
  EffectIdGroup group = kSharedPackGroup;
  if (IndexIn(kActorRanges, id) >= 0) {
    group = kActorPackGroup;
  } else if (IndexIn(kSharedRanges, id) < 0 || defaultGroup == kActorPackGroup) {
    // A key of the actor default cannot name a shared-pack id.
    return -1;
  }
  const IdRange(&ranges)[3] = RangesOf(group);
  static constexpr uint16_t kRangeBits[3] = {0, kKeySecondRange, kKeyThirdRange};
  for (int32_t i = 0; i < 3; ++i) {
    if (id < ranges[i].first || id >= ranges[i].first + ranges[i].count) continue;
    uint16_t key = static_cast<uint16_t>(kRangeBits[i] | (id - ranges[i].first));
    // The actor bit is needed only against the shared default. Id 2300 then becomes offset 6 with
    // the second-range and actor bits; under the actor default the actor bit is left out.
    if (group == kActorPackGroup && defaultGroup == kSharedPackGroup) key |= kKeyActorGroup;
    return key;
  }
  return -1;
}

}  // namespace Effect
