#pragma once
// The texture readers of the quality settings: texture contexts loaded at
// the "Texture" detail level and filtered by the "Filter" setting.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
class IInputStream;
}  // namespace hxgl

// Loads a texture container from `stream` through the process-wide device,
// dropping GetTextureDetailLevel top levels of every texture, then applies
// the filter setting. Null when there is no device or the container fails.
hxgl::CDX9TexContext* CreateFilteredTexContext(hxgl::IInputStream* stream);

// Rewrites the magnification, minification and mip codes (the low twelve
// bits) of every texture's sampler filter word from the "Filter" setting,
// with the anisotropic choices taken from the device context's probed
// capabilities. A Filter outside 0..3 changes nothing.
void ApplyTextureFilterSetting(hxgl::CDX9TexContext* context);

// The filter word `word` gets for `filter` (0 best .. 3 none) on a device
// whose texture filter capabilities are `filterCaps`; the top four bits are
// kept.
uint16_t FilteredSamplerWord(uint16_t word, int32_t filter, uint32_t filterCaps);
