#pragma once
// Whether an additional-content item is registered. The sound managers ask
// it for the music pieces, sound banks and voice packs that additional
// content brings; the registry that knows the answer sits above this
// library and installs the query when it starts. Until then, and after it
// shuts down, no item counts as registered.

#include <cstdint>

using DlcItemQuery = bool (*)(uint32_t item);

// Installs (or, with null, removes) the query.
void SetDlcItemQuery(DlcItemQuery query);

// False without a query.
bool IsDlcItemRegistered(uint32_t item);
