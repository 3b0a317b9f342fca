// Textures, surfaces and texture contexts of hxgl::CDX9GraphicsDevice, and
// the reader of "GT1G" texture containers.
//
// Sections: textures and surfaces; texture contexts; the container header;
// loading (create, fill or both); render-target textures across resets.

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/files/input_stream.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/gt1g_layout.h"
#include "engine/gfx/texture_level_helpers.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

// Tags the blocks allocated directly here: textures, the context list nodes and the temporary
// offset table.
constexpr AllocTag kTextureTag = MakeAllocTag(ALLOC_KIND_GRAPHICS_RESOURCE);
// Largest block a container may ask for (slots and extra data).
constexpr uint64_t kMaxNodeBytes = 0x40000000u;

// Keeps an array placed behind a header on a 16-byte boundary inside a 16-aligned block: 40 bytes
// become 48, while 48 stay 48.
constexpr uint32_t RoundUp16(size_t bytes) { return static_cast<uint32_t>((bytes + 15) / 16 * 16); }

// A short read counts as a failure. Zero bytes succeed without touching the stream or the buffer,
// so the buffer may then be null.
bool ReadExact(IInputStream* stream, void* buffer, uint32_t bytes) {
  return bytes == 0 || stream->Read(buffer, 0, bytes) == bytes;
}

// Takes a 64-bit count but moves in steps of at most 0x40000000, so that each step fits a 32-bit
// argument: 0x90000000 bytes go as two full steps and one of 0x10000000. After a failure the
// stream stays wherever the short step left it.
bool SkipExact(IInputStream* stream, uint64_t bytes) {
  while (bytes > 0) {
    const auto step = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0x40000000u));
    if (stream->Skip(step) != step) return false;
    bytes -= step;
  }
  return true;
}

// Reads `rows` rows of `rowBytes` into a locked level: in one piece when
// the pitch is the row size, else row by row into successive pitches.
bool ReadRows(IInputStream* stream, uint8_t* bits, int32_t pitch, uint32_t rows,
              uint32_t rowBytes) {
  // A pitch smaller than a row would make successive rows overwrite each other, so it is refused
  // together with a null or negative one.
  if (bits == nullptr || pitch < 0 || static_cast<uint32_t>(pitch) < rowBytes) return false;
  if (static_cast<uint32_t>(pitch) == rowBytes) return ReadExact(stream, bits, rows * rowBytes);
  for (uint32_t r = 0; r < rows; ++r) {
    // Padding at the end of a row is not touched: with rows of 100 bytes and a pitch of 128, row 2
    // starts at bits + 256 and the last 28 bytes of each row keep what they held.
    if (!ReadExact(stream, bits + size_t{r} * static_cast<uint32_t>(pitch), rowBytes)) return false;
  }
  return true;
}

}  // namespace

// Adds no fields of its own, so ParseFixedHeader fills it as the plain gt1g::Header it derives
// from.
struct CDX9GraphicsDevice::ContainerHeader : gt1g::Header {};

// ------------------------------------------------- textures and surfaces ---

CDX9Texture* CDX9GraphicsDevice::CreateTexture(uint32_t width, uint32_t height,
                                              uint32_t formatCode, uint32_t /*extra*/) {
  if (d3dDevice_ == nullptr) return nullptr;
  // The block is taken before the Direct3D texture is made, so a failing hook leaves just this
  // memory to give back.
  void* block = allocator_->AllocAlignedZeroed(sizeof(CDX9Texture), 16, kTextureTag);
  if (block == nullptr) return nullptr;
  g::CTexture9* texture = nullptr;
  // The hook has to return 0 and also deliver a texture; either one missing counts as a failure.
  if (hooks_.texture(&texture, d3dDevice_, width, height, 1, formatCode, hooks_.user[3]) != 0 ||
      texture == nullptr) {
    allocator_->Free(block);
    return nullptr;
  }
  return new (block) CDX9Texture(allocator_, texture, width, height, 1, formatCode);
}

// Works like CreateTexture, but with a level count from the caller, which must lie in 1 to 15.
CDX9Texture* CDX9GraphicsDevice::CreateMipTexture(uint32_t width, uint32_t height,
                                                 uint32_t levels, uint32_t formatCode) {
  if (d3dDevice_ == nullptr || levels == 0 || levels > 15) return nullptr;
  void* block = allocator_->AllocAlignedZeroed(sizeof(CDX9Texture), 16, kTextureTag);
  if (block == nullptr) return nullptr;
  g::CTexture9* texture = nullptr;
  if (hooks_.texture(&texture, d3dDevice_, width, height, levels, formatCode, hooks_.user[3]) !=
          0 ||
      texture == nullptr) {
    allocator_->Free(block);
    return nullptr;
  }
  return new (block) CDX9Texture(allocator_, texture, width, height, levels, formatCode);
}

namespace {

// GetSurfaceLevel adds a reference to the surface it returns, and that reference passes to the
// caller. A failure gives null.
g::CSurface9* PlainLevel(g::CBaseTexture9* texture, uint32_t i) {
  g::CSurface9* s = nullptr;
  return pf::Succeeded(static_cast<g::CTexture9*>(texture)->GetSurfaceLevel(i, &s)) ? s : nullptr;
}

// Surface i of a cube: level i / 6, face i % 6.
g::CSurface9* CubeFace(g::CBaseTexture9* texture, uint32_t i) {
  // Surface 8, for example, is face 2 of level 1.
  g::CSurface9* s = nullptr;
  return pf::Succeeded(static_cast<g::CCubeTexture9*>(texture)->GetCubeMapSurface(
             i % g::kCubeFaceCount, i / g::kCubeFaceCount, &s))
             ? s
             : nullptr;
}

}  // namespace

// Common end of the two render-target creators. It takes over the reference to `d3d`, builds the
// texture and its surface objects in one block and puts the texture on `list`. `surfaces` is the
// number of levels for a plain texture and six times that for a cube; `surface` fetches number i
// of them.
CDX9Texture* CDX9GraphicsDevice::CreateTargetTexture(
    CDX9Texture** list, uint32_t width, uint32_t height, uint32_t levels, uint32_t surfaces,
    uint32_t formatCode, uint32_t multisampleCode, uint32_t srgb, g::CBaseTexture9* d3d,
    g::CSurface9* (*surface)(g::CBaseTexture9*, uint32_t)) {
  // The surface array starts right after the texture object, rounded up so that it keeps the
  // block's 16-byte alignment.
  const uint32_t head = RoundUp16(sizeof(CDX9Texture));
  void* block = allocator_->AllocAlignedZeroed(
      head + surfaces * static_cast<uint32_t>(sizeof(CDX9Surface)), 16, kTextureTag);
  if (block == nullptr) {
    // The caller has handed its reference over and does not release it, so it must be dropped here
    // on failure.
    d3d->Release();
    return nullptr;
  }
  auto* texture = new (block) CDX9Texture(allocator_, d3d, width, height, levels, formatCode);
  texture->inTargetList = 1;
  texture->multisampleCode = static_cast<uint8_t>(multisampleCode);
  if (srgb == 1) texture->slot.sampler.srgbRead = 1;
  texture->levelSurfaces = reinterpret_cast<CDX9Surface*>(static_cast<uint8_t*>(block) + head);
  texture->levelSurfaceCount = surfaces;
  for (uint32_t i = 0; i < surfaces; ++i) {
    g::CSurface9* level = surface(d3d, i);
    g::SurfaceDesc desc;
    // A surface that cannot be fetched or described still gets its object, with the size of an
    // empty description. The array thus has no gaps, and RebuildTargetTextures can walk it by
    // index.
    if (level == nullptr || pf::Failed(level->GetDesc(&desc))) desc = g::SurfaceDesc{};
    auto* s = new (&texture->levelSurfaces[i])
        CDX9Surface(allocator_, level, formatCode, multisampleCode, desc.width, desc.height,
                    srgb == 1);
    s->owned = 1;
  }
  // Linking waits until the surface array is complete. The new texture becomes the head of
  // whichever list the caller passed.
  EnterLockOrGlobal(lock_);
  texture->next = *list;
  *list = texture;
  LeaveLockOrGlobal(lock_);
  return texture;
}

CDX9Texture* CDX9GraphicsDevice::CreateSurfaceTexture(uint32_t width, uint32_t height,
                                                     uint32_t levels, uint32_t formatCode,
                                                     uint32_t multisampleCode, uint32_t srgb) {
  if (d3dDevice_ == nullptr || levels == 0 || levels > 15) return nullptr;
  g::CTexture9* d3d = nullptr;
  if (hooks_.renderTargetTexture(&d3d, d3dDevice_, width, height, levels, formatCode,
                                 multisampleCode, srgb, hooks_.user[6]) != 0 ||
      d3d == nullptr) {
    return nullptr;
  }
  // A plain texture has one surface per level, hence `levels` is passed twice.
  return CreateTargetTexture(&renderTargetTextures_, width, height, levels, levels, formatCode,
                             multisampleCode, srgb, d3d, &PlainLevel);
}

CDX9Texture* CDX9GraphicsDevice::CreateSurfaceCubeTexture(uint32_t edge, uint32_t levels,
                                                         uint32_t formatCode,
                                                         uint32_t multisampleCode, uint32_t srgb) {
  if (d3dDevice_ == nullptr || levels == 0 || levels > 15) return nullptr;
  g::CCubeTexture9* d3d = nullptr;
  if (hooks_.renderTargetCube(&d3d, d3dDevice_, edge, levels, formatCode, multisampleCode, srgb,
                              hooks_.user[8]) != 0 ||
      d3d == nullptr) {
    return nullptr;
  }
  // Each level has six faces, so 3 levels give 18 surfaces, in the order CubeFace numbers them.
  // The edge serves as both width and height.
  CDX9Texture* texture =
      CreateTargetTexture(&renderTargetCubes_, edge, edge, levels, levels * g::kCubeFaceCount,
                          formatCode, multisampleCode, srgb, d3d, &CubeFace);
  if (texture != nullptr) {
    // CreateTargetTexture knows nothing of cubes, so depth and kind are corrected here. The mask
    // clears bits 8 to 10, which hold the kind, and leaves the format code below and the level
    // count above as they are.
    texture->slot.depth = g::kCubeFaceCount;
    texture->slot.levelsAndKind =
        static_cast<uint16_t>((texture->slot.levelsAndKind & ~0x700u) | kTexKindCube << 8);
  }
  return texture;
}

CDX9Surface* CDX9GraphicsDevice::CreateDepthSurface(uint32_t width, uint32_t height,
                                                   uint32_t formatCode, uint32_t multisampleCode) {
  if (d3dDevice_ == nullptr) return nullptr;
  g::CSurface9* surface = nullptr;
  // A nonzero result ends the call before anything is wrapped.
  if (hooks_.surface(&surface, d3dDevice_, width, height, formatCode, multisampleCode, 0,
                     hooks_.user[2]) != 0) {
    return nullptr;
  }
  return WrapSurface(formatCode, multisampleCode, 0, surface, nullptr);
}

// ------------------------------------------------------ texture contexts ---

CDX9TexContext* CDX9GraphicsDevice::CreateTexContext(uint32_t slots, uint32_t textures,
                                                     uint32_t extra) {
  // Stays null when no textures are asked for. The context then has no list node, which the
  // loading and reloading code allows for.
  S_DX9_GD_TEX_CTX_LIST* node = nullptr;
  if (textures > 0) {
    const uint32_t head = RoundUp16(sizeof(S_DX9_GD_TEX_CTX_LIST));
    // One block holds the node, its slots and the extra data, in that order. The sum is formed in
    // 64 bits, so a large count cannot wrap past the limit check, and the later cast to 32 bits
    // loses nothing.
    const uint64_t bytes = uint64_t{head} + uint64_t{textures} * sizeof(S_DX9_GD_TEX_SLOT) + extra;
    if (bytes > kMaxNodeBytes) return nullptr;
    auto* block = static_cast<uint8_t*>(
        allocator_->AllocAlignedZeroed(static_cast<uint32_t>(bytes), 16, kTextureTag));
    if (block == nullptr) return nullptr;
    node = new (block) S_DX9_GD_TEX_CTX_LIST();
    node->allocator = allocator_;
    node->textureCount = textures;
    node->slots = reinterpret_cast<S_DX9_GD_TEX_SLOT*>(block + head);
    for (uint32_t i = 0; i < textures; ++i) new (&node->slots[i]) S_DX9_GD_TEX_SLOT();
    node->extra = block + head + size_t{textures} * sizeof(S_DX9_GD_TEX_SLOT);
    node->extraBytes = extra;
    // The count is set under the global resource lock and the list is changed under the device
    // lock. The two are taken one after the other, not nested.
    pf::os::CCriticalSection& global = GetGlobalResourceLock();
    global.Enter();
    node->InitCount();
    global.Leave();
    EnterLockOrGlobal(lock_);
    // The node goes to the front of a doubly linked list, so the former head must point back to
    // it.
    node->next = texContextList_;
    if (texContextList_ != nullptr) texContextList_->prev = node;
    texContextList_ = node;
    LeaveLockOrGlobal(lock_);
  }
  CDX9TexContext* context = CDX9TexContext::Create(allocator_, slots);
  if (context == nullptr) {
    // By now the node is counted and on the device's list, so it is given up through Release and
    // not by freeing its block.
    if (node != nullptr) node->Release();
    return nullptr;
  }
  context->SetListNode(node);
  context->ResolveEntries();
  return context;
}

// Drops one reference, and destroys the context if that was the last. Null is accepted.
void CDX9GraphicsDevice::DestroyTexContext(CDX9TexContext* context) {
  if (context == nullptr) return;
  EnterLockOrGlobal(lock_);
  // DropRef yields the count from before the drop, so 1 means that this caller held the last
  // reference. Destroy runs after the lock has been left.
  const int32_t had = context->DropRef();
  LeaveLockOrGlobal(lock_);
  if (had == 1) context->Destroy();
}

// ------------------------------------------------- the container header ---

bool CDX9GraphicsDevice::ReadContainerHeader(IInputStream* stream, ContainerHeader* header) {
  // The short header tells how long the fixed header is; the rest of a
  // long one follows before the whole is parsed once.
  uint8_t bytes[gt1g::kLongHeaderBytes] = {};
  if (stream == nullptr || !ReadExact(stream, bytes, gt1g::kShortHeaderBytes)) return false;
  const uint32_t fixed = gt1g::FixedHeaderBytes(bytes);
  // The rest is read right behind the short part, so that the parser sees one continuous header.
  if (fixed > gt1g::kShortHeaderBytes &&
      !ReadExact(stream, bytes + gt1g::kShortHeaderBytes, fixed - gt1g::kShortHeaderBytes)) {
    return false;
  }
  // The limit on `count` also keeps the table sizes computed from it, 4 bytes per texture, within
  // what a context can hold.
  if (!gt1g::ParseFixedHeader(bytes, fixed, header) || !gt1g::HeaderSizeUsable(*header) ||
      header->count > CDX9TexContext::kMaxSlots) {
    return false;
  }
  // Skips whatever the header has beyond its fixed part, which leaves the stream at the offset
  // table. The callers rely on that position.
  return SkipExact(stream, header->headerBytes - header->fixedBytes);
}

// Creates and fills in a single pass. The offset table, 4 bytes per texture, is skipped because
// reading every chunk to its end leads to the next one. `dropLevels` is the number of largest
// levels to leave out; on failure the half-loaded context is destroyed.
CDX9TexContext* CDX9GraphicsDevice::LoadTexContext(IInputStream* stream, uint32_t dropLevels) {
  ContainerHeader h;
  if (!ReadContainerHeader(stream, &h) || !SkipExact(stream, 4 * uint64_t{h.count})) return nullptr;
  CDX9TexContext* context = CreateTexContext(h.count, h.count, h.extraBytes);
  if (context == nullptr) return nullptr;
  if (!LoadTextures(stream, h, context->GetListNode(), kLoadBoth, dropLevels, nullptr)) {
    DestroyTexContext(context);
    return nullptr;
  }
  return context;
}

// Creates the textures without their texels or attribute records; ReloadTexContext can fill them
// later from a matching container. As the texels are not read here, the offsets are needed to get
// from one chunk to the next.
CDX9TexContext* CDX9GraphicsDevice::LoadTexContextHeaders(IInputStream* stream) {
  ContainerHeader h;
  if (!ReadContainerHeader(stream, &h)) return nullptr;
  CDX9TexContext* context = CreateTexContext(h.count, h.count, h.extraBytes);
  if (context == nullptr) return nullptr;
  // The offsets get a block of their own: the slots they would share a
  // block with are written while the offsets are still being read.
  uint32_t* offsets = nullptr;
  bool ok = true;
  if (h.count > 0) {
    offsets = static_cast<uint32_t*>(allocator_->Alloc(4 * h.count, kTextureTag));
    ok = offsets != nullptr && ReadExact(stream, offsets, 4 * h.count);
  }
  ok = ok && LoadTextures(stream, h, context->GetListNode(), kLoadCreate, 0, offsets);
  // Freed before the result is looked at, so success and failure share this one release.
  if (offsets != nullptr) allocator_->Free(offsets);
  if (!ok) {
    DestroyTexContext(context);
    return nullptr;
  }
  return context;
}

// Fills the existing textures again without creating new ones. On failure it gives up the caller's
// reference and returns null, so the caller must go on with the returned pointer and not with the
// one it passed in.
CDX9TexContext* CDX9GraphicsDevice::ReloadTexContext(IInputStream* stream,
                                                     CDX9TexContext* context) {
  if (context == nullptr) return nullptr;
  ContainerHeader h;
  S_DX9_GD_TEX_CTX_LIST* node = context->GetListNode();
  // A context without a node counts as having no textures and no extra data, so it accepts just a
  // container that is empty in the same way.
  const uint32_t textures = node != nullptr ? node->textureCount : 0;
  const uint32_t extra = node != nullptr ? node->extraBytes : 0;
  // The file must describe the textures the context holds.
  if (!ReadContainerHeader(stream, &h) || h.count != textures || h.extraBytes != extra ||
      !SkipExact(stream, 4 * uint64_t{h.count}) ||
      !LoadTextures(stream, h, node, kLoadFill, 0, nullptr)) {
    DestroyTexContext(context);
    return nullptr;
  }
  return context;
}

// Replaces texture `index` of the set by texture `source` of a container image in memory. The new
// texture is built completely in a local slot first, so a failure at any step leaves the set as it
// was.
bool CDX9GraphicsDevice::RecreateTextureInSet(CDX9TexContext* set, const void* data, uint32_t size,
                                              uint32_t index, uint32_t source, uint32_t dropLevels) {
  if (set == nullptr || data == nullptr) return false;
  S_DX9_GD_TEX_CTX_LIST* node = set->GetListNode();
  // The index is used both for the node's slots and for the set's own entries, so it must lie
  // inside both.
  if (node == nullptr || index >= node->textureCount || index >= set->GetSlotCount()) return false;
  // This must come before the walk below, which follows sizes found in the image without checking
  // them again.
  if (!MeasureTexContainer(data, size)) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  gt1g::Header h;
  if (!gt1g::ParseFixedHeader(bytes, size, &h) || source >= h.count) return false;
  // The chunks follow one another; the measuring pass has checked that
  // each lies inside the image.
  uint64_t at = uint64_t{h.headerBytes} + 4 * uint64_t{h.count} + h.extraBytes;
  gt1g::ChunkWords w;
  // The loop needs no end condition because `source` is below the count. For source 2 it passes
  // chunks 0 and 1 whole, then stops right behind the words of chunk 2.
  for (uint32_t i = 0;; ++i) {
    w = gt1g::LoadChunkWords(bytes + at);
    at += gt1g::kChunkWordBytes;
    if (i == source) break;
    if (w.HasExtension(h)) at += gt1g::kExtensionBytes;
    // Kinds above the volume kind have no level data after their words, so nothing is added for
    // them.
    if (w.Kind() <= kTexKindVolume) at += gt1g::LevelsBytes(w, w.Levels());
  }
  if (w.Kind() > kTexKindVolume) return false;
  const uint8_t* extension = nullptr;
  if (w.HasExtension(h)) {
    extension = bytes + at;
    at += gt1g::kExtensionBytes;
  }
  S_DX9_GD_TEX_SLOT fresh;
  if (!CreateContainerTexture(&fresh, w.word0, w.word1, extension, dropLevels)) return false;
  CByteArrayInputStream stream;
  // The stream starts at the chunk's first level, just behind the extension if there is one, as
  // FillContainerTexture expects.
  if (!stream.Open(bytes + at, static_cast<uint32_t>(size - at)) ||
      !FillContainerTexture(&stream, &fresh, w.word0)) {
    fresh.texture->Release();
    return false;
  }
  // The context's own slot takes the new texture; its attribute records
  // live in the node, not in the image, which the caller frees. The slot
  // and the set's entry change together under the device lock, which the
  // texture creations and the walks of the device's texture lists take,
  // so none of them sees half a slot. Draws do not take that lock (the
  // rebuilds run in the loader's job, while the scene thread waits for
  // it); the old texture is let go only after the swap, outside the lock,
  // and the Direct3D device keeps its own reference to a texture it has
  // bound.
  S_DX9_GD_TEX_SLOT& own = node->slots[index];
  fresh.attributes = own.attributes;
  EnterLockOrGlobal(lock_);
  g::CBaseTexture9* old = own.texture;
  own = fresh;
  set->SetSlot(index, &own);
  LeaveLockOrGlobal(lock_);
  if (old != nullptr) old->Release();
  return true;
}

// --------------------------------------------------------------- loading ---

bool CDX9GraphicsDevice::LoadTextures(IInputStream* stream, const ContainerHeader& h,
                                      S_DX9_GD_TEX_CTX_LIST* node, uint32_t mode,
                                      uint32_t dropLevels, const uint32_t* offsets) {
  // The stream must stand behind the offset table, and `node` must have a slot for each of the
  // `h.count` textures; it may be null when that count is 0. Without `offsets`, filling is what
  // moves the stream over a chunk's levels.
  const bool fill = (mode & kLoadFill) != 0;
  const bool create = (mode & kLoadCreate) != 0;
  if (fill && node != nullptr) {
    // The extra data holds the attribute records, which belong to filling. A pass that just
    // creates skips it and leaves the node's copy alone.
    if (!ReadExact(stream, node->extra, h.extraBytes)) return false;
  } else if (!SkipExact(stream, h.extraBytes)) {
    return false;
  }
  uint32_t attributeCursor = 0;
  for (uint32_t i = 0; i < h.count; ++i) {
    uint8_t words[gt1g::kChunkWordBytes];
    uint8_t extension[gt1g::kExtensionBytes] = {};
    if (!ReadExact(stream, words, sizeof words)) return false;
    const gt1g::ChunkWords w = gt1g::LoadChunkWords(words);
    const bool hasExtension = w.HasExtension(h);
    if (hasExtension && !ReadExact(stream, extension, sizeof extension)) return false;
    const uint32_t headerRead = gt1g::kChunkWordBytes + (hasExtension ? gt1g::kExtensionBytes : 0);
    // The last chunk has no following offset and nothing is read after it, so it needs no skip.
    if (offsets != nullptr && i + 1 < h.count) {
      // Decreasing offsets, or a chunk shorter than its own words, would
      // skip backwards.
      if (offsets[i + 1] < offsets[i] || offsets[i + 1] - offsets[i] < headerRead) return false;
      // With offsets 100 and 500 and 20 bytes already read from this chunk, 380 bytes are skipped.
      if (!SkipExact(stream, offsets[i + 1] - offsets[i] - headerRead)) return false;
    }
    S_DX9_GD_TEX_SLOT* slot = &node->slots[i];

    if (fill) {
      // The texture's attribute records follow those of the textures
      // before it; the last of them gets the last flag.
      const uint32_t records = w.AttributeCount();
      slot->attributes = records > 0 ? node->extra + attributeCursor : nullptr;
      for (uint32_t r = 0; r < records; ++r) {
        // A record is 4 bytes plus 4 for each unit counted in its byte 2: a count of 3 makes 16
        // bytes and moves the cursor from 0 to 16. The first check covers the 4 bytes that hold
        // the count, the second the whole record.
        if (uint64_t{attributeCursor} + 4 > node->extraBytes) return false;
        uint8_t* record = node->extra + attributeCursor;
        const uint64_t next = uint64_t{attributeCursor} + 4 + 4 * uint64_t{record[2]};
        if (next > node->extraBytes) return false;
        // Written for each record, so the flag does not depend on what the container had in that
        // byte.
        record[3] = r + 1 == records ? 1 : 0;
        attributeCursor = static_cast<uint32_t>(next);
      }
    }

    if (w.Kind() > kTexKindVolume) continue;  // neither created nor filled
    // Creation comes before filling, which takes the size, level count and dropped levels from the
    // slot set up here.
    if (create && !CreateContainerTexture(slot, w.word0, w.word1,
                                          hasExtension ? extension : nullptr, dropLevels)) {
      return false;
    }
    if (fill && !FillContainerTexture(stream, slot, w.word0)) return false;
  }
  return true;
}

// Sets up the slot and creates an empty texture for it from the two chunk words and the optional
// extension. A texture already in the slot is overwritten without being released, so the slot
// should not own one.
bool CDX9GraphicsDevice::CreateContainerTexture(S_DX9_GD_TEX_SLOT* slot, uint32_t word0,
                                                uint32_t word1, const uint8_t* extension,
                                                uint32_t dropLevels) {
  const gt1g::ChunkWords w{word0, word1};
  uint32_t levels = w.Levels();
  const uint32_t format = TexFormatToD3DFormat(w.FormatCode());
  if (levels == 0 || format == 0 || d3dDevice_ == nullptr) return false;
  uint32_t log2[3] = {w.Log2Width(), w.Log2Height(), w.Log2Depth()};
  uint32_t dropped = 0;
  // Each drop halves the sides, a side of 1 stays 1, and at least one level remains. A 256x64
  // texture with 9 levels and 2 drops goes from exponents 8 and 6 to 6 and 4, which gives 64x16
  // with 7 levels.
  while (dropped < dropLevels && levels > 1) {
    for (uint32_t& l : log2) l -= l > 0 ? 1 : 0;
    --levels;
    ++dropped;
  }

  // LoadTextures sets the attribute pointer before it calls this, so the pointer must outlive the
  // reset of the slot.
  const void* attributes = slot->attributes;
  *slot = S_DX9_GD_TEX_SLOT{};
  slot->attributes = attributes;
  SetContainerSampler(&slot->sampler, word1, levels, extension);
  // Recorded for FillContainerTexture, which has to pass over as many levels in the stream.
  slot->sampler.droppedLevels = static_cast<uint8_t>(dropped);
  const uint32_t kind = w.Kind();
  const uint32_t width = 1u << log2[0];
  // A cube takes its height from the width, and its depth counts the six faces. A plain texture
  // has depth 1.
  const uint32_t height = kind == kTexKindCube ? width : 1u << log2[1];
  const uint32_t depth = kind == kTexKindVolume ? 1u << log2[2] : kind == kTexKindCube ? 6 : 1;
  slot->width = static_cast<uint16_t>(width);
  slot->height = static_cast<uint16_t>(height);
  slot->depth = static_cast<uint16_t>(depth);
  // The format code takes the low 8 bits, the kind bits 8 to 10 and the level count the bits from
  // 11 up. Format 0x12, kind 1 and 5 levels give 0x2912.
  slot->levelsAndKind = static_cast<uint16_t>(w.FormatCode() | kind << 8 | levels << 11);

  // Direct3D 9Ex devices do not support the managed pool. Their textures go to the default pool
  // and are made dynamic, because filling locks them and a plain default-pool texture cannot be
  // locked.
  const uint32_t usage = exDevice_ ? g::kUsageDynamic : 0;
  const uint32_t pool = exDevice_ ? g::kPoolDefault : g::kPoolManaged;
  pf::HResult hr;
  if (kind == kTexKindCube) {
    g::CCubeTexture9* t = nullptr;
    hr = d3dDevice_->CreateCubeTexture(width, levels, usage, format, pool, &t);
    slot->texture = t;
  } else if (kind == kTexKindVolume) {
    g::CVolumeTexture9* t = nullptr;
    hr = d3dDevice_->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, &t);
    slot->texture = t;
  } else {
    g::CTexture9* t = nullptr;
    hr = d3dDevice_->CreateTexture(width, height, levels, usage, format, pool, &t);
    slot->texture = t;
  }
  // The slot's pointer and the return value must agree: a failed creation leaves null.
  if (pf::Failed(hr)) slot->texture = nullptr;
  return slot->texture != nullptr;
}

// Reads the levels of one chunk into the slot's texture. The stream must stand behind the chunk's
// words and extension; on success it ends behind the last level read.
bool CDX9GraphicsDevice::FillContainerTexture(IInputStream* stream, S_DX9_GD_TEX_SLOT* slot,
                                              uint32_t word0) {
  // The second word is left 0 because the kind, format and sizes checked here come from the first.
  const gt1g::ChunkWords w{word0, 0};
  const uint32_t dropped = slot->sampler.droppedLevels;
  const uint32_t levels = slot->LevelCount();
  const uint32_t kind = w.Kind();
  // The file must describe the texture in the slot (a reload may bring
  // another file): same kind and format, and level sizes that fit.
  if (slot->texture == nullptr || kind != slot->Kind() || w.FormatCode() != slot->FormatCode() ||
      dropped + levels > w.Levels() || gt1g::LevelSide(w.Log2Width(), dropped) != slot->width ||
      (kind != kTexKindCube && gt1g::LevelSide(w.Log2Height(), dropped) != slot->height) ||
      (kind == kTexKindVolume && gt1g::LevelSide(w.Log2Depth(), dropped) != slot->depth)) {
    return false;
  }
  // The largest levels come first in the stream, so the dropped ones are passed over before
  // reading starts.
  if (!SkipExact(stream, gt1g::LevelsBytes(w, dropped))) return false;

  for (uint32_t j = 0; j < levels; ++j) {
    // `j` counts levels of the texture, `level` those of the container: with 2 dropped, texture
    // level 0 gets container level 2.
    const uint32_t level = dropped + j;
    if (kind == kTexKindVolume) {
      auto* t = static_cast<g::CVolumeTexture9*>(slot->texture);
      const uint32_t depth = gt1g::LevelSide(w.Log2Depth(), level);
      const auto bytes = static_cast<uint32_t>(gt1g::LevelBytes(w, level));
      uint32_t rows = 0;
      uint32_t rowBytes = 0;
      // One byte per texel (a quarter for block-compressed formats), slice
      // by slice and row by row.
      const uint32_t sliceBytes = bytes / depth;
      const uint32_t height = gt1g::LevelSide(w.Log2Height(), level);
      // Compressed rows are rows of blocks 4 texels high, with at least one for small levels. A
      // level of 1024 bytes with depth 4 and height 16 has slices of 256 bytes: 16 rows of 16
      // bytes, or 4 rows of 64 when compressed.
      rows = IsBlockCompressedTexFormat(w.FormatCode()) ? std::max(1u, height / 4) : height;
      rowBytes = sliceBytes / rows;
      g::LockedBox box;
      if (pf::Failed(t->LockBox(j, &box, nullptr, 0))) return false;
      bool ok = true;
      for (uint32_t s = 0; ok && s < depth; ++s) {
        ok = ReadRows(stream, static_cast<uint8_t*>(box.bits) + size_t{s} * static_cast<uint32_t>(box.slicePitch),
                      box.rowPitch, rows, rowBytes);
      }
      // Unlocked before the result is tested, so a failed read does not leave the level locked.
      t->UnlockBox(j);
      // The divisions above round down. The bytes they leave over are skipped so that the stream
      // reaches the next level: 30 bytes in 4 slices of one row read 4 times 7 and skip 2.
      if (!ok || !SkipExact(stream, bytes - rows * rowBytes * depth)) return false;
      continue;
    }
    uint32_t rows = 0;
    uint32_t rowBytes = 0;
    gt1g::LevelRows(w, level, &rows, &rowBytes);
    const uint32_t faces = kind == kTexKindCube ? 6 : 1;
    // All six faces of a level come before the next level, so the face loop is the inner one.
    for (uint32_t face = 0; face < faces; ++face) {
      g::LockedRect locked;
      bool ok;
      if (kind == kTexKindCube) {
        auto* t = static_cast<g::CCubeTexture9*>(slot->texture);
        if (pf::Failed(t->LockRect(face, j, &locked, nullptr, 0))) return false;
        ok = ReadRows(stream, static_cast<uint8_t*>(locked.bits), locked.pitch, rows, rowBytes);
        t->UnlockRect(face, j);
      } else {
        auto* t = static_cast<g::CTexture9*>(slot->texture);
        if (pf::Failed(t->LockRect(j, &locked, nullptr, 0))) return false;
        ok = ReadRows(stream, static_cast<uint8_t*>(locked.bits), locked.pitch, rows, rowBytes);
        t->UnlockRect(j);
      }
      if (!ok) return false;
    }
  }
  return true;
}

// ---------------------------------------- render-target textures, resets ---

void CDX9GraphicsDevice::ReleaseTargetTextures() {
  // Direct3D 9 refuses a reset while default-pool resources are alive. The texture objects stay on
  // their lists with size, format and level count, from which RebuildTargetTextures makes new
  // ones.
  for (CDX9Texture* list : {renderTargetTextures_, renderTargetCubes_}) {
    for (CDX9Texture* t = list; t != nullptr; t = t->next) t->ReleaseD3DObjects();
  }
}

// Gives the listed objects new Direct3D textures, so pointers to the objects stay valid across a
// reset. ReleaseTargetTextures must have run before, since the old pointers are overwritten and
// not released. The result is true even if some textures could not be rebuilt.
bool CDX9GraphicsDevice::RebuildTargetTextures(bool throughHooks) {
  for (CDX9Texture* t = renderTargetTextures_; t != nullptr; t = t->next) {
    const uint32_t format = t->slot.FormatCode();
    const uint32_t levels = t->levelSurfaceCount;
    g::CTexture9* d3d = nullptr;
    // The direct path uses just size, levels and format, and picks depth-stencil or render-target
    // usage by format. Multisample and sRGB settings go to the hook alone.
    const pf::HResult hr =
        throughHooks
            ? hooks_.renderTargetTexture(&d3d, d3dDevice_, t->slot.width, t->slot.height, levels,
                                         format, t->multisampleCode, t->slot.sampler.srgbRead,
                                         hooks_.user[6])
            : d3dDevice_->CreateTexture(t->slot.width, t->slot.height, levels,
                                        IsDepthTexFormat(format) ? g::kUsageDepthStencil
                                                                 : g::kUsageRenderTarget,
                                        TexFormatToD3DFormat(format), g::kPoolDefault, &d3d);
    // A texture that cannot be rebuilt lives on empty.
    if (pf::Failed(hr) || d3d == nullptr) continue;
    t->slot.texture = d3d;
    // The surface objects are kept as well and just receive the new Direct3D surfaces.
    for (uint32_t i = 0; i < levels; ++i) t->levelSurfaces[i].d3d = PlainLevel(d3d, i);
  }
  for (CDX9Texture* t = renderTargetCubes_; t != nullptr; t = t->next) {
    const uint32_t format = t->slot.FormatCode();
    // The surface count of a cube is six times its level count, so the levels come from the slot
    // here.
    const uint32_t levels = t->slot.LevelCount();
    g::CCubeTexture9* d3d = nullptr;
    const pf::HResult hr =
        throughHooks
            ? hooks_.renderTargetCube(&d3d, d3dDevice_, t->slot.width, levels, format,
                                      t->multisampleCode, t->slot.sampler.srgbRead, hooks_.user[8])
            : d3dDevice_->CreateCubeTexture(t->slot.width, levels,
                                            IsDepthTexFormat(format) ? g::kUsageDepthStencil
                                                                     : g::kUsageRenderTarget,
                                            TexFormatToD3DFormat(format), g::kPoolDefault, &d3d);
    if (pf::Failed(hr) || d3d == nullptr) continue;
    t->slot.texture = d3d;
    for (uint32_t i = 0; i < t->levelSurfaceCount; ++i) t->levelSurfaces[i].d3d = CubeFace(d3d, i);
  }
  return true;
}

}  // namespace hxgl
