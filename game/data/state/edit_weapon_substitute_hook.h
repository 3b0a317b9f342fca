#pragma once
// The weapon a created officer falls back to when the weapon it carries is
// not of the grade created officers may hold. The per-type answer lives in
// the edit screens' work block, which the shell owns and builds above this
// library, so the shell installs its lookup here at start-up. Until it does,
// no substitute is known and weapons are left as they are.

#include <cstdint>

// The substitute weapon for weapon type `type` (0..124), as the table
// stores it: a weapon id, -1 for none, or any other value the table holds.
using EditWeaponSubstituteHook = int32_t (*)(int32_t type);

// Installs (or, with null, removes) the lookup.
void SetEditWeaponSubstituteHook(EditWeaponSubstituteHook hook);
EditWeaponSubstituteHook GetEditWeaponSubstituteHook();
