#pragma once
// FindWeaponId: the weapon of a given type, grade and variant. The lookup
// runs over the realm's weapon index (a start position per type and grade),
// which the realm code builds and owns above this library; its lookup is
// the StateServices member `weaponIdLookup` (state_services.h). Without it
// every lookup answers -1, which is what the realm's own lookup answers
// while its index does not exist.

#include <cstdint>

// The realm's lookup: a weapon id 0..4943, or -1 when no weapon matches.
using WeaponIdLookup = int32_t (*)(int32_t type, int32_t grade, int32_t variant);

// Type 0..124, grade 0..7, variant 0..2: the lookup's answer when
// it is a weapon id 0..4943, else -1. Arguments out of range and a missing
// lookup give -1 without asking.
int32_t FindWeaponId(int32_t type, int32_t grade, int32_t variant);
