#pragma once
// The screen render textures: five screen-sized render-target textures
// that the screens draw into (entry 3 holds the copy of the scene picture,
// entry 2 is the high-range one). The set exists from start-up to
// shutdown; its targets are released before an application-driven
// device reset and re-created after it.
//
// The table's targets are default-pool objects of the graphics device, so
// the device layer rebuilds them on a reset of its own; releasing and
// re-creating them here is what lets a mode switch change their size.

#include <cstdint>

namespace hxgl {
class CDX9Texture;
}

class CPrimSprt;

inline constexpr int32_t kScreenRenderTextureCount = 5;
inline constexpr int32_t kFloatRenderTargetEntry = 2;
// The copy of the scene picture that a pause shows behind its windows.
inline constexpr int32_t kSceneCopyRenderTargetEntry = 3;

// One render-texture record: the target and four companion references
// that renderers may hang on it. Every reference the record holds is its
// own and is released with it.
inline constexpr int32_t kScreenRenderTextureCompanions = 4;
struct ScreenRenderTexture {
  hxgl::CDX9Texture* texture = nullptr;
  hxgl::CDX9Texture* companions[kScreenRenderTextureCompanions] = {};
};

struct ScreenRenderTextures {
  ScreenRenderTexture entries[kScreenRenderTextureCount];
};

// Null before CreateScreenRenderTextures and after DestroyScreenRenderTextures.
ScreenRenderTextures* GetScreenRenderTextures();
// The texture of table entry `entry`; null without a table, for an entry
// outside the table or an empty one.
hxgl::CDX9Texture* GetScreenRenderTexture(int32_t entry);
// The copy of the scene picture (entry 3) that a paused or held scene
// shows; null without the table or its target.
hxgl::CDX9Texture* GetSceneCopyTexture();
// The still of a paused or held scene: the scene copy over the whole
// 1280 x 720 screen, unscaled, in shader mode 2 and output preset 5;
// hidden without the copy rather than draw whatever texture was bound last.
void LayOutSceneCopyStill(CPrimSprt* picture);
// The black half-alpha veil that dims the still over the whole screen,
// unscaled and untextured; whether it shows is the caller's.
void LayOutSceneCopyVeil(CPrimSprt* veil);
// Makes the table (empty when there is no graphics device yet) and its
// targets of `width` x `height`; entry 2 in 16-bit float when `float16`.
// True even when a target could not be made: the entry stays empty and the
// screens that need it draw nothing into it.
bool CreateScreenRenderTextures(int32_t width, int32_t height, bool float16);
// Releases every reference of every record, then the set.
void DestroyScreenRenderTextures();

// Drops every reference of every record (the target and its companions)
// and clears them.
void ReleaseRenderTargets(ScreenRenderTextures* table);
// Releases, then makes the five targets anew; false when the device could
// not make one of them (that entry stays empty).
bool RecreateRenderTargets(ScreenRenderTextures* table, int32_t width, int32_t height, bool float16);
