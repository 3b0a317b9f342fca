/*
 * Keeps texture resources in two sorts of slot: plain ones, which own a context read from the
 * file, and groups of variant slots, whose contexts are made once at set-up and refilled by later
 * loads. Set-up carves slots, read sets and object pointers from one heap block, and a reset takes
 * them down. CreateResource finds a slot, loads the container into it and returns it as the
 * entry's data; ReleaseCreated gets that slot back and empties it. A null resource marks a slot as
 * free. A variant above 0 loads only after its base entry was created.
 */
#include "game/actor/resource/act_texture_rsc_mgr.h"

#include <new>

#include "engine/core/engine_core_services.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/gt1g_layout.h"
#include "engine/gfx/texture_level_helpers.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_graphics_lock.h"
#include "game/actor/resource/act_rsc_create_kinds.h"
#include "pf/gfx.h"

// Sections: helpers, set-up and reset, create and release, loading.

namespace {

constexpr uint32_t kPtr = static_cast<uint32_t>(sizeof(void*));
constexpr uint32_t kBaseWorkBytes = 128;

// The layouts read only the reduced-scene flag.
uint32_t ActorModeFlags() { return TestActorFlags(kActorModeEditGallery) ? kActorModeEditGallery : 0; }

// Read afresh on each call, so a changed setting affects later loads but not textures already
// made.
int32_t TextureSetting() {
  const TextureSettingReader reader = GetEngineCoreServices().textureSetting;
  return reader != nullptr ? reader() : kTextureSettingDefault;
}

// A true result is what allows the key's variant to be used as an index into a group's slots.
bool ValidTextureKey(const ActRscReadKey* key, uint32_t variants) {
  return key != nullptr && key->baseId >= 0 && key->baseId <= kActTextureRscLastId && key->variant >= 0 &&
         static_cast<uint32_t>(key->variant) < variants;
}

void EmptyObject(hxgl::S_DX9_GD_TEX_SLOT* object) {
  *object = hxgl::S_DX9_GD_TEX_SLOT{};
  // Has to follow the clear, which would wipe it; a cleared field alone holds 0, not the code for
  // no format.
  object->levelsAndKind = static_cast<uint16_t>(kTexFormatNone);
}

// One texture of a measured "GT1G" image: its two words and its level data.
struct Gt1gTextureView {
  hxgl::gt1g::ChunkWords words;
  // Points into the caller's file bytes, so a view must not outlive them.
  const uint8_t* levels = nullptr;
  // Counts up to the end of the image, not the end of this texture's levels, so it is an upper
  // bound for reading.
  uint32_t levelBytes = 0;
};

// The texture count of an image the engine would accept whole; 0 for any
// other.
uint32_t Gt1gTextureCount(const void* data, uint32_t size) {
  hxgl::gt1g::Header header;
  if (data == nullptr || !hxgl::MeasureTexContainer(data, size)) return 0;
  if (!hxgl::gt1g::ParseFixedHeader(static_cast<const uint8_t*>(data), size, &header)) return 0;
  return header.count;
}

bool FindGt1gTexture(const void* data, uint32_t size, uint32_t index, Gt1gTextureView* out) {
  const auto* image = static_cast<const uint8_t*>(data);
  hxgl::gt1g::Header header;
  // The count is 0 for null data and for images that fail to measure, so those are turned away
  // here for any index.
  if (index >= Gt1gTextureCount(data, size)) return false;
  if (!hxgl::gt1g::ParseFixedHeader(image, size, &header)) return false;
  // The table of 4-byte offsets starts right after the header, and the offsets count from that
  // same point: index 3 is read at headerBytes + 12. The sums are 64-bit so that a huge offset
  // cannot wrap around and pass the size checks.
  const uint64_t entry = uint64_t{header.headerBytes} + 4u * uint64_t{index};
  if (entry + 4 > size) return false;
  const uint64_t chunk = uint64_t{header.headerBytes} + hxgl::gt1g::LoadWord(image + entry);
  if (chunk + hxgl::gt1g::kChunkWordBytes > size) return false;
  out->words = hxgl::gt1g::LoadChunkWords(image + chunk);
  uint64_t levels = chunk + hxgl::gt1g::kChunkWordBytes;
  // An extension sits between the texture's words and its levels; without this step its bytes
  // would be taken for pixels.
  if (out->words.HasExtension(header)) levels += hxgl::gt1g::kExtensionBytes;
  if (levels > size) return false;
  out->levels = image + levels;
  out->levelBytes = static_cast<uint32_t>(size - levels);
  return true;
}

// Creates a managed texture and remembers it in the read set.
pf::gfx::CTexture9* CreateManagedTexture(CActTextureRscReadSet* set, uint32_t width, uint32_t height,
                                         uint32_t levels, uint32_t format) {
  if (width == 0 || height == 0 || levels == 0 || format >= kTexFormatNone) return nullptr;
  // Tested before the device is asked, because a texture that finds no place in the list would not
  // be released by the unload.
  if (set->createdCount >= kTextureReadSetTextures) return nullptr;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || device->GetD3DDevice() == nullptr) return nullptr;
  pf::gfx::CTexture9* texture = nullptr;
  pf::HResult hr;
  {
    ActGraphicsLockScope lock(device);
    hr = device->GetD3DDevice()->CreateTexture(width, height, levels, 0, hxgl::TexFormatToD3DFormat(format),
                                               pf::gfx::kPoolManaged, &texture);
  }
  if (hr != pf::S_OK || texture == nullptr) return nullptr;
  // The read set owns the texture from here on and UnloadTexSet releases it; callers only borrow
  // the returned pointer.
  set->created[set->createdCount++] = texture;
  return texture;
}

}  // namespace

// Gives a context back through the device while there is one. Without a device the reference is
// dropped directly, and the context is destroyed when DropRef returns 1. The caller must forget
// its pointer afterwards.
void DropTexContext(hxgl::CDX9TexContext* context) {
  if (context == nullptr) return;
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) {
    device->DestroyTexContext(context);
  } else if (context->DropRef() == 1) {
    context->Destroy();
  }
}

// -------------------------------------------------------- set-up and reset

uint32_t CActTextureRscMgrBase::GetVariantLayout(TextureDescriptor* descriptors, uint32_t* count,
                                                 int32_t variant) const {
  // The leading colons are needed: the bare name would find this method, whose parameters do not
  // fit the call.
  return ::GetVariantLayout(kind_, ActorModeFlags(), variantCount, variant, TextureSetting(), descriptors, count);
}

// Makes the context of one variant slot and fills the part of the group's object array that begins
// at objects. The count is returned even when no context could be made, so the caller can still
// step to the next part; the failure shows as a null set->context.
uint32_t PrepareVariantTexSet(int32_t variant, CActTextureRscMgrBase* m, ActTextureRscSlot* slot,
                              hxgl::S_DX9_GD_TEX_SLOT** objects) {
  uint32_t n = m->GetVariantLayout(nullptr, nullptr, variant);
  // Slot 0 is loaded with either the base layout or variant 0's, depending on the key, so it gets
  // the larger of the two counts.
  if (variant <= 0) {
    const uint32_t base = m->GetVariantLayout(nullptr, nullptr, -1);
    const uint32_t first = m->GetVariantLayout(nullptr, nullptr, 0);
    n = base > first ? base : first;
  }
  CActTextureRscReadSet* set = slot->readSet;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || n == 0) return n;
  {
    // The context's node holds the N texture objects; the context's slots
    // are aimed at them.
    ActGraphicsLockScope lock(device);
    set->context = device->CreateTexContext(n, n, 0);
  }
  if (set->context == nullptr) return n;
  set->objects = objects;
  set->workBytes = m->workBytes;
  set->textureCount = n;
  // The object pointers are kept outside the context too, so that UnloadTexSet can aim the
  // context's slots back at them.
  for (uint32_t i = 0; i < n; ++i) {
    objects[i] = set->context->GetSlot(i);
    if (objects[i] != nullptr) EmptyObject(objects[i]);
  }
  return n;
}

namespace {

// The N of every variant of a group, and the descriptor total.
uint32_t GroupObjectCount(const CActTextureRscMgrBase* m, uint32_t variants, uint32_t* descriptors) {
  // Has to count as PrepareVariantTexSet does, with the larger of base and variant 0 for the first
  // slot, or the object array would not match its parts. A Vorda group of four variants gives 6 +
  // 12 + 6 + 7 = 31 objects and 6 + 11 + 6 + 7 = 30 descriptors.
  uint32_t kBase = 0;
  uint32_t kFirst = 0;
  TextureDescriptor scratch[kTextureLayoutPlaces];
  const uint32_t nBase = m->GetVariantLayout(scratch, &kBase, -1);
  const uint32_t nFirst = m->GetVariantLayout(scratch, &kFirst, 0);
  uint32_t n = nBase > nFirst ? nBase : nFirst;
  uint32_t k = kBase > kFirst ? kBase : kFirst;
  for (uint32_t v = 1; v < variants; ++v) {
    uint32_t kv = 0;
    n += m->GetVariantLayout(scratch, &kv, static_cast<int32_t>(v));
    k += kv;
  }
  *descriptors = k;
  return n;
}

}  // namespace

bool SetupTextureRscMgr(CActTextureRscMgrBase* m, uint32_t plain, uint32_t groups, uint32_t variants) {
  // Comes first because the reset walks the old groups by the old variantCount, which is
  // overwritten below.
  ResetTextureRscMgr(m);
  if (plain + groups == 0) return true;
  if (variants == 0) variants = 1;
  InitRscEntryList(m, variants * (plain + groups));
  // Must be set before GroupObjectCount runs, as the layouts answer differently for a manager with
  // a single variant.
  m->variantCount = variants;
  uint32_t objectsPerGroup = 0;
  if (groups > 0) objectsPerGroup = GroupObjectCount(m, variants, &m->descriptorTotal);
  m->workBytes = m->GetExtraWorkBytes() + kBaseWorkBytes;

  // The first pass adds up what the second pass carves, each piece rounded up to 16 bytes: three
  // 8-byte pointers count as 32. A carve that is added or resized below needs the same change
  // here, or the block no longer fits its contents.
  uint64_t bytes = 0;
  auto piece = [&bytes](uint64_t n) { bytes += (n + 15u) & ~uint64_t{15}; };
  if (groups > 0) {
    piece(uint64_t{groups} * kPtr);
    piece(uint64_t{groups} * kPtr);
    for (uint32_t g = 0; g < groups; ++g) {
      piece(uint64_t{variants} * kPtr);
      piece(uint64_t{variants} * kPtr);
      piece(uint64_t{2} * m->descriptorTotal * sizeof(uint32_t));
      piece(uint64_t{objectsPerGroup} * kPtr);
      for (uint32_t j = 0; j < variants; ++j) {
        piece(sizeof(CActTextureRscReadSet));
        piece(sizeof(ActTextureRscSlot));
      }
    }
  }
  piece(uint64_t{plain} * kPtr);
  for (uint32_t p = 0; p < plain; ++p) piece(sizeof(ActTextureRscSlot));
  // The 64-bit total is tested before it is cut to 32 bits. On this return and the next, the group
  // and plain counts are still 0 from the reset, so a later reset finds no slots to walk.
  if (bytes > 0xFFFFFFF0u) return false;
  m->block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(bytes), 16));
  if (m->block == nullptr) return false;
  CarveCursor cursor{m->block, 0, static_cast<uint32_t>(bytes)};
  bool made = true;
  if (groups > 0) {
    m->groupReadSets = static_cast<CActTextureRscReadSet***>(CarveAligned(&cursor, groups * kPtr));
    m->groupSlots = static_cast<ActTextureRscSlot***>(CarveAligned(&cursor, groups * kPtr));
    m->groupCount = groups;
    for (uint32_t g = 0; g < groups; ++g) {
      m->groupReadSets[g] = static_cast<CActTextureRscReadSet**>(CarveAligned(&cursor, variants * kPtr));
      m->groupSlots[g] = static_cast<ActTextureRscSlot**>(CarveAligned(&cursor, variants * kPtr));
      // The pixel loader's per-texture words: kept for the layout, the
      // engine's level upload needs none.
      CarveAligned(&cursor, 2 * m->descriptorTotal * static_cast<uint32_t>(sizeof(uint32_t)));
      auto** objects = static_cast<hxgl::S_DX9_GD_TEX_SLOT**>(CarveAligned(&cursor, objectsPerGroup * kPtr));
      for (uint32_t j = 0; j < variants; ++j) {
        // The set and the slot live inside the block and are not deleted singly.
        // DestroyVariantTexSet drops what they hold, and their memory goes with the block.
        auto* set = new (CarveAligned(&cursor, sizeof(CActTextureRscReadSet))) CActTextureRscReadSet();
        auto* slot = new (CarveAligned(&cursor, sizeof(ActTextureRscSlot))) ActTextureRscSlot();
        slot->readSet = set;
        m->groupReadSets[g][j] = set;
        m->groupSlots[g][j] = slot;
        const uint32_t n = PrepareVariantTexSet(static_cast<int32_t>(j), m, slot, objects);
        // A variant with no objects needs no context. After a failed context the building goes on,
        // so that a reset meets complete arrays; CreateResource refuses the slot that has none.
        made = made && (n == 0 || set->context != nullptr);
        // The next variant's part starts where this one ends; the steps add up to objectsPerGroup.
        objects += n;
      }
    }
  }
  m->plainCount = plain;
  m->plainSlots = static_cast<ActTextureRscSlot**>(CarveAligned(&cursor, plain * kPtr));
  for (uint32_t p = 0; p < plain; ++p) {
    m->plainSlots[p] = new (CarveAligned(&cursor, sizeof(ActTextureRscSlot))) ActTextureRscSlot();
  }
  return made;
}

namespace {

// Puts the kept objects back into the context, empty, and releases every
// texture the load made. With `wholeContext` every object of the context
// counts (a Human set's count is the last file's).
void UnloadTexSet(ActTextureRscSlot* slot, bool wholeContext) {
  CActTextureRscReadSet* set = slot->readSet;
  if (set == nullptr) return;
  if (set->context != nullptr) {
    // The count of the last file may be lower than the number of slots, which would leave some
    // untouched, or higher, which would run past this set's objects.
    if (wholeContext) set->textureCount = set->context->GetSlotCount();
    for (uint32_t i = 0; i < set->textureCount && set->objects != nullptr; ++i) {
      // Objects are emptied before the textures are released below, so none of them is left
      // pointing at a released texture.
      set->context->SetSlot(i, set->objects[i]);
      if (set->objects[i] != nullptr) EmptyObject(set->objects[i]);
    }
  }
  // This list also covers textures that never reached an object, such as those whose upload
  // failed.
  for (uint32_t i = 0; i < set->createdCount; ++i) {
    set->created[i]->Release();
    set->created[i] = nullptr;
  }
  set->createdCount = 0;
  // Makes the slot free for the next load. The context stays in the read set, so that load does
  // not have to create one.
  slot->resource = nullptr;
  slot->slotKind = ActTextureRscSlot::kFree;
}

}  // namespace

// Final teardown of a variant slot. The unload has to come before the context is dropped because
// it writes to the context's slots and objects. Clearing readSet makes a second call return at
// once.
void DestroyVariantTexSet(ActTextureRscSlot* slot) {
  CActTextureRscReadSet* set = slot->readSet;
  if (set == nullptr) return;
  UnloadTexSet(slot, true);
  DropTexContext(set->context);
  *set = CActTextureRscReadSet();
  slot->resource = nullptr;
  slot->readSet = nullptr;
  slot->slotKind = ActTextureRscSlot::kFree;
}

void ResetTextureRscMgr(CActTextureRscMgrBase* m) {
  // Entries go first: the data of a created entry is a slot inside the block, so it must be
  // released while the block and the contexts still exist.
  ReleaseAllRscEntries(m);
  for (uint32_t g = 0; g < m->groupCount; ++g) {
    for (uint32_t j = 0; j < m->variantCount; ++j) DestroyVariantTexSet(m->groupSlots[g][j]);
  }
  // The loop above reads slots and read sets that lie in this block, so it can be freed only now.
  GetProgramHeap().heap.Free(m->block);
  FreeRscEntryList(m);
  m->block = nullptr;
  m->groupSlots = nullptr;
  m->groupReadSets = nullptr;
  m->plainSlots = nullptr;
  m->groupCount = 0;
  m->plainCount = 0;
  m->workBytes = 0;
  m->descriptorTotal = 0;
  m->variantCount = 1;
}

// A virtual call made during this reset reaches this class's own version, since the derived part
// is already destroyed.
CActTextureRscMgrBase::~CActTextureRscMgrBase() { ResetTextureRscMgr(this); }

// ------------------------------------------------------- create and release

bool CActTextureRscMgrBase::GetCreateKind(int32_t id) { return IsVariantTextureRscId(id); }

uint32_t CActTextureRscMgrBase::CountFreeGroups() const {
  uint32_t free = 0;
  for (uint32_t g = 0; g < groupCount; ++g) {
    // Slot 0 alone decides, as it does when CreateResource looks for a group. A group whose base
    // is gone counts as free even if one of its variants is still loaded.
    if (groupSlots[g][0]->resource == nullptr) ++free;
  }
  return free;
}

hxgl::CDX9TexContext* CActTextureRscMgrBase::FindTexContext(int32_t id, int32_t ownerId) const {
  const ActRscEntry* entry = FindRscEntryByKeyB(this, id, ownerId);
  // The entry's data is known to be a slot only once it is created, so the cast must wait for this
  // test. The returned context still belongs to the slot.
  if (entry == nullptr || (entry->state & kRscEntryCreated) == 0) return nullptr;
  return static_cast<const ActTextureRscSlot*>(entry->data)->resource;
}

void* CActTextureRscMgrBase::CreateResource(void* data, uint32_t size, int32_t, int32_t createKind,
                                            const ActRscReadKey* readKey) {
  ActTextureRscSlot* slot = nullptr;
  if (createKind == 1) {
    const bool keyed = ValidTextureKey(readKey, variantCount);
    // A missing or invalid key falls back to slot 0. A nonzero variant therefore implies a valid
    // key, and the branch for it reads readKey without a null test.
    const int32_t variant = keyed ? readKey->variant : 0;
    if (variant == 0) {
      for (uint32_t g = 0; g < groupCount && slot == nullptr; ++g) {
        if (groupSlots[g][0]->resource == nullptr) slot = groupSlots[g][0];
      }
    } else {
      // A variant has to join the group that holds its base. With the base in groupSlots[2][0],
      // variant 3 goes to groupSlots[2][3]. If the base entry is absent or not yet created, no
      // slot is found and the call returns null.
      const ActRscEntry* base = FindRscEntryByKeyB(this, readKey->baseId, readKey->ownerId);
      for (uint32_t g = 0; g < groupCount && base != nullptr && slot == nullptr; ++g) {
        if ((base->state & kRscEntryCreated) != 0 && groupSlots[g][0] == base->data) slot = groupSlots[g][variant];
      }
      // A variant left by an earlier base of this group waits for its slot.
      if (slot != nullptr && slot->resource != nullptr) return nullptr;
    }
    if (slot == nullptr || slot->readSet == nullptr || slot->readSet->context == nullptr) return nullptr;
    // A damaged container waits with its bytes instead of loading part.
    if (!hxgl::MeasureTexContainer(data, size)) return nullptr;
    // The layout is the key's variant even where the key picks no slot: a
    // single-variant manager loads any variant's set into its one slot, and
    // an entry without a variant loads the base layout.
    LoadVariantTextures(slot, data, size, readKey != nullptr ? readKey->variant : -1);
  } else {
    for (uint32_t p = 0; p < plainCount && slot == nullptr; ++p) {
      if (plainSlots[p]->resource == nullptr) slot = plainSlots[p];
    }
    if (slot == nullptr) return nullptr;
    // The context is read at the player's texture quality and filter
    // settings. No context: the entry waits rather than holding a slot that
    // reads as free.
    slot->resource = GetActorServices().createFilteredTexContext(data, size);
    if (slot->resource == nullptr) return nullptr;
  }
  // Set only once the load is done. ReleaseCreated goes by this kind to tell a context it must
  // drop from one that stays for reuse.
  slot->slotKind = createKind == 1 ? ActTextureRscSlot::kVariant : ActTextureRscSlot::kPlain;
  OnResourceCreated(data);
  return slot;
}

void CActTextureRscMgrBase::ReleaseCreated(void* data, int32_t, int32_t) {
  auto* slot = static_cast<ActTextureRscSlot*>(data);
  if (slot == nullptr) return;
  if (slot->slotKind == ActTextureRscSlot::kPlain) {
    DropTexContext(slot->resource);
    *slot = ActTextureRscSlot();
  } else if (slot->slotKind == ActTextureRscSlot::kVariant) {
    UnloadVariantTextures(slot);
  }
}

// ----------------------------------------------------------------- loading

pf::gfx::CTexture9* CreateReducedTexture(void* data, uint32_t size, CActTextureRscReadSet* readSet, uint32_t index) {
  Gt1gTextureView view;
  if (!FindGt1gTexture(data, size, index, &view)) return nullptr;
  // The word packs levels in bits 4 to 7, format in bits 8 to 15 and the base-2 logarithms of
  // width and height in bits 16 to 19 and 20 to 23. For example, 0x009A06A0 is 1024 by 512, format
  // 6, with 10 levels; at setting 1 it is created as 512 by 256 with 9.
  const uint32_t word = view.words.word0;
  uint32_t width = 1u << ((word >> 16) & 0xF);
  uint32_t height = 1u << ((word >> 20) & 0xF);
  uint32_t levels = (word >> 4) & 0xF;
  ReduceTextureSize(TextureReductionOfSetting(TextureSetting()), &width, &height, &levels);
  return CreateManagedTexture(readSet, width, height, levels, (word >> 8) & 0xFF);
}

namespace {

// Steps 1-3 of a variant load for file texture `file` into `target`.
void LoadFileTexture(void* data, uint32_t size, CActTextureRscReadSet* set, uint32_t file,
                     hxgl::S_DX9_GD_TEX_SLOT* target) {
  // Made before the target is checked, so a texture without an object still takes a place in the
  // read set until the unload.
  pf::gfx::CTexture9* texture = CreateReducedTexture(data, size, set, file);
  Gt1gTextureView view;
  if (texture == nullptr || target == nullptr || !FindGt1gTexture(data, size, file, &view)) return;
  // Textures of other kinds are left out.
  if (view.words.Kind() != 0) return;
  // The texture was made without the top levels the setting drops.
  const uint32_t levels = view.words.Levels();
  // The same test as in ReduceTextureSize, so the skipped levels match the texture just made: of 9
  // levels at setting 2, two are skipped and 7 uploaded. The setting is read a second time here
  // and must not have changed since the creation.
  const uint32_t dropped = TextureReductionOfSetting(TextureSetting()).levelsDropped;
  const uint32_t skip = levels > dropped ? dropped : 0;
  const uint32_t words[2] = {view.words.word0, view.words.word1};
  // After a failed upload the object is not touched, so it keeps the empty state it had before the
  // load.
  if (!hxgl::UploadTextureLevels(words, view.levels, view.levelBytes, texture, skip)) return;
  hxgl::InitTextureSlot(target, texture, levels - skip, hxgl::gt1g::LevelSide(view.words.Log2Width(), skip),
                        hxgl::gt1g::LevelSide(view.words.Log2Height(), skip), view.words.FormatCode());
}

}  // namespace

void CActTextureRscMgrBase::LoadVariantTextures(ActTextureRscSlot* slot, void* data, uint32_t size,
                                                int32_t variant) {
  switch (kind_) {
    case kActTextureRscVorda: LoadVorda(slot, data, size, variant); break;
    case kActTextureRscHuman:
    case kActTextureRscEditSoldier:
    case kActTextureRscAnimal:
    case kActTextureRscWeapon: LoadHumanStyle(slot, data, size); break;
    default: break;  // no variant groups
  }
}

// File textures go to the objects of the same index. Those past the last slot get a null target
// and are not shown.
void CActTextureRscMgrBase::LoadHumanStyle(ActTextureRscSlot* slot, void* data, uint32_t size) {
  CActTextureRscReadSet* set = slot->readSet;
  const uint32_t c = Gt1gTextureCount(data, size);
  const uint32_t n = set->context->GetSlotCount();
  if (kind_ == kActTextureRscHuman || kind_ == kActTextureRscEditSoldier) set->textureCount = c;
  for (uint32_t i = 0; i < c; ++i) {
    LoadFileTexture(data, size, set, i, i < n ? set->objects[i] : nullptr);
  }
  // Marks the slot as taken, even when some of the textures could not be loaded.
  slot->resource = set->context;
}

void CActTextureRscMgrBase::LoadVorda(ActTextureRscSlot* slot, void* data, uint32_t size, int32_t variant) {
  CActTextureRscReadSet* set = slot->readSet;
  TextureDescriptor places[kTextureLayoutPlaces];
  // A place the layout does not fill keeps size 0, which CreateManagedTexture refuses.
  for (TextureDescriptor& place : places) place = {0, 0, 0, kTexFormatNone, 0xFFFFFFFFu, 0};
  uint32_t k = 0;
  GetVariantLayout(places, &k, variant);
  const uint32_t c = Gt1gTextureCount(data, size);
  VordaTexturePosition plan[kTextureLayoutPlaces];
  const uint32_t n = PlanVordaTextureLoad(variant, c, k, plan);
  // The context's size was fixed at set-up while the plan follows the key's variant, so object
  // numbers are checked against both.
  const uint32_t objects = set->context->GetSlotCount();
  for (uint32_t i = 0; i < n; ++i) {
    const VordaTexturePosition& p = plan[i];
    if (p.source != kVordaFromFile) continue;
    const uint32_t object = static_cast<uint32_t>(p.object);
    LoadFileTexture(data, size, set, static_cast<uint32_t>(p.file), object < objects ? set->objects[object] : nullptr);
  }
  // Runs after the file loop, so a blank replaces a file texture loaded into the same object. The
  // descriptor is picked by its place, not by its index field, and its size is already reduced, so
  // the texture is created from it as it stands.
  for (uint32_t i = 0; i < n && i < objects; ++i) {
    if (!plan[i].blank) continue;
    const TextureDescriptor& d = places[i];
    pf::gfx::CTexture9* blank = CreateManagedTexture(set, d.width, d.height, d.levels, d.format);
    if (blank != nullptr) hxgl::InitTextureSlot(set->objects[i], blank, d.levels, d.width, d.height, d.format);
  }
  slot->resource = set->context;
}

void CActTextureRscMgrBase::UnloadVariantTextures(ActTextureRscSlot* slot) {
  // Loading these two kinds overwrites textureCount with the file's count; the other kinds keep
  // the count from set-up.
  UnloadTexSet(slot, kind_ == kActTextureRscHuman || kind_ == kActTextureRscEditSoldier);
}
