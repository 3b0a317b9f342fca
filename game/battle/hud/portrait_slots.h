#pragma once
// The portrait slots: the 2 x 6 portrait textures of the players' members.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr int32_t kPortraitPlayers = 2;
inline constexpr int32_t kPortraitMembers = 6;
// Portrait n (0..127) is archive file 28476 + n.
inline constexpr int32_t kPortraitFileBase = 28476;
inline constexpr int32_t kPortraitCount = 128;

struct PortraitSlots {
  hxgl::CDX9TexContext* textures[kPortraitPlayers][kPortraitMembers] = {};
};
