#pragma once
// The edit screens' work block: 1,200 created officers with their designs,
// the substitute weapon of every weapon type and a value per character
// model. It belongs to the application shell, which builds it above this
// library; its view is the StateServices member `editScreenWorkBlock`
// (state_services.h). A member of the view left null is unknown: no weapon
// has a substitute (weapons stay as they are), no created officer is there
// (its flags read -1, so none counts as in use) and no model has a value
// (appearance byte 30 keeps its value).

#include <cstdint>

inline constexpr int32_t kEditScreenOfficerCount = 1200;

struct EditScreenWorkBlockView {
  // The substitute weapon for weapon type 0..124, as the table stores it: a
  // weapon id, -1 for none, or any other value the table holds.
  int32_t (*weaponSubstitute)(int32_t type);
  // The flags word of entry n (0..1199).
  int32_t (*officerFlags)(int32_t n);
  // The value kept for character model 149..228 (0..0xFFFF), or -1.
  int32_t (*modelValue)(int32_t model);
};

// The view's substitute lookup, or null when there is none.
using EditWeaponSubstituteLookup = int32_t (*)(int32_t type);
EditWeaponSubstituteLookup GetEditWeaponSubstituteLookup();

// Entry n's flags word, 0..0xFFFF; -1 for n outside 0..1199, without the
// block or when it answers anything outside 0..0xFFFF.
int32_t GetEditScreenOfficerFlags(int32_t n);

// The value kept for `model`, as the block answers it; -1 without the block.
int32_t GetEditScreenModelValue(int32_t model);
