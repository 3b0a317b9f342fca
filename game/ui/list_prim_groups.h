#pragma once
// The primitive groups that the weapon lists' lines, tabs and indexes
// embed: plain runs of primitives, laid back to back so that a line can
// queue a whole group as one draw-list range (each primitive's Next is the
// one after it). Every sprite and frame starts default-constructed and
// every font with the font defaults (no string, alpha 255); the groups
// release nothing of their own.

#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

// The equipment list's weapon line.
struct EquipWeaponPrimGroup {
  CPrimSprt leading[2];
  CPrimFont name;
  CPrimSprt mark;
  CPrimSprt trailing[4];
};

// A weapon type line: 31 sprites in the four runs the lines lay out.
inline constexpr int32_t kWeaponTypeGroupRuns[4] = {3, 8, 4, 16};
struct WeaponTypePrimGroup {
  CPrimSprt first[3];
  CPrimSprt second[8];
  CPrimSprt third[4];
  CPrimSprt fourth[16];
};

// The shop and trade lists' weapon line.
struct WeaponListPrimGroup {
  CPrimSprt leading;
  CPrimFont name;
  CPrimSprt mark;
  CPrimSprt icons[4];
  CPrimFont value;
  CPrimSprt trailing;
};

// The weapon list's index: its frame, three sprites and five labels.
struct WeaponListFramePrimGroup {
  CPrimStretch9 frame;
  CPrimSprt sprites[3];
  CPrimFont labels[5];
};
