#pragma once
// Prices the realm screens and commands read out of the master tables: a
// weapon's, a stratagem's and an equipment item's. The shops of kinds 7, 8
// and 9 sell at twice the price.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

// The price word of weapon 0..4943, doubled for kinds 7, 8 and 9; 0 for
// another weapon, a weapon of type 0 or without the weapon table.
int32_t GetWeaponPrice(int32_t weapon, int32_t kind);
// The first word of stratagem (or equipment item) record 0..127, doubled
// for kinds 7, 8 and 9; 0 for another record or without the table.
int32_t GetStratagemPrice(int32_t stratagem, int32_t kind);
int32_t GetEquipItemPrice(int32_t item, int32_t kind);
