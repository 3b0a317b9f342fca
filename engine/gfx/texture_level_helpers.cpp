/*
 * Reads entries from a texture container held in memory and copies their mip levels into Direct3D
 * 9 textures. The accessors at the top turn an index into an entry and its pixel data, checking
 * offsets against the image size in 64-bit arithmetic. PrepareTextureEntry builds on them to
 * describe an entry, and UploadTextureLevels copies its levels. LoadGt1gTextureImage runs that
 * preparation twice, first to compare the entry with the destination, then to upload.
 * UploadContainerTexture adds the sampler settings once the pixels are in.
 */
#include "engine/gfx/texture_level_helpers.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine_core_services.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/gt1g_layout.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

using gt1g::LoadWord;

// True when [at, at + bytes) lies inside the image.
bool Inside(const uint8_t* image, uint32_t size, const uint8_t* at, uint64_t bytes) {
  // The sum is 64-bit, so a huge length cannot wrap around and pass.
  return at >= image && static_cast<uint64_t>(at - image) + bytes <= size;
}

}  // namespace

// A missing or short image counts as having no entries, which makes GetTextureEntry refuse every
// index. A non-zero count also proves that the table offset at byte 12 is readable.
uint32_t GetTextureEntryCount(const uint8_t* image, uint32_t size) {
  return image != nullptr && size >= 20 ? LoadWord(image + 16) : 0;
}

uint32_t GetTextureHeaderWord6(const uint8_t* image, uint32_t size) {
  return image != nullptr && size >= 28 ? LoadWord(image + 24) : 0;
}

// Entry offsets count from the table, not from the image: with the table at 32, an offset of 8
// means byte 40.
const uint8_t* GetTextureEntry(const uint8_t* image, uint32_t size, uint32_t index) {
  const uint32_t count = GetTextureEntryCount(image, size);
  if (index >= count) return nullptr;
  const uint32_t table = LoadWord(image + 12);
  if (uint64_t{table} + 4 * uint64_t{count} > size) return nullptr;
  const uint64_t entry = uint64_t{table} + LoadWord(image + table + 4 * size_t{index});
  // Format word and second word; the extension, when there is one, is
  // checked where it is read.
  if (entry + gt1g::kChunkWordBytes > size) return nullptr;
  return image + entry;
}

// A non-zero word 6 implies at least 28 bytes, so the table offset can be read without another
// size test.
const uint8_t* GetTextureTableEnd(const uint8_t* image, uint32_t size) {
  const uint32_t count = GetTextureEntryCount(image, size);
  if (GetTextureHeaderWord6(image, size) == 0) return nullptr;
  const uint32_t table = LoadWord(image + 12);
  if (uint64_t{table} + 4 * uint64_t{count} > size) return nullptr;
  return image + table + 4 * size_t{count};
}

// The top four bits of the format word, so at most 15. A bad index gives 0 too.
uint32_t GetEntryHeaderCount(const uint8_t* image, uint32_t size, uint32_t index) {
  const uint8_t* entry = GetTextureEntry(image, size, index);
  return entry != nullptr ? LoadWord(entry) >> 28 : 0;
}

// GetTextureEntry vouches only for the two words before this address, which may be the very end of
// the image. Check the size before reading through it.
const uint8_t* GetEntryOffsetWord(const uint8_t* image, uint32_t size, uint32_t index) {
  const uint8_t* entry = GetTextureEntry(image, size, index);
  return entry != nullptr ? entry + 8 : nullptr;
}

const uint8_t* GetEntryData(const uint8_t* image, uint32_t size, uint32_t index) {
  const uint8_t* word = GetEntryOffsetWord(image, size, index);
  gt1g::Header header;
  if (word == nullptr || !gt1g::ParseFixedHeader(image, size, &header)) return nullptr;
  // The word at entry + 8 is the extension's size, leading past it, only
  // when the entry has one; otherwise the pixels start right there.
  if (!gt1g::LoadChunkWords(word - gt1g::kChunkWordBytes).HasExtension(header)) return word;
  if (!Inside(image, size, word, 4)) return nullptr;
  // The offset counts from the word itself: a word at byte 100 holding 12 puts the pixels at 112.
  // An offset exactly at the end is accepted, and copying a level from there then fails the size
  // test in UploadTextureLevels.
  const uint64_t at = static_cast<uint64_t>(word - image) + LoadWord(word);
  return at <= size ? image + at : nullptr;
}

bool IsVersion0600(const uint8_t* image, uint32_t size) {
  return image != nullptr && size >= 8 && std::memcmp(image + 4, "0600", 4) == 0;
}

// Rewrites the format word as if the top levels had never been there and returns how many were
// really dropped, always leaving one. A 256 x 32 entry of 3 levels with skip 5 drops 2 and becomes
// 64 x 8 with 1 level.
uint32_t SkipTopLevels(uint32_t* formatWord, uint32_t skip) {
  const uint32_t w = *formatWord;
  const uint32_t levels = (w >> 4) & 0xF;
  skip = std::min(skip, levels > 0 ? levels - 1 : 0);
  // Clears the level count (bits 4 to 7) and the three log2 sizes (bits 16 to 27). The kind,
  // format code and header count pass through unchanged.
  uint32_t out = (w & ~0x0FFF00F0u) | (levels - skip) << 4;
  for (uint32_t shift : {16u, 20u, 24u}) {
    const uint32_t log2 = (w >> shift) & 0xF;
    out |= (log2 > skip ? log2 - skip : 0) << shift;
  }
  *formatWord = out;
  return skip;
}

// Code 1 is measured in single texels of 4 bytes, other codes in 4 x 4 blocks of 8 bytes (code 6)
// or 16. For code 6 at 64 x 16, level 0 has 4 rows of 128 bytes and level 1 has 2 rows of 64.
// Levels smaller than a block still take a whole one.
void TextureLevelRows(uint32_t formatWord, uint32_t level, uint32_t* rowBytes, uint32_t* rows) {
  const uint32_t code = (formatWord >> 8) & 0xFF;
  const uint32_t block = code == 1 ? 1 : 4;
  const uint32_t unit = code == 1 ? 4 : code == 6 ? 8 : 16;
  const uint32_t width = 1u << ((formatWord >> 16) & 0xF);
  const uint32_t height = 1u << ((formatWord >> 20) & 0xF);
  uint32_t row = std::max(1u, width / block) * unit;
  uint32_t count = std::max(1u, height / block);
  for (uint32_t l = 0; l < level; ++l) {
    row = std::max(unit, row / 2);
    count = std::max(1u, count / 2);
  }
  *rowBytes = row;
  *rows = count;
}

// The data begins with the entry's full-size level whatever the skip, and the first kept level
// goes into level 0 of the texture. A false return can leave earlier levels already overwritten.
bool UploadTextureLevels(const uint32_t words[2], const uint8_t* data, uint32_t dataSize,
                         pf::gfx::CTexture9* texture, uint32_t skip) {
  if (texture == nullptr || data == nullptr) return false;
  const uint32_t original = words[0];
  uint32_t skipped = original;
  skip = SkipTopLevels(&skipped, skip);
  uint64_t at = 0;
  for (uint32_t level = 0; level < skip; ++level) {
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
    // Sizes come from the original word here, because the skipped one no longer describes the
    // dropped levels.
    TextureLevelRows(original, level, &rowBytes, &rows);
    at += uint64_t{rowBytes} * rows;
  }
  const uint32_t levels = std::min(texture->GetLevelCount(), (skipped >> 4) & 0xF);
  for (uint32_t level = 0; level < levels; ++level) {
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
    TextureLevelRows(skipped, level, &rowBytes, &rows);
    // Tested before the lock, so this exit has nothing to unlock.
    if (at + uint64_t{rowBytes} * rows > dataSize) return false;
    pf::gfx::LockedRect locked;
    if (pf::Failed(texture->LockRect(level, &locked, nullptr, 0))) return false;
    auto* bits = static_cast<uint8_t*>(locked.bits);
    if (locked.pitch < 0 || static_cast<uint32_t>(locked.pitch) < rowBytes) {
      texture->UnlockRect(level);
      return false;
    }
    // The locked surface may pad its rows. Only when its pitch equals the packed row size can the
    // level go over in one copy.
    if (static_cast<uint32_t>(locked.pitch) == rowBytes) {
      std::memcpy(bits, data + at, size_t{rowBytes} * rows);
    } else {
      for (uint32_t r = 0; r < rows; ++r) {
        std::memcpy(bits + size_t{r} * static_cast<uint32_t>(locked.pitch),
                    data + at + size_t{r} * rowBytes, rowBytes);
      }
    }
    texture->UnlockRect(level);
    at += uint64_t{rowBytes} * rows;
  }
  return true;
}

uint32_t TextureQualityOfSetting(int32_t setting) {
  return setting == 0 ? 0 : setting == 1 ? 1 : 2;
}

uint32_t CurrentTextureQuality() {
  const TextureSettingReader reader = GetEngineCoreServices().textureSetting;
  return TextureQualityOfSetting(reader != nullptr ? reader() : kTextureSettingDefault);
}

// Describes the entry after skipping, uploads it unless told not to, and, given a cursor, walks
// the entry's header records. The image is writable because that walk marks the records in place.
bool PrepareTextureEntry(uint8_t* image, uint32_t size, uint32_t index, S_TEXTURE_ENTRY_DESC* desc,
                         uint32_t skip, uint8_t** headerCursor) {
  const uint8_t* entry = GetTextureEntry(image, size, index);
  const uint8_t* data = GetEntryData(image, size, index);
  if (entry == nullptr || data == nullptr || desc == nullptr) return false;
  const uint32_t words[2] = {LoadWord(entry), LoadWord(entry + 4)};
  // Entries with no more levels than the quality value stay whole: at quality 2, an entry of 2
  // levels ignores the skip.
  if (((words[0] >> 4) & 0xF) <= CurrentTextureQuality()) skip = 0;
  uint32_t skipped = words[0];
  skip = SkipTopLevels(&skipped, skip);
  desc->width = static_cast<uint16_t>(1u << ((skipped >> 16) & 0xF));
  desc->height = static_cast<uint16_t>(1u << ((skipped >> 20) & 0xF));
  desc->depth = static_cast<uint16_t>(1u << ((skipped >> 24) & 0xF));
  desc->formatCode = static_cast<uint8_t>(skipped >> 8);
  // The format code fills the low byte and the level count starts at bit 11, so code 6 with 3
  // levels gives 6150.
  desc->levelsAndFormat =
      static_cast<uint16_t>((skipped >> 8 & 0xFF) | ((skipped >> 4) & 0xF) << 11);
  desc->packedWord = skipped & 0x0FFF00FFu;
  // The original words are passed on because UploadTextureLevels applies the skip itself and needs
  // the full sizes to find the first kept level.
  if ((desc->flags & kTextureEntryNoUpload) == 0 && desc->texture != nullptr &&
      !UploadTextureLevels(words, data, static_cast<uint32_t>(image + size - data), desc->texture,
                           skip)) {
    return false;
  }
  if (headerCursor == nullptr) return true;
  const uint32_t headers = words[0] >> 28;
  uint8_t* cursor = *headerCursor;
  for (uint32_t h = 0; h < headers; ++h) {
    if (!Inside(image, size, cursor, 4)) return false;
    // Byte 2 counts the words after the first, so a value of 3 makes a 16-byte record. Byte 3 is
    // set to 1 on the last record and 0 on the others. The caller's cursor moves only when the
    // whole walk succeeds.
    const uint64_t next = 4 * uint64_t{cursor[2]} + 4;
    if (!Inside(image, size, cursor, next)) return false;
    cursor[3] = h + 1 == headers ? 1 : 0;
    cursor += next;
  }
  *headerCursor = cursor;
  return true;
}

bool LoadGt1gTextureImage(uint8_t* image, uint32_t size, uint32_t index, CDX9Texture* dest,
                          uint32_t skip) {
  if (dest == nullptr || dest->slot.texture == nullptr || dest->slot.Kind() != kTexKind2D) {
    return false;
  }
  S_TEXTURE_ENTRY_DESC desc;
  // The flag is tested before desc.texture, so this first call only fills the description and a
  // mismatch is found before any pixel changes.
  desc.flags = kTextureEntryNoUpload;
  if (!PrepareTextureEntry(image, size, index, &desc, skip, nullptr)) return false;
  // The sizes compared are those after skipping, so the destination must match the reduced
  // picture. The kind test above is what allows the cast to CTexture9 below.
  if ((desc.packedWord & 0xF) != kTexKind2D || desc.width != dest->slot.width ||
      desc.height != dest->slot.height || desc.formatCode != dest->slot.FormatCode()) {
    return false;
  }
  desc.flags = 0;
  desc.texture = static_cast<pf::gfx::CTexture9*>(dest->slot.texture);
  return PrepareTextureEntry(image, size, index, &desc, skip, nullptr);
}

void SetContainerSampler(S_DX9_GD_SAMPLER_DESC* desc, uint32_t word1, uint32_t levels,
                         const uint8_t* extension) {
  desc->address = static_cast<uint16_t>(word1 & 0xFF);  // U, V; W wraps
  // Three 4-bit fields of word1 are packed side by side: 1, 2 and 3 from bits 12, 16 and 20 give
  // 0x321. With a single level the third stays 0, giving 0x021.
  desc->filter = static_cast<uint16_t>(((word1 >> 12) & 0xF) | ((word1 >> 16) & 0xF) << 4 |
                                       (levels > 1 ? ((word1 >> 20) & 0xF) << 8 : 0));
  desc->anisotropy = static_cast<uint8_t>((word1 >> 24) & 0xF);
  // Without an extension these three fields keep their previous values. The first four extension
  // bytes are its size, hence the start at 4.
  if (extension != nullptr) {
    std::memcpy(&desc->lodBias, extension + 4, 4);
    desc->maxMipLevel = static_cast<int8_t>(extension[8] & 0xF);
    desc->srgbRead = extension[11];
  }
}

// The sampler is touched only after the load and the extension check succeed, so a failure leaves
// the old settings in place.
bool UploadContainerTexture(CDX9Texture* texture, uint8_t* container, uint32_t size, uint32_t n) {
  // An entry of no levels would copy nothing and still take the sampler:
  // the texture would pass for this picture while showing the last one.
  if (const uint8_t* first = GetTextureEntry(container, size, n);
      first == nullptr || gt1g::LoadChunkWords(first).Levels() == 0) {
    return false;
  }
  if (!LoadGt1gTextureImage(container, size, n, texture, 0)) return false;
  // The entry was checked whole by the load: its two words and, when the
  // entry announces one, an extension inside the image.
  const uint8_t* entry = GetTextureEntry(container, size, n);
  gt1g::Header header;
  if (entry == nullptr || !gt1g::ParseFixedHeader(container, size, &header)) return false;
  const gt1g::ChunkWords words = gt1g::LoadChunkWords(entry);
  const uint8_t* extension = nullptr;
  if (words.HasExtension(header)) {
    if (!Inside(container, size, entry + gt1g::kChunkWordBytes, gt1g::kExtensionBytes)) return false;
    extension = entry + gt1g::kChunkWordBytes;
  }
  S_DX9_GD_SAMPLER_DESC& sampler = texture->slot.sampler;
  // The level count is the texture's, not the entry's, since it decides whether the third filter
  // field applies.
  SetContainerSampler(&sampler, words.word1, texture->slot.LevelCount(), extension);
  sampler.droppedLevels = 0;
  return true;
}

}  // namespace hxgl
