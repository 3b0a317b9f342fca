#pragma once
// Effect::SEffectResources: the resources of the loaded effect ids, held by
// the effect root: the effect data of every id, the texture contexts and
// mesh containers of the id groups, the two table files that describe the
// ids, and the loaders of the fixed id ranges and the stage packs.
//
// Sections: archive files, the id tables, the record (tables, effect data,
// fixed ranges, stage packs, textures, the effect shader, meshes, the event
// set).
//
// Every reader checks the whole file before it keeps anything from it: a
// container whose table, key list or byte map leaves the file, a count that
// does not match its range, or an effect file that fails its check refuses
// the file and leaves every id as it was. Only running out of heap while
// effect files are built fails an id alone (its entry stays null): the
// resident table and the stage packs then still answer true, as the scene's
// load sequence requires them; the fixed ranges and the event set answer
// false.
//
// Loading runs on the thread that loads the scene; textures are created
// under the render lock. Nothing else here locks.

#include <cstdint>

#include "game/effect/effect_id_groups.h"
#include "game/effect/effect_ids.h"

class LinkDataContainer;

namespace hxgl {
class CDX9HLPixelShader;
class CDX9TexContext;
class CHXGLEffectShader;
class CEffectData;
class CEffectMeshContainer;
class IMemoryAllocator;
}  // namespace hxgl

namespace Effect {

struct SEffectPacks;

// --- Archive files --------------------------------------------------------
inline constexpr int32_t kEffectShaderFile = 23476;
inline constexpr int32_t kEffectTableFile = 23477;
inline constexpr int32_t kStageEffectTableFile = 23478;
inline constexpr int32_t kMainTextureFileBase = 23479;  // + range 0..7
inline constexpr int32_t kScreenTextureFile = 23487;
inline constexpr int32_t kResidenceTextureFile = 23488;
inline constexpr int32_t kCommonEffectMeshFile = 23489;
inline constexpr int32_t kResidentEffectFile = 23490;
inline constexpr int32_t kFixedRangeFile1394 = 23491;    // ids 1394..1419
inline constexpr int32_t kResidenceEffectFile = 23492;   // ids 2645..2650
inline constexpr int32_t kFixedRangeFile1920 = 23493;    // ids 1920..1933
inline constexpr int32_t kScreenEffectFileBase = 23495;  // + group 0..11
inline constexpr int32_t kEventEffectFileBase = 23890;   // + set 0..26
inline constexpr int32_t kCommonStagePackFile = 24162;

// --- The id tables ---------------------------------------------------------
inline constexpr int32_t kMainTextureRanges = 8;
inline constexpr uint32_t kTextureTableSize = 255;  // MainTextures and the other texture arrays
inline constexpr uint32_t kNoMoreTextureFiles = 255;
inline constexpr uint32_t kScreenTextureCount = 16;
inline constexpr uint32_t kScreenTextureListCount = 12;  // 0..5 view 0, 6..11 view 1
inline constexpr uint32_t kResidenceTextureCount = 15;
inline constexpr int32_t kGroupTextureListCount = 4;    // ids 2004..2043, loaded by nothing
inline constexpr int32_t kStagePackFirstId = 1420;
inline constexpr int32_t kStagePackIdCount = 500;       // 1420..1919
inline constexpr int32_t kEventSetCount = 27;
inline constexpr int32_t kEventFirstId = 1964;
inline constexpr uint32_t kEventSetMaxCount = 41;       // textures, 39 effects, mesh
// The stage effect table: a kind record (8 bytes) and a light record (4
// bytes) for every stage effect kind 0..511.
inline constexpr uint32_t kStageEffectKindCount = 512;
inline constexpr uint32_t kStageEffectRecordBytes = 8;
inline constexpr uint32_t kStageLightRecordBytes = 4;

// Attribute bits of EffectAttributeTable[id].
inline constexpr uint8_t kAttrSingleInstance = 0x01;
inline constexpr uint8_t kAttrBit1 = 0x02;
inline constexpr uint8_t kAttrBit2 = 0x04;
inline constexpr uint8_t kAttrPlainRestart = 0x08;

// The stage pack of stage number s: 0..139 -> 23917 + s, 140..149 ->
// 71545 + s, 150..179 -> 23957; -1 for any other number.
int32_t GetStagePackFile(int32_t s);

// --- The record -----------------------------------------------------------
struct SEffectResources {
  SEffectResources();
  ~SEffectResources();
  SEffectResources(const SEffectResources&) = delete;
  SEffectResources& operator=(const SEffectResources&) = delete;

  // -- Tables (files 23477 and 23478, kept whole while loaded) --
  // Reads both table files into 16-aligned program-heap blocks. File 23477
  // must be a container of exactly 3 sub-files with a 2,681-byte attribute
  // table and 8 range-end bytes; file 23478 a block whose word 0 is 2 and
  // whose two offsets start record sets of all 512 kinds inside it. False (nothing kept, any table held
  // before kept) otherwise. Tables held already are freed first on success.
  bool LoadEffectTables();
  // Returns both blocks to the program heap and clears the pointers.
  void ReleaseTables();
  // Every range end 255, then the 8 range-end bytes of the table file
  // (none without tables).
  void SetMainTextureBounds();
  bool IsSingleInstanceEffect(int32_t id) const;
  bool HasAttributeBit1(int32_t id) const;
  bool HasAttributeBit2(int32_t id) const;
  bool HasAttributeBit3(int32_t id) const;

  // -- Effect data --
  // EffectDataTable[id] from sub-file k: true without reading when it is
  // set already; false for an id outside 0..2680, an empty or missing
  // sub-file, or effect data that cannot be built (from `allocator`, else
  // the effect heap; without either, none).
  bool LoadEffectData(const LinkDataContainer& container, uint32_t k, int32_t id,
                      hxgl::IMemoryAllocator* allocator);
  // Drops the references of ids first..last (destroyed at zero); nothing
  // when last < first. Ids are clamped to 0..2680.
  void UnloadEffectRange(int32_t last, int32_t first);

  // -- Fixed ranges --
  // The container `file` of exactly last - first + 1 effect files, as ids
  // first..last.
  bool LoadEffectRange(int32_t first, int32_t file, int32_t last);
  // Ids 2645..2650 from file 23492.
  bool LoadResidenceEffects();
  // The six screen groups of view 0, and of view 1 when `twoViews`.
  bool LoadScreenEffectPacks(bool twoViews);
  // File 23490; every shared-pack id it loads gets the resident owner in
  // `packs` (kept out of every pack release).
  bool LoadResidentEffects(SEffectPacks* packs);

  // -- Stage packs --
  // Each provided id 1420..1919 is loaded unless another pack provided it
  // already, and its use count goes up by one.
  bool LoadStageEffectPack(int32_t file);
  bool LoadCommonStageEffects();
  bool LoadStageEffectPackByStage(int32_t s);
  // Every use count 0 (scene start and reset).
  void ResetStagePackUseCounts();

  // -- Textures --
  // A context of 255 slots with entries of its own for MainTextureList (at
  // scene start), its slots aimed at the main textures loaded already;
  // false without a graphics device.
  bool CreateMainTextureList();
  // File 23487 into ScreenTextures 0..15 and the slots of the screen
  // lists 0..5 (and 6..11 when `twoViews`), created here.
  bool LoadScreenTextureLists(bool twoViews);
  // LoadScreenTextureLists, then the main texture files of every range
  // whose end is below 255.
  bool LoadMainEffectTextures(bool twoViews);
  bool LoadResidenceTextures();
  void ReleaseResidenceTextures();
  // Drops the main textures and their list, the screen lists (12 or 6) and
  // the screen textures.
  void ReleaseTextures(bool twoViews);
  // The 12 screen lists and the screen textures.
  void ReleaseScreenTextures();
  // Main texture i and its slot of MainTextureList.
  void DropMainTexture(uint32_t i);

  // -- The effect shader --
  // File 23476: a container of 2 sub-files, the effect shader's library
  // (type 137) and the pixel shader. The effect shader is built on the
  // effect heap under the render lock and put into the render scene's
  // shader slots under index 137 (EffectShaderIndex: its slot, -1 when the
  // slots are full; the shader is kept either way). False, with nothing
  // kept, for a file that is not such a container or a shader that cannot
  // be built; a pixel shader that cannot be made leaves it null.
  bool LoadEffectShader();
  // Takes the shader out of its slot (when it is still there; a cleared
  // shader table has released it already) and drops both shaders.
  void ReleaseEffectShader();

  // -- Meshes --
  // File 23489 into CommonEffectMesh (built on the effect heap).
  bool LoadCommonEffectMesh();
  void ReleaseCommonEffectMesh();

  // -- The event set --
  // Event set n (0..26): textures, ids 1964.., mesh. Unloads the set held
  // before (its effect data, textures and mesh; the caller destroys the
  // objects of ids 1964..2003).
  bool LoadEventEffectSet(int32_t n);
  void UnloadEventEffectSet();

  // -- Members --
  // The effect heap of the root: the allocator of effect data and meshes
  // when a caller gives none. Set by the root when its memory is set up.
  hxgl::IMemoryAllocator* effectHeap = nullptr;

  uint32_t MainTextureRangeEnd[kMainTextureRanges] = {};
  hxgl::CDX9TexContext* MainTextures[kTextureTableSize] = {};
  hxgl::CDX9TexContext* MainTextureList = nullptr;
  hxgl::CDX9TexContext* ScreenTextures[kTextureTableSize] = {};
  hxgl::CDX9TexContext* ScreenTextureLists[kScreenTextureListCount] = {};
  hxgl::CDX9TexContext* ResidenceTextures[kTextureTableSize] = {};
  hxgl::CDX9TexContext* ResidenceTextureList = nullptr;
  hxgl::CDX9TexContext* EventTextures = nullptr;
  hxgl::CDX9TexContext* GroupTextureLists[kGroupTextureListCount] = {};
  hxgl::CEffectMeshContainer* CommonEffectMesh = nullptr;
  hxgl::CEffectMeshContainer* EventEffectMesh = nullptr;
  hxgl::CEffectMeshContainer* GroupEffectMesh[kGroupTextureListCount] = {};
  hxgl::CEffectData* EffectDataTable[kEffectIdCount] = {};
  int16_t StagePackUseCount[kStagePackIdCount] = {};
  uint8_t* EffectTableBlock = nullptr;
  uint8_t* StageEffectTableBlock = nullptr;
  uint32_t StageEffectTableBytes = 0;
  // Inside EffectTableBlock: 2,681 bytes.
  const uint8_t* EffectAttributeTable = nullptr;
  const uint8_t* MainTextureRangeBytes = nullptr;
  int32_t EffectShaderIndex = -1;
  hxgl::CHXGLEffectShader* EffectShader = nullptr;
  hxgl::CDX9HLPixelShader* EffectPixelShader = nullptr;
  // Inside StageEffectTableBlock; their records belong to the stage effect
  // manager.
  const uint8_t* StageEffectRecords = nullptr;
  const uint8_t* StageLightRecords = nullptr;
};

// Whether `image` of `size` bytes is a table file 23477 (a container of
// exactly 3 sub-files, the attribute table and the range ends whole), and
// where its two tables lie. The loader and the fuzz harness share it.
bool ParseEffectTableFile(const uint8_t* image, uint32_t size, const uint8_t** attributes,
                          const uint8_t** rangeEnds);
// Whether `image` is a stage effect table file 23478 (word 0 = 2, after
// it the offsets of 512 kind records of 8 bytes and 512 light records of 4
// bytes, each set whole inside the block), and those two offsets.
bool ParseStageEffectTableFile(const uint8_t* image, uint32_t size, uint32_t* effectOffset,
                               uint32_t* lightOffset);

}  // namespace Effect
