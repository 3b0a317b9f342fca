#pragma once
// Routines over a "GT1G" container image held whole in memory: finding its
// texture entries, skipping top mip levels by the texture-quality setting,
// and copying the remaining levels into a Direct3D texture.
//
// Image layout as these routines read it: word 3 is the entry table's
// offset from the image start, word 4 the texture count, word 6 the
// extra-data size; the table holds one 32-bit offset per texture,
// relative to the table. An entry starts with its format word and a second
// word; when the second word announces the 12-byte extension (versions
// "0600" and "1600"), the word at entry + 8 holds the offset, from there,
// of its pixel data, else the pixels start at entry + 8. Every routine checks offsets against the image size: a bad image
// yields null, 0 or false and prepares nothing.

#include <cstdint>

namespace pf::gfx {
class CTexture9;
}

namespace hxgl {

class CDX9Texture;
struct S_DX9_GD_SAMPLER_DESC;

// Format word: bits 0-3 type, 4-7 level count, 8-15 pixel format code,
// 16-19 log2 width, 20-23 log2 height, 24-27 log2 depth, 28-31 extra
// headers. Code 1 stores 4 bytes per texel, code 6 8 bytes per 4 x 4
// block, any other code 16 bytes per block.

const uint8_t* GetTextureEntry(const uint8_t* image, uint32_t size, uint32_t index);
uint32_t GetTextureEntryCount(const uint8_t* image, uint32_t size);
uint32_t GetTextureHeaderWord6(const uint8_t* image, uint32_t size);
// The end of the entry table when word 6 is not 0, else null.
const uint8_t* GetTextureTableEnd(const uint8_t* image, uint32_t size);
uint32_t GetEntryHeaderCount(const uint8_t* image, uint32_t size, uint32_t index);
// entry + 8, and the pixel data: past the extension when the entry has
// one, else entry + 8 itself.
const uint8_t* GetEntryOffsetWord(const uint8_t* image, uint32_t size, uint32_t index);
const uint8_t* GetEntryData(const uint8_t* image, uint32_t size, uint32_t index);
bool IsVersion0600(const uint8_t* image, uint32_t size);

// Cuts `skip` to the level count - 1 and takes that many levels off the
// format word (level count and the three log2 sizes, not below 0);
// returns the skip applied.
uint32_t SkipTopLevels(uint32_t* formatWord, uint32_t skip);

// Row size and row count of level `level` of a format word's texture.
void TextureLevelRows(uint32_t formatWord, uint32_t level, uint32_t* rowBytes, uint32_t* rows);

// Skips the top levels of `words[0]`, steps over their data and copies
// each remaining level (as many as the texture has) into the texture,
// row by row unless the locked pitch is the row size. False when the data
// runs past `dataSize` or a lock fails.
bool UploadTextureLevels(const uint32_t words[2], const uint8_t* data, uint32_t dataSize,
                         pf::gfx::CTexture9* texture, uint32_t skip);

// What PrepareTextureEntry fills for the texture object made from an entry.
struct S_TEXTURE_ENTRY_DESC {
  uint16_t width = 0, height = 0, depth = 0;  // after the skip
  uint8_t formatCode = 0;
  uint16_t levelsAndFormat = 0;  // format code in bits 0-10, level count 11-15
  uint32_t packedWord = 0;       // type, level count and size nibbles after the skip
  // Set by the caller: any of bits 0-2 keeps the levels out of the texture.
  uint8_t flags = 0;
  pf::gfx::CTexture9* texture = nullptr;  // the destination, or null
};
inline constexpr uint8_t kTextureEntryNoUpload = 0x7;

// The texture-quality value of a "Texture" setting: 0, 1, else 2.
uint32_t TextureQualityOfSetting(int32_t setting);
// The quality value of the "Texture" setting the engine's services read:
// the top levels a load drops from a texture that has more than that.
uint32_t CurrentTextureQuality();

// Fills `desc` from entry `index` (the skip becomes 0 when the entry has
// no more levels than the quality value of the installed "Texture"
// setting), uploads its levels unless the flags forbid it, and advances
// *headerCursor over the entry's extra headers, setting the last flag on
// the final one and clearing it on the others. False for a bad image or a
// cursor that leaves it.
bool PrepareTextureEntry(uint8_t* image, uint32_t size, uint32_t index, S_TEXTURE_ENTRY_DESC* desc,
                         uint32_t skip, uint8_t** headerCursor);

// Copies texture `index` of a loaded container into the existing 2D
// texture `dest`: PrepareTextureEntry decides the skip (`skip`, or none for
// an entry with no more levels than the "Texture" quality value), and the
// destination must have the width, height and format code the entry has
// after it. False for a bad image, a mismatch or a failed upload, which
// may leave the destination partly written.
bool LoadGt1gTextureImage(uint8_t* image, uint32_t size, uint32_t index, CDX9Texture* dest,
                          uint32_t skip);

// The sampler description a container texture of `levels` levels carries:
// address and filter codes and anisotropy from chunk word 1 (no mip filter
// for a single level), and the lod bias, highest mip level and sRGB read
// from the 12-byte extension when `extension` is not null. The dropped
// level count is left as it was.
void SetContainerSampler(S_DX9_GD_SAMPLER_DESC* desc, uint32_t word1, uint32_t levels,
                         const uint8_t* extension);

// Copies texture `n` of a container image held whole in memory, sampler
// description and every level's pixels, into `texture`, which must be a 2D
// texture of the entry's size and format code (no level is dropped). False
// for a bad or short image, an entry that does not match, or a failed
// lock; a failure may leave the pixels partly written but never changes
// the sampler.
bool UploadContainerTexture(CDX9Texture* texture, uint8_t* container, uint32_t size, uint32_t n);

}  // namespace hxgl
