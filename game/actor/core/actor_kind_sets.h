#pragma once
// The two sets of kind codes that the removal and fade rules ask about,
// read from an actor's Status module.

#include <cstdint>

class CActModuleStatusBase;

// 13-17, 34, 35, 40, 50, 51, 58, 59, 82-86, 93, 127, 129.
bool IsStatusKindInSubSet(const CActModuleStatusBase* status);
// 9-17, 19, 21-25, 35, 37, 40, 41, 50, 51, 53, 58, 59, 61, 77-89, 92, 93,
// 100-105, 127, 129.
bool IsStatusKindInMainSet(const CActModuleStatusBase* status);
