#pragma once
// The attack kind of a prop's effect object (94..99) that an actor's
// attachment entry asks for. The choice depends on whether the entry's
// motion is in memory, on the attachment's flag bit, on the class byte of
// the prop's weapon class row and on whether the actor's weapon type is one
// of the typed ones (type byte 0..3); the caller reads those from the
// resource tables and the actor's Status module.

#include <cstdint>

// The effect objects' attack kinds, by the prop's state.
enum PROP_EFFECT_KIND : int32_t {
  kPropEffectHighClassPlain = 94,
  kPropEffectLowClassPlain = 95,
  kPropEffectHighClassTyped = 96,
  kPropEffectLowClassTyped = 97,
  kPropEffectLoaded = 98,
  kPropEffectLoadedFlagged = 99,
};

// `weaponClass` is the class byte k of the prop's row; `flagged` the
// attachment record's flag bit 0x10; `typed` whether the actor's weapon
// type byte is 0..3 (the caller answers false for a weapon type above 124);
// `loaded` whether the entry's motion is loaded.
// Loaded: 99 when flagged with k below 3, else 98. Not loaded: k above 2
// gives 96 (typed) or 94; k of 2 or less 97 (typed) or 95.
int32_t ChooseAttackEffect(int32_t weaponClass, bool flagged, bool typed, bool loaded);
