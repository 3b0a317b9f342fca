#pragma once
// The in-battle info menu's shared words: the part of its state that the
// 3D scenes reset when they are left, so that the next battle's menu
// starts from its first page.

#include <cstdint>

inline constexpr int32_t kInfoMenuSharedWords = 5;
// What the fifth word starts from.
inline constexpr int32_t kInfoMenuSharedStart = 3229;

struct InfoMenuShared {
  int32_t words[kInfoMenuSharedWords];
};

InfoMenuShared& GetInfoMenuShared();
// Four words 0, the fifth 3229.
void ResetInfoMenuShared();
