#pragma once
// Full-screen background pictures: texture contexts of 15 textures of
// 256 x 256 texels, shown as 15 sprite tiles in rows of five that cover
// 1,280 x 768 layout units from the top-left corner (the bottom 48 lie
// below the screen).

#include <cstdint>

class CPrimSprt;

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

inline constexpr uint32_t kTiledBackgroundTiles = 15;
inline constexpr uint32_t kTiledBackgroundColumns = 5;
inline constexpr float kTiledBackgroundTileSide = 256.0f;

// Null hides the 15 sprites and changes nothing else. Otherwise sprite i
// takes texture i of the context (none when the context holds fewer), the
// whole texture, its tile's rectangle, scale mode 0, and is shown.
void SetTiledBackground(CPrimSprt* sprites, const hxgl::CDX9TexContext* context);
