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
// The same over a container image in memory, measured whole first so that
// a cut or corrupt image creates nothing.
hxgl::CDX9TexContext* CreateFilteredTexContext(const void* data, uint32_t size);

// Rewrites the magnification, minification and mip codes (the low twelve
// bits) of every texture's sampler filter word from the "Filter" setting,
// with the anisotropic choices taken from the device context's probed
// capabilities. A Filter outside 0..3 changes nothing.
void ApplyTextureFilterSetting(hxgl::CDX9TexContext* context);

// The filter word `word` gets for `filter` (0 best .. 3 none) on a device
// whose texture filter capabilities are `filterCaps`; the top four bits are
// kept.
uint16_t FilteredSamplerWord(uint16_t word, int32_t filter, uint32_t filterCaps);

struct MenuBackgroundCycle;

// Makes one texture context per sub-file of `pack`, a container image of
// `size` bytes (a count word, then an offset and a size per sub-file, each
// sub-file a "GT1G" image), through CreateFilteredTexContext, and stores
// them as the cycle's pictures (at most 300) and their number as its count;
// the pictures it held before are released first. The bytes are worked on
// in a buffer of the pack's size taken from the program heap (alignment
// 16) when "Texture" is not 0, else from the platform's global heap, and
// freed the same way. A damaged pack, or any picture that cannot be made,
// leaves the cycle empty and returns false.
bool LoadTexContextPack(const void* pack, uint32_t size, MenuBackgroundCycle* cycle);

namespace hxgl {
class CShader;
}  // namespace hxgl

// Word positions in a technique record (a 48-byte entry of the shader
// library's first option group): the two key words a quality variant must
// share with the current technique, and the variant word.
inline constexpr uint32_t kTechniqueKeyWordA = 1;
inline constexpr uint32_t kTechniqueKeyWordB = 5;
inline constexpr uint32_t kTechniqueVariantWord = 8;

// With "Shadow" not 0 the variant-0 technique, with "Shadow" and "Shader"
// both 0 the variant-2 technique: the first record of `material`'s library
// with the current technique's key words and that variant word is selected
// on `model` (its technique-selection operation, with the record's index)
// unless it is already the current one. True when a selection was made.
bool SelectQualityTechnique(const hxgl::CShader* material, hxgl::CShader* model);
