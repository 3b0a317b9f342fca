#pragma once
// The two kind sets that decide how an actor's model is made: the main set
// (actors drawn from a model of their own, most of them built from parts)
// and within it the sub set (actors whose parts come from the character
// resources of their character).

#include <cstdint>

class CActModuleStatusBase;

bool IsKindInMainSet(int32_t kind);
bool IsKindInSubSet(int32_t kind);
// The tests by the kind code of a status record.
bool IsStatusKindInMainSet(const CActModuleStatusBase* status);
bool IsStatusKindInSubSet(const CActModuleStatusBase* status);
