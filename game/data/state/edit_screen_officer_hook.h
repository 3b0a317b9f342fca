#pragma once
// The flags word of a created officer as the edit screens hold it. The edit
// screens' work block (1,200 created officers and their designs) belongs to
// the application shell, which builds it above this library, so the shell
// installs a query for it at start-up. Until it does no created officer is
// known there: the query answers -1 and no created officer counts as in use.

#include <cstdint>

inline constexpr int32_t kEditScreenOfficerCount = 1200;

// The flags word of entry n (0..1199) of the block, 0..0xFFFF; -1 when the
// block has no such entry.
using EditScreenOfficerFlagsQuery = int32_t (*)(int32_t n);

// Installs (or, with null, removes) the query.
void SetEditScreenOfficerFlagsQuery(EditScreenOfficerFlagsQuery query);
EditScreenOfficerFlagsQuery GetEditScreenOfficerFlagsQuery();

// Entry n's flags word, 0..0xFFFF; -1 for n outside 0..1199, without a query
// or when the query answers anything outside 0..0xFFFF.
int32_t GetEditScreenOfficerFlags(int32_t n);
