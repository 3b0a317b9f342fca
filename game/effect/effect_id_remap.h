#pragma once
// The fixed rules that turn a caller's situation into an effect id or an
// effect colour before an effect is created: the remap table that folds the
// second view's screen effects onto the first view's, the draw class of an
// id, the trail, companion and weapon variants, the level and button
// effects, and the colour rules. All are pure functions.
//
// Sections: ids and the remap table, id families, variants, colours,
// buttons and slot codes.
//
// Effect ids are 0..2680; an id outside that range is never remapped, never
// belongs to a family and never gets a colour.

#include <cstdint>

#include "game/effect/effect_ids.h"

namespace Effect {

// First ids of the two blocks of screen effects (five per player slot): the
// second view's block is a copy of the first view's.
inline constexpr int32_t kScreenEffectFirstView0 = 1934;
inline constexpr int32_t kScreenEffectFirstView1 = 2651;
inline constexpr int32_t kScreenEffectBlockSize = 30;

// An effect colour as the effects take it: red, green, blue, alpha.
struct EffectColour {
  float r;
  float g;
  float b;
  float a;
};
static_assert(sizeof(EffectColour) == 16);

// --- Ids and the remap table ---------------------------------------------
// The id whose data an effect of id `n` uses: n itself, except the second
// view's screen effects 2651..2680, which use 1934..1963. -1 for an id
// outside 0..2680.
int32_t RemapEffectId(int32_t n);

// The draw list an id's objects are filed in: 2 for the screen effects of
// both views, 1 for the level effects 2645..2650 and the button effects
// 1920..1933, 0 for every other id.
int32_t GetEffectDrawClass(int32_t id);

// --- Id families ---------------------------------------------------------
// The trail effects 13, 14, 16, 18, 20, 22, 23 and 37.
bool IsTrailEffectId(int32_t id);
// The ids 40, 44, 45 and 46.
bool IsGroup40Id(int32_t id);
// The effect that plays beside `id`: 1394 -> 1419, 1920 -> 1933; -1 for
// every other id.
int32_t GetCompanionEffectId(int32_t id);

// --- Variants ------------------------------------------------------------
// The two trail effects of a trail of `type` for the base ids 13 and 23.
// Any other base id sets both to -1 and answers false. Type 6 answers
// false and types above 7 true, both leaving the outputs as they were.
bool GetTrailEffectPair(int32_t type, int32_t baseId, int32_t* first, int32_t* second);
// The weapon kinds 17, 19, 28, 30, 32, 36, 39, 41, 50, 60, 72, 73 and 75 use
// the effects 188..191 in place of 184..187; -1 for an id above 2680.
int32_t RemapWeaponEffectId(int32_t id, int32_t kind);
// The level effect of a level: 2..4 -> 2645, 5..7 -> 2646, 8..10 -> 2647,
// any other level -> 2648.
int32_t GetLevelEffectId(int32_t level);

// --- Colours -------------------------------------------------------------
// Each writes the colour and answers true when the rule applies to the id
// (and type); otherwise answers false and writes nothing.
// Id 53: red when `flag` is set, blue otherwise.
bool GetEffectTint53(int32_t id, bool flag, EffectColour* colour);
// Ids 40, 41 and 42, types 0..2.
bool GetEffectTintByType(int32_t type, EffectColour* colour, int32_t id);
// Ids 160, 161 and 2050, types 0..7.
bool GetEffectTint160(EffectColour* colour, int32_t id, int32_t type);
// (1, t, 0, 1) with t rising from 0 at distance 1000 to 1 at 3000.
void GetDistanceTint(EffectColour* colour, float distance);

// --- Buttons and slot codes ----------------------------------------------
// The button effect of the raw button that pad 0 or 1 binds to logical
// button `key`: the first of the pad's 16 bindings that names the key
// decides (8 -> 1931, 9 -> 1932, 10 -> 1929, 11 -> 1930, 12 -> 1927,
// 13 -> 1925, 14 -> 1926, 15 -> 1928). -1 for bindings 0..7, no binding,
// no input map or a pad other than 0 and 1.
int32_t GetButtonEffectId(uint32_t key, int32_t pad);
// The bindings form behind GetButtonEffectId: the same rule over the 16
// binding words given.
int32_t GetButtonEffectIdFromBindings(uint32_t key, const uint32_t* bindings);

// 0 -> 3, 1 -> 4, 2 -> 1, 3 -> 2, 7 -> 5; every other code -> -1.
int32_t MapSlotCode(int32_t code);

}  // namespace Effect
