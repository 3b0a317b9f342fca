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

// A mode frame's background picture: the one `*held` holds dropped, then
// archive picture `file` loaded into `*held` (null when it cannot be had)
// and laid over the 15 tiles, each tile in blend mode 3 (header bits 20
// and 21 set, 22 and 23 clear) whether or not the picture came.
void LoadMenuBackground(CPrimSprt* tiles, hxgl::CDX9TexContext** held, int32_t file);
