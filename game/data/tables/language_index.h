#pragma once
// The language whose data the game uses: the sub-file of a per-language
// container and the slot of the built-in text tables.

#include <cstdint>

// Always 0. The game ships one language, and the main object's language
// word reads as 0 whatever it holds, so the answer never depends on it.
uint32_t GetLanguageIndex();
