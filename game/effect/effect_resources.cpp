// Sections: file checks, tables, effect data, fixed ranges, stage packs,
// textures, the effect shader, meshes, the event set.

#include "game/effect/effect_resources.h"

#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/effect/hxgl_effect_shader.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/effect/effect_archive_files.h"
#include "game/effect/effect_id_remap.h"
#include "game/effect/effect_packs.h"
#include "game/render/frame/shader_slot_table.h"

namespace Effect {

namespace {

// One attribute byte per effect id, so an id that passes ValidId can index the table directly.
constexpr int32_t kAttributeTableBytes = kEffectIdCount;
// Ids whose attribute byte never makes them single-instance.
constexpr int32_t kNeverSingleInstance[] = {55, 62, 68, 81, 82, 161, 263, 1394, 1399};

// Guards the id-indexed arrays in the attribute queries and in LoadEffectData; UnloadEffectRange
// clamps its bounds instead.
bool ValidId(int32_t id) { return id >= 0 && id < kEffectIdCount; }

// Replaces the held context with null. LoadMainEffectTextures takes a null entry as a texture
// still to be loaded, so a dropped index can be filled again.
void DropTexture(hxgl::CDX9TexContext** held) { hxgl::AdoptTexContext(held, nullptr); }

// A texture context from sub-file n, made under the render lock; null for
// a bad container or without a device.
hxgl::CDX9TexContext* LoadTextureSubFile(const LinkDataContainer& c, uint32_t n) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  const uint8_t* data = static_cast<const uint8_t*>(c.GetSubFile(n));
  const uint32_t size = c.GetSubFileSize(n);
  if (device == nullptr || data == nullptr || size == 0) return nullptr;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, size);
  // Taken only after the stream is open and held until the return, so it spans just the device
  // call.
  RenderLockScope lock;
  return device->LoadTexContext(&stream, 0);
}

// Makes a context of so many slots with no entries of its own, unlike the main list. The callers
// aim its slots at textures that other contexts hold, so those contexts have to stay alive while
// the list is used.
hxgl::CDX9TexContext* CreateList(uint32_t slots) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return nullptr;
  RenderLockScope lock;
  return device->CreateTexContext(slots, 0, 0);
}

// Each texture sub-file becomes a context of its own, and its slot 0 is what goes into a list
// slot. A null context gives null.
hxgl::S_DX9_GD_TEX_SLOT* FirstTexture(const hxgl::CDX9TexContext* context) {
  return context != nullptr ? context->GetSlot(0) : nullptr;
}

}  // namespace

// For example 139 gives 24056, 140 gives 71685 and 149 gives 71694. Stages 150 to 179 share one
// file, 23957, which is also the pack of stage 40 (23917 + 40).
int32_t GetStagePackFile(int32_t s) {
  if (s >= 0 && s <= 139) return 23917 + s;
  if (s >= 140 && s <= 149) return 71545 + s;
  if (s >= 150 && s <= 179) return 23957;
  return -1;
}

SEffectResources::SEffectResources() = default;

// Each step leaves null pointers behind and skips null ones, so it does no harm that the root may
// have released the same resources before. The shader, meshes and effect data come from the effect
// heap, which this record only points at, so that heap must still be usable if they are held here.
SEffectResources::~SEffectResources() {
  ReleaseEffectShader();
  UnloadEventEffectSet();
  ReleaseResidenceTextures();
  ReleaseTextures(true);
  ReleaseCommonEffectMesh();
  // The last id is the first argument. The event ids were emptied above, so this sweep passes over
  // them.
  UnloadEffectRange(kEffectIdCount - 1, 0);
  ReleaseTables();
}

// ------------------------------------------------------------------ tables

bool ParseEffectTableFile(const uint8_t* image, uint32_t size, const uint8_t** attributes,
                          const uint8_t** rangeEnds) {
  LinkDataContainer c;
  // Attach takes a writable pointer, hence the cast. The third sub-file has to exist but nothing
  // is read from it.
  if (!c.Attach(0, const_cast<uint8_t*>(image), size) || c.GetCount() != 3) return false;
  // The sizes are lower limits: a longer sub-file passes and its extra bytes are ignored.
  if (c.GetSubFileSize(0) < kAttributeTableBytes || c.GetSubFileSize(1) < kMainTextureRanges) return false;
  *attributes = static_cast<const uint8_t*>(c.GetSubFile(0));
  *rangeEnds = static_cast<const uint8_t*>(c.GetSubFile(1));
  // Both results point into the image, so they live only as long as it does. They may have been
  // written even when the answer is false; use them on true alone.
  return *attributes != nullptr && *rangeEnds != nullptr;
}

bool ParseStageEffectTableFile(const uint8_t* image, uint32_t size, uint32_t* effectOffset,
                               uint32_t* lightOffset) {
  // A count word of 2 and one offset per record set. The stage effect
  // manager reads the record of any kind 0..511, so each set must lie whole
  // inside the block, after the three words; the sets may come in either
  // order.
  LinkDataContainer c;
  if (!c.Attach(1, const_cast<uint8_t*>(image), size) || c.GetCount() != 2) return false;
  // 512 * 8 = 4096 bytes of kind records and 512 * 4 = 2048 bytes of light records.
  constexpr uint32_t kSetBytes[2] = {kStageEffectKindCount * kStageEffectRecordBytes,
                                     kStageEffectKindCount * kStageLightRecordBytes};
  uint32_t offsets[2];
  for (uint32_t i = 0; i < 2; ++i) {
    offsets[i] = c.GetSubFileOffset(i);
    // The sum is taken in 64 bits because a huge offset would wrap in 32: 0xFFFFFFF0 + 4096 would
    // come out as 4080 and pass. An offset of 12 for the kind records needs a block of at least
    // 4108 bytes.
    if (offsets[i] < 12 || uint64_t{offsets[i]} + kSetBytes[i] > size) return false;
  }
  *effectOffset = offsets[0];
  *lightOffset = offsets[1];
  return true;
}

bool SEffectResources::LoadEffectTables() {
  WholeLinkDataFile table(kEffectTableFile);
  WholeLinkDataFile stage(kStageEffectTableFile);
  const uint8_t* attributes = nullptr;
  const uint8_t* rangeEnds = nullptr;
  uint32_t effectOffset = 0;
  uint32_t lightOffset = 0;
  // Both files are parsed before anything is replaced, so one bad file keeps both old tables in
  // use.
  if (!ParseEffectTableFile(table.data(), table.size(), &attributes, &rangeEnds) ||
      !ParseStageEffectTableFile(stage.data(), stage.size(), &effectOffset, &lightOffset)) {
    return false;
  }
  ReleaseTables();
  // Read while the file object still holds the block, so it does not depend on what Take leaves
  // behind.
  const uint32_t stageBytes = stage.size();
  // From here the block belongs to this record and ReleaseTables has to free it. The table
  // pointers found by the parser stay right because they point into this same block.
  EffectTableBlock = table.Take();
  StageEffectTableBlock = stage.Take();
  StageEffectTableBytes = stageBytes;
  EffectAttributeTable = attributes;
  MainTextureRangeBytes = rangeEnds;
  // The parser gave offsets from the start of the block, which become pointers only now that the
  // block is owned.
  StageEffectRecords = StageEffectTableBlock + effectOffset;
  StageLightRecords = StageEffectTableBlock + lightOffset;
  return true;
}

void SEffectResources::ReleaseTables() {
  if (EffectTableBlock != nullptr) GetProgramHeap().heap.Free(EffectTableBlock);
  if (StageEffectTableBlock != nullptr) GetProgramHeap().heap.Free(StageEffectTableBlock);
  EffectTableBlock = nullptr;
  StageEffectTableBlock = nullptr;
  StageEffectTableBytes = 0;
  // These pointers lead into the freed blocks, so they must go with them. The attribute queries
  // and SetMainTextureBounds test them for null to see whether tables are loaded.
  EffectAttributeTable = nullptr;
  MainTextureRangeBytes = nullptr;
  StageEffectRecords = nullptr;
  StageLightRecords = nullptr;
}

void SEffectResources::SetMainTextureBounds() {
  // With every end at the stop value, LoadMainEffectTextures loads no main texture when there are
  // no tables.
  for (uint32_t& end : MainTextureRangeEnd) end = kNoMoreTextureFiles;
  if (MainTextureRangeBytes == nullptr) return;
  for (int32_t c = 0; c < kMainTextureRanges; ++c) MainTextureRangeEnd[c] = MainTextureRangeBytes[c];
}

// Answers false for a bad id, without tables, and for the listed exceptions, which win over
// whatever the attribute byte says.
bool SEffectResources::IsSingleInstanceEffect(int32_t id) const {
  if (!ValidId(id) || EffectAttributeTable == nullptr) return false;
  for (int32_t never : kNeverSingleInstance) {
    if (id == never) return false;
  }
  return (EffectAttributeTable[id] & kAttrSingleInstance) != 0;
}

// Bits are counted from 0, so a byte of 0x0A answers true for bits 1 and 3 and false for bit 2.
// The three queries share the same guard against bad ids and missing tables.
bool SEffectResources::HasAttributeBit1(int32_t id) const {
  return ValidId(id) && EffectAttributeTable != nullptr && (EffectAttributeTable[id] & kAttrBit1) != 0;
}
bool SEffectResources::HasAttributeBit2(int32_t id) const {
  return ValidId(id) && EffectAttributeTable != nullptr && (EffectAttributeTable[id] & kAttrBit2) != 0;
}
bool SEffectResources::HasAttributeBit3(int32_t id) const {
  return ValidId(id) && EffectAttributeTable != nullptr && (EffectAttributeTable[id] & kAttrPlainRestart) != 0;
}

// ------------------------------------------------------------- effect data

bool SEffectResources::LoadEffectData(const LinkDataContainer& container, uint32_t k, int32_t id,
                                      hxgl::IMemoryAllocator* allocator) {
  if (!ValidId(id)) return false;
  // The first loader of an id wins: data already held are neither replaced nor given another
  // reference.
  if (EffectDataTable[id] != nullptr) return true;
  const uint32_t size = container.GetSubFileSize(k);
  const void* data = container.GetSubFile(k);
  if (size == 0 || data == nullptr) return false;
  hxgl::IMemoryAllocator* from = allocator != nullptr ? allocator : effectHeap;
  // Without scene memory no effect data is built (the system's default
  // allocator is not the effects' to fill).
  if (from == nullptr) return false;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, size);
  // The table keeps this reference until UnloadEffectRange releases it. A failed build leaves
  // null, so a later call may try again.
  EffectDataTable[id] = hxgl::CEffectData::CreateFromStream(&stream, from);
  return EffectDataTable[id] != nullptr;
}

// Mind the argument order, last before first. Use counts of stage packs are not touched here, and
// LoadStageEffectPack skips an id whose count is above zero.
void SEffectResources::UnloadEffectRange(int32_t last, int32_t first) {
  if (first < 0) first = 0;
  if (last >= kEffectIdCount) last = kEffectIdCount - 1;
  for (int32_t id = first; id <= last; ++id) {
    if (EffectDataTable[id] != nullptr) EffectDataTable[id]->Release();
    // Cleared so that LoadEffectData builds the id anew instead of taking it as loaded.
    EffectDataTable[id] = nullptr;
  }
}

// ------------------------------------------------------------ fixed ranges

bool SEffectResources::LoadEffectRange(int32_t first, int32_t file, int32_t last) {
  // Also guarantees that last - first + 1 is at least 1 before it is cast to unsigned.
  if (first < 0 || last < first || last >= kEffectIdCount) return false;
  LoadedContainer c;
  const uint32_t count = static_cast<uint32_t>(last - first + 1);
  // All sub-files are checked before the first is built, so a bad file changes no id.
  if (!c.Load(file) || c->GetCount() != count || !CheckEffectSubFiles(*c, 0, count)) return false;
  bool all = true;
  // The load stands left of && so that it runs for each id even after one has failed; only the
  // combined result turns false.
  for (uint32_t i = 0; i < count; ++i) all = LoadEffectData(*c, i, first + static_cast<int32_t>(i), nullptr) && all;
  return all;
}

bool SEffectResources::LoadResidenceEffects() { return LoadEffectRange(2645, kResidenceEffectFile, 2650); }

bool SEffectResources::LoadScreenEffectPacks(bool twoViews) {
  bool all = true;
  const int32_t groups = twoViews ? 12 : 6;
  for (int32_t i = 0; i < groups; ++i) {
    // Each group is five consecutive ids. Group 7, for instance, starts at kScreenEffectFirstView1
    // + 5 and comes from file kScreenEffectFileBase + 7. A failed group does not stop the ones
    // after it.
    const int32_t f = i <= 5 ? kScreenEffectFirstView0 + 5 * i : kScreenEffectFirstView1 + 5 * (i - 6);
    all = LoadEffectRange(f, kScreenEffectFileBase + i, f + 4) && all;
  }
  return all;
}

bool SEffectResources::LoadResidentEffects(SEffectPacks* packs) {
  LoadedContainer c;
  if (!c.Load(kResidentEffectFile)) return false;
  int32_t ids[kMaxKeyedEffects];
  uint32_t count = 0;
  if (!ReadKeyedEffects(*c, kSharedPackGroup, ids, &count)) return false;
  // An id whose data do not fit the heap stays empty; the file was read, so
  // the scene's load sequence goes on.
  for (uint32_t k = 0; k < count; ++k) {
    // The data of key k lie in sub-file k + 1, as sub-file 0 is not an effect file.
    LoadEffectData(*c, k + 1, ids[k], nullptr);
    const int32_t shared = SharedGroupIndex(ids[k]);
    // Set whether or not the data could be built. A negative index means the id is in no shared
    // group, and a null packs skips the marking.
    if (packs != nullptr && shared >= 0) packs->SharedOwner[shared] = kResidentOwner;
  }
  return true;
}

// ------------------------------------------------------------- stage packs

bool SEffectResources::LoadStageEffectPack(int32_t file) {
  LoadedContainer c;
  if (!c.Load(file)) return false;
  int32_t ids[kStagePackIdCount];
  uint32_t count = 0;
  if (!ReadStagePack(*c, ids, &count)) return false;
  // As with the resident table, an id that does not fit stays empty alone.
  for (uint32_t k = 0; k < count; ++k) {
    // Ids must lie in 1420..1919 to stay inside the array: 1420 is entry 0 and 1919 is entry 499.
    int16_t& uses = StagePackUseCount[ids[k] - kStagePackFirstId];
    // If two packs provide id 1500, the first loads it and sets entry 80 to 1, and the second only
    // raises it to 2.
    if (uses < 1) LoadEffectData(*c, k + 1, ids[k], nullptr);
    // Stops at 32767, because wrapping to a negative count would make a used id look unused.
    if (uses < INT16_MAX) ++uses;
  }
  return true;
}

bool SEffectResources::LoadCommonStageEffects() { return LoadStageEffectPack(kCommonStagePackFile); }

bool SEffectResources::LoadStageEffectPackByStage(int32_t s) {
  const int32_t file = GetStagePackFile(s);
  // The range test comes first, so a stage without a pack answers false and no file is opened.
  return file >= 0 && LoadStageEffectPack(file);
}

// Effect data stay loaded. The next pack naming such an id calls LoadEffectData, which returns at
// once, and the count starts again from 1. StartScene calls this, so packs counted before a scene
// start lose their counts.
void SEffectResources::ResetStagePackUseCounts() {
  for (int16_t& uses : StagePackUseCount) uses = 0;
}

// ---------------------------------------------------------------- textures

bool SEffectResources::CreateMainTextureList() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  hxgl::CDX9TexContext* list = nullptr;
  {
    // Entries of its own, which its slots are aimed back at before it goes.
    RenderLockScope lock;
    list = device->CreateTexContext(kTextureTableSize, kTextureTableSize, 0);
  }
  if (list == nullptr) return false;
  // Reached only with a new list in hand, so a failed creation leaves the former list in place.
  hxgl::AdoptTexContext(&MainTextureList, list);
  // Textures loaded before the scene started keep their slots.
  for (uint32_t i = 0; i < kTextureTableSize; ++i) {
    if (MainTextures[i] != nullptr) MainTextureList->SetSlot(i, FirstTexture(MainTextures[i]));
  }
  return true;
}

bool SEffectResources::LoadScreenTextureLists(bool twoViews) {
  LoadedContainer c;
  if (!c.Load(kScreenTextureFile) || !CheckTextureSubFiles(*c, 0, kScreenTextureCount)) return false;
  // Done only after the file has passed its checks, so an unreadable file keeps the earlier set.
  // All 12 lists are dropped, so going from two views to one leaves lists 6..11 null.
  ReleaseScreenTextures();
  const uint32_t lists = twoViews ? kScreenTextureListCount : kScreenTextureListCount / 2;
  bool ok = true;
  // The lists are made before the textures so that each texture can be put into every list as soon
  // as it is loaded. Once ok is false, the remaining loops end.
  for (uint32_t l = 0; l < lists && ok; ++l) {
    ScreenTextureLists[l] = CreateList(kScreenTextureCount);
    ok = ScreenTextureLists[l] != nullptr;
  }
  for (uint32_t i = 0; i < kScreenTextureCount && ok; ++i) {
    ScreenTextures[i] = LoadTextureSubFile(*c, i);
    ok = ScreenTextures[i] != nullptr;
    // All lists share the same 16 textures, which ScreenTextures holds.
    for (uint32_t l = 0; l < lists && ok; ++l) ScreenTextureLists[l]->SetSlot(i, FirstTexture(ScreenTextures[i]));
  }
  // A texture the device refuses leaves no screen list half filled.
  if (!ok) ReleaseScreenTextures();
  return ok;
}

void SEffectResources::ReleaseScreenTextures() {
  // The lists go first, so none is left with slots aimed at textures already dropped.
  for (hxgl::CDX9TexContext*& list : ScreenTextureLists) DropTexture(&list);
  for (hxgl::CDX9TexContext*& texture : ScreenTextures) DropTexture(&texture);
}

bool SEffectResources::LoadMainEffectTextures(bool twoViews) {
  // The screen set is loaded anew on each call, while the main textures below are loaded only
  // where missing.
  if (!LoadScreenTextureLists(twoViews)) return false;
  uint32_t start = 0;
  // Range ends are inclusive and each range starts after the one before. Ends of 9, 19 and 255
  // give indices 0..9 from the first file and 10..19 from the second, and the 255 stops the loop.
  // An end is thus at most 254, the last index of MainTextures.
  for (int32_t range = 0; range < kMainTextureRanges && MainTextureRangeEnd[range] < kNoMoreTextureFiles; ++range) {
    const uint32_t end = MainTextureRangeEnd[range];
    // Range ends that go backwards name no texture.
    if (end < start) continue;
    bool missing = false;
    // The file is opened only if at least one index of the range is empty.
    for (uint32_t i = start; i <= end; ++i) missing = missing || MainTextures[i] == nullptr;
    if (missing) {
      LoadedContainer c;
      const uint32_t count = end - start + 1;
      if (!c.Load(kMainTextureFileBase + range) || !CheckTextureSubFiles(*c, 0, count)) return false;
      for (uint32_t i = start; i <= end; ++i) {
        if (MainTextures[i] != nullptr) continue;
        // Sub-files count from the start of their range: with a range of 10..19, index 12 is
        // sub-file 2.
        MainTextures[i] = LoadTextureSubFile(*c, i - start);
        if (MainTextures[i] == nullptr) {
          // Nothing of this file stays: the indices it filled are dropped.
          for (uint32_t j = start; j < i; ++j) DropMainTexture(j);
          return false;
        }
        // Without a list yet, the slot is left to CreateMainTextureList, which aims its slots at
        // whatever is loaded by then.
        if (MainTextureList != nullptr) MainTextureList->SetSlot(i, FirstTexture(MainTextures[i]));
      }
    }
    // Moves on even when the range was already loaded, since the next range's indices depend on
    // it.
    start = end + 1;
  }
  return true;
}

void SEffectResources::DropMainTexture(uint32_t i) {
  // The slot is cleared before the texture goes, so the list does not point at a released one. An
  // empty index is fine; ReleaseTextures passes all 255.
  if (MainTextureList != nullptr) MainTextureList->SetSlot(i, nullptr);
  DropTexture(&MainTextures[i]);
}

bool SEffectResources::LoadResidenceTextures() {
  LoadedContainer c;
  if (!c.Load(kResidenceTextureFile) || !CheckTextureSubFiles(*c, 0, kResidenceTextureCount)) return false;
  // As with the screen textures, the old set goes only once the new file has passed its checks.
  ReleaseResidenceTextures();
  ResidenceTextureList = CreateList(kResidenceTextureCount);
  bool ok = ResidenceTextureList != nullptr;
  for (uint32_t i = 0; i < kResidenceTextureCount && ok; ++i) {
    ResidenceTextures[i] = LoadTextureSubFile(*c, i);
    ok = ResidenceTextures[i] != nullptr;
    if (ok) ResidenceTextureList->SetSlot(i, FirstTexture(ResidenceTextures[i]));
  }
  if (!ok) ReleaseResidenceTextures();
  return ok;
}

void SEffectResources::ReleaseResidenceTextures() {
  DropTexture(&ResidenceTextureList);
  for (hxgl::CDX9TexContext*& texture : ResidenceTextures) DropTexture(&texture);
}

void SEffectResources::ReleaseTextures(bool twoViews) {
  for (uint32_t i = 0; i < kTextureTableSize; ++i) DropMainTexture(i);
  if (MainTextureList != nullptr) {
    // A list with textures of its own gets them back in its slots before
    // it goes, so its node releases what it owns.
    if (MainTextureList->GetListNode() != nullptr) MainTextureList->ResolveEntries();
    DropTexture(&MainTextureList);
  }
  const uint32_t lists = twoViews ? kScreenTextureListCount : kScreenTextureListCount / 2;
  for (uint32_t l = 0; l < lists; ++l) DropTexture(&ScreenTextureLists[l]);
  for (hxgl::CDX9TexContext*& texture : ScreenTextures) DropTexture(&texture);
}

// ------------------------------------------------------------ effect shader

bool SEffectResources::LoadEffectShader() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  LoadedContainer c;
  if (device == nullptr || !c.Load(kEffectShaderFile) || c->GetCount() != 2) return false;
  const void* library = c->GetSubFile(0);
  const uint32_t librarySize = c->GetSubFileSize(0);
  if (library == nullptr || librarySize == 0) return false;
  // Frees the old shader and its slot before the new one is added, so a failed build below leaves
  // no shader at all.
  ReleaseEffectShader();
  RenderLockScope lock;
  EffectShader = hxgl::CreateEffectShader(library, librarySize, device, effectHeap);
  if (EffectShader == nullptr) return false;
  if (const void* code = c->GetSubFile(1); code != nullptr && c->GetSubFileSize(1) != 0) {
    EffectPixelShader = device->CreateHLPixelShader(code, c->GetSubFileSize(1));
  }
  const int32_t slot = GetShaderSlotTable().AddShader(hxgl::kEffectShaderLibraryKind, EffectShader);
  // A returned slot of kShaderSlotCount or more is no slot. The -1 also tells ReleaseEffectShader
  // that the reference must be released directly rather than through the table.
  EffectShaderIndex = slot < kShaderSlotCount ? slot : -1;
  return true;
}

// Must run before the effect heap's arena is given back, as the shader is built from that heap;
// ReleaseMemory keeps this order.
void SEffectResources::ReleaseEffectShader() {
  ShaderSlotTable& table = GetShaderSlotTable();
  if (EffectShaderIndex != -1) {
    // The slot holds the reference: it goes with the slot. A table cleared
    // by the render system's release has dropped it already.
    if (EffectShader != nullptr && table.GetShader(EffectShaderIndex) == EffectShader) {
      table.RemoveShader(EffectShaderIndex, true);
    }
  } else if (EffectShader != nullptr) {
    EffectShader->Release();
  }
  EffectShader = nullptr;
  EffectShaderIndex = -1;
  ReleaseAndClear(&EffectPixelShader);
}

// ------------------------------------------------------------------ meshes

namespace {

hxgl::CEffectMeshContainer* BuildMesh(const void* data, uint32_t size, hxgl::IMemoryAllocator* heap) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  // A missing device, heap or sub-file gives null just as a failed build does, so callers have one
  // result to test.
  if (device == nullptr || data == nullptr || size == 0 || heap == nullptr) return nullptr;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, size);
  return hxgl::CEffectMeshContainer::CreateFromStream(device, &stream, heap);
}

}  // namespace

bool SEffectResources::LoadCommonEffectMesh() {
  WholeLinkDataFile file(kCommonEffectMeshFile);
  hxgl::CEffectMeshContainer* mesh = BuildMesh(file.data(), file.size(), effectHeap);
  if (mesh == nullptr) return false;
  // The old mesh goes only after the new one is built, so a failure keeps it. For that moment the
  // effect heap has to hold both.
  ReleaseCommonEffectMesh();
  CommonEffectMesh = mesh;
  return true;
}

void SEffectResources::ReleaseCommonEffectMesh() { ReleaseAndClear(&CommonEffectMesh); }

// --------------------------------------------------------------- event set

bool SEffectResources::LoadEventEffectSet(int32_t n) {
  // A bad set number is refused before the unload and keeps the current set. From the next line
  // on, any failure leaves the former set gone.
  if (n < 0 || n >= kEventSetCount) return false;
  UnloadEventEffectSet();
  LoadedContainer c;
  if (!c.Load(kEventEffectFileBase + n)) return false;
  const uint32_t count = c->GetCount();
  // An empty container is a valid set with nothing in it.
  if (count == 0) return true;
  if (count > kEventSetMaxCount) return false;
  // Sub-file 0 the textures, then the effect files, then the mesh; a set
  // of one sub-file has textures alone.
  const uint32_t effectEnd = count >= 2 ? count - 1 : 1;
  if (!CheckTextureSubFiles(*c, 0, 1) || !CheckEffectSubFiles(*c, 1, effectEnd)) return false;
  hxgl::CEffectMeshContainer* mesh = nullptr;
  // An empty last sub-file means a set without a mesh, which is not a failure.
  if (count >= 2 && c->GetSubFileSize(count - 1) != 0) {
    mesh = BuildMesh(c->GetSubFile(count - 1), c->GetSubFileSize(count - 1), effectHeap);
    if (mesh == nullptr) return false;
  }
  hxgl::CDX9TexContext* textures = LoadTextureSubFile(*c, 0);
  if (textures == nullptr) {
    // Mesh and textures stay in locals until both exist, so the mesh has to be released here by
    // hand.
    ReleaseAndClear(&mesh);
    return false;
  }
  EventTextures = textures;
  EventEffectMesh = mesh;
  bool all = true;
  for (uint32_t k = 1; k < effectEnd; ++k) {
    all = LoadEffectData(*c, k, kEventFirstId + static_cast<int32_t>(k - 1), nullptr) && all;
  }
  // On false the textures, the mesh and the ids that did load stay held until the set is unloaded
  // or another is loaded.
  return all;
}

void SEffectResources::UnloadEventEffectSet() {
  // Covers 40 ids, 1964..2003, one more than the loader can fill; null entries are passed over.
  UnloadEffectRange(kEventFirstId + 39, kEventFirstId);
  DropTexture(&EventTextures);
  ReleaseAndClear(&EventEffectMesh);
}

}  // namespace Effect
