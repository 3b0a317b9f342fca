#pragma once
// The edit picture system's texture loads: pictures, masks, designs and
// flag bases are "GT1G" containers, either sub-files of the picture
// containers (archive files 66 to 69) or single archive files. Each load
// reads the container into a buffer, copies its first texture into an
// existing texture of the picture system (dropping the top mip levels the
// "Texture" quality setting drops) and frees the buffer again. They run on
// the background reader.

#include <cstdint>

class LinkDataContainer;

namespace hxgl {
class CDX9Texture;
class IMemoryAllocator;
}  // namespace hxgl

// For i = 0 .. n - 1 while first + i is below the container's count: reads
// sub-file first + i into a buffer of `pool` (game work tag) and copies its
// first texture into textures[i]. A sub-file that cannot be had (no size,
// no room in the pool, a failed read) stops the loads. Returns how many
// textures took their sub-file's texture; a texture whose size or format
// the sub-file does not match is left as it was and not counted.
uint32_t LoadContainerTextures(LinkDataContainer* container, hxgl::CDX9Texture* const* textures,
                               uint32_t n, uint32_t first, hxgl::IMemoryAllocator* pool);
// Archive file `fileId` as a container of at least three sub-files: its
// count and offset table into a program-heap buffer, sub-files 0 .. 2 into
// the row's three textures as above, the table freed again. Returns how
// many textures were filled.
uint32_t LoadPictureTriple(int32_t fileId, hxgl::CDX9Texture* const row[3],
                           hxgl::IMemoryAllocator* pool);
// Archive file `fileId` whole into a program-heap buffer, its first
// texture into `picture`. False when the file cannot be read or does not
// fit the texture.
bool LoadPictureFile(int32_t fileId, hxgl::CDX9Texture* picture);
