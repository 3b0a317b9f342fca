/*
 * Turns ids, types, levels, distances and buttons into effect ids and colours through fixed tables
 * and comparisons. The functions keep no state between calls. RemapEffectId reads a table built at
 * compile time, the tint rules share the writer Write, and GetButtonEffectId fetches a pad's
 * bindings before it hands the search to GetButtonEffectIdFromBindings.
 */
#include "game/effect/effect_id_remap.h"

#include <array>

#include "engine/core/i_pad_devices.h"

namespace Effect {

namespace {

// One entry per id, built once at compile time: the callers remap on every
// effect request.
constexpr std::array<int16_t, kEffectIdCount> BuildRemapTable() {
  std::array<int16_t, kEffectIdCount> table{};
  for (int32_t n = 0; n < kEffectIdCount; ++n) {
    const bool secondView = n >= kScreenEffectFirstView1;
    // The two blocks lie 2651 - 1934 = 717 apart, so 2651 becomes 1934 and 2680 becomes 1963.
    // Results stay at or below 2650 and fit int16_t.
    table[n] = static_cast<int16_t>(secondView ? n - (kScreenEffectFirstView1 - kScreenEffectFirstView0) : n);
  }
  return table;
}
constexpr std::array<int16_t, kEffectIdCount> kRemapTable = BuildRemapTable();
static_assert(kRemapTable[2650] == 2650 && kRemapTable[2651] == 1934 && kRemapTable[2680] == 1963);

bool InRange(int32_t id, int32_t first, int32_t last) { return id >= first && id <= last; }

// Alpha is fixed at 1; the tint rules differ only in the other three parts.
void Write(EffectColour* colour, float r, float g, float b) {
  colour->r = r;
  colour->g = g;
  colour->b = b;
  colour->a = 1.0f;
}

}  // namespace

int32_t RemapEffectId(int32_t n) {
  // The table has 2681 entries, so this check must come before the lookup.
  if (n < 0 || n > kMaxEffectId) return -1;
  return kRemapTable[n];
}

int32_t GetEffectDrawClass(int32_t id) {
  if (InRange(id, kScreenEffectFirstView0, kScreenEffectFirstView0 + kScreenEffectBlockSize - 1) ||
      InRange(id, kScreenEffectFirstView1, kScreenEffectFirstView1 + kScreenEffectBlockSize - 1)) {
    return 2;
  }
  if (InRange(id, 2645, 2650) || InRange(id, 1920, 1933)) return 1;
  return 0;
}

bool IsTrailEffectId(int32_t id) {
  switch (id) {
    case 13: case 14: case 16: case 18: case 20: case 22: case 23: case 37:
      return true;
    default:
      return false;
  }
}

bool IsGroup40Id(int32_t id) { return id == 40 || id == 44 || id == 45 || id == 46; }

int32_t GetCompanionEffectId(int32_t id) {
  if (id == 1394) return 1419;
  if (id == 1920) return 1933;
  return -1;
}

bool GetTrailEffectPair(int32_t type, int32_t baseId, int32_t* first, int32_t* second) {
  if (baseId != 13 && baseId != 23) {
    *first = -1;
    *second = -1;
    return false;
  }
  struct Pair {
    int32_t first;
    int32_t second;
  };
  // Types 0..7; type 6 has no trail.
  static constexpr Pair kPairs[8] = {{15, 14}, {17, 16}, {19, 18}, {21, 20}, {-1, 22}, {38, 37}, {0, 0}, {17, 16}};
  // Type 6 leaves before the table is read, so its {0, 0} entry only keeps type 7 at index 7.
  if (type == 6) return false;
  if (type < 0 || type > 7) return true;
  *first = kPairs[type].first;
  *second = kPairs[type].second;
  return true;
}

int32_t RemapWeaponEffectId(int32_t id, int32_t kind) {
  if (id < 0 || id > kMaxEffectId) return -1;
  // Only these four ids have a variant: with kind 17, id 185 becomes 189. The second view's ids
  // are not folded here, so 2651 stays 2651.
  if (id < 184 || id > 187) return id;
  switch (kind) {
    case 17: case 19: case 28: case 30: case 32: case 36: case 39:
    case 41: case 50: case 60: case 72: case 73: case 75:
      return id + 4;
    default:
      return id;
  }
}

int32_t GetLevelEffectId(int32_t level) {
  // Levels below 2 share the result of levels above 10: 1 and 11 both give 2648.
  if (InRange(level, 2, 4)) return 2645;
  if (InRange(level, 5, 7)) return 2646;
  if (InRange(level, 8, 10)) return 2647;
  return 2648;
}

bool GetEffectTint53(int32_t id, bool flag, EffectColour* colour) {
  if (id != 53) return false;
  if (flag) {
    Write(colour, 1.0f, 0.1f, 0.0f);
  } else {
    Write(colour, 0.2f, 0.6f, 1.0f);
  }
  return true;
}

bool GetEffectTintByType(int32_t type, EffectColour* colour, int32_t id) {
  if (id != 40 && id != 41 && id != 42) return false;
  switch (type) {
    case 0: Write(colour, 0.2f, 0.6f, 1.0f); return true;
    case 1: Write(colour, 1.0f, 0.6f, 0.1f); return true;
    case 2: Write(colour, 1.0f, 0.1f, 0.0f); return true;
    default: return false;
  }
}

bool GetEffectTint160(EffectColour* colour, int32_t id, int32_t type) {
  if (id != 160 && id != 161 && id != 2050) return false;
  switch (type) {
    case 0: Write(colour, 1.0f, 0.3f, 0.0f); return true;
    case 1:
    case 7: Write(colour, 0.5f, 0.8f, 1.0f); return true;
    case 2: Write(colour, 0.6f, 0.1f, 1.0f); return true;
    case 3: Write(colour, 0.7f, 1.0f, 0.5f); return true;
    case 4:
      // Type 4 is pure red for 161 and 2050; id 160 falls through to the colour of types 5 and 6.
      if (id != 160) {
        Write(colour, 1.0f, 0.0f, 0.0f);
        return true;
      }
      [[fallthrough]];
    case 5:
    case 6: Write(colour, 1.0f, 0.6f, 0.3f); return true;
    default: return false;
  }
}

void GetDistanceTint(EffectColour* colour, float distance) {
  float t = 0.0f;
  if (distance > 3000.0f) {
    t = 1.0f;
  } else if (distance >= 1000.0f) {
    // The slope meets the fixed values at both ends, 0 at 1000 and 1 at 3000, so the colour has no
    // jump; a distance of 2000 gives t = 0.5.
    t = (distance - 1000.0f) / 2000.0f;
  }
  Write(colour, 1.0f, t, 0.0f);
}

int32_t GetButtonEffectIdFromBindings(uint32_t key, const uint32_t* bindings) {
  // Raw buttons 8..15 carry a button effect; 0..7 none.
  static constexpr int32_t kEffects[8] = {1931, 1932, 1929, 1930, 1927, 1925, 1926, 1928};
  for (int32_t i = 0; i < 16; ++i) {
    if (bindings[i] != key) continue;
    // The search ends at the first match even when that one has no effect: a key bound at 3 and
    // again at 9 gives -1, not 1932.
    return i >= 8 ? kEffects[i - 8] : -1;
  }
  return -1;
}

int32_t GetButtonEffectId(uint32_t key, int32_t pad) {
  if (pad != 0 && pad != 1) return -1;
  IPadDevices* devices = GetPadDevices();
  // The map is asked for only once the input maps are loaded; a null map for this pad is handled
  // separately below.
  if (!devices->AreInputMapsLoaded()) return -1;
  const LogicalButtonMap* map = devices->GetLogicalButtonMap(pad);
  if (map == nullptr) return -1;
  return GetButtonEffectIdFromBindings(key, map->bindings);
}

int32_t MapSlotCode(int32_t code) {
  switch (code) {
    case 0: return 3;
    case 1: return 4;
    case 2: return 1;
    case 3: return 2;
    case 7: return 5;
    default: return -1;
  }
}

}  // namespace Effect
