/*
 * Fixes the sub-file index at 0 for callers picking language data.
 */
#include "game/data/tables/language_index.h"

uint32_t GetLanguageIndex() { return 0; }
