#pragma once
// StageModelSet: slot 5 of a stage set, the stage's models: its own
// program-heap block with the binned heap over it; up to 1,024 engine
// models read from up to four model lists; the stage's texture entries
// and texture context; the texture pool (stage_texture_pool.h); the stage
// model table of drawable StageModel records (stage_model.h), which is
// also the swappable model list: the records whose models the stage
// reloads in the background (a battle's banners and the model display's
// model), with the job that reloads each (their parse:
// stage_swappable_model.h).
//
// Sections: records, preparing and releasing, the model lists, the model
// table, the lookups, the swappable models' reloads.
//
// Written on the stepping thread; the records' request ids under the stage
// lock (stage_load_queue.h), which the background reader's step also takes.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/stage/stage_model.h"
#include "game/stage/stage_model_slots.h"
#include "game/stage/stage_texture_pool.h"

#include "game/data/archive/linkdata_container.h"

namespace hxgl {
class CDX9TexContext;
class CModelData;
class IInputStream;
}  // namespace hxgl

struct StageSet;

// ---------------------------------------------------------------- records ---

inline constexpr uint32_t kStageModelHeapBytes = 1572864;
inline constexpr int32_t kSwappableModelCount = 6;
inline constexpr int32_t kSwappableGroupWords = 45;

inline constexpr int32_t kStageModelLists = 4;
inline constexpr int32_t kStageModelEntryCapacity = 1024;

// An engine model of the set: the model (one reference), its index (-1
// none) and its flags (ClassifyStageModelEntry).
struct StageModelEntry {
  hxgl::CModelData* model = nullptr;
  int32_t index = -1;
  uint32_t word = 0;
};

// Flags ClassifyStageModelEntry gives an entry.
inline constexpr uint32_t kStageModelEntryOptional = 0x1;  // it has a cloth section
inline constexpr uint32_t kStageModelEntryUse17 = 0x2;     // a material texture of use 17
inline constexpr uint32_t kStageModelEntryUse19 = 0x4;     // a material texture of use 19

// The stage model table, one list for the drawing and the reloads: the
// drawable models (the swappable models' records), the single model used
// in preview and banner mode (the first record: the model display's
// model, a banner battle's banner), and the loaded buffer the models were
// read from with its owner (null: the program heap); for the reloads the
// 45 model group words and the offset table of the models' container
// (LINKDATA file 93, or 65 on the preview screen) once the set loading
// read it, each model one packed sub-file of it.
struct StageModelTable {
  StageModel* models = nullptr;
  int32_t capacity = 0;
  StageModel* single = nullptr;
  int32_t modelCount = 0;
  void* loadedBuffer = nullptr;
  hxgl::IMemoryAllocator* owner = nullptr;
  int32_t id = -1;
  uint8_t loaded = 0;
  uint8_t secondByte = 0;
  uint8_t finished = 0;
  int32_t groupWords[kSwappableGroupWords] = {};
  LinkDataContainer container;
};

struct StageModelSet {
  // The block (null while not prepared) and the heap over it.
  void* arena = nullptr;
  hxgl::CMemoryAllocator heap;
  // The stage's texture entries, the engine models of the model lists
  // (kStageModelEntryCapacity entries once a list was read) with each
  // list's first entry and count, and their total.
  StageTextureEntry* textures = nullptr;
  int32_t textureCount = 0;
  StageModelEntry* models = nullptr;
  int32_t listStarts[kStageModelLists] = {-1, -1, -1, -1};
  int32_t listCounts[kStageModelLists] = {};
  int32_t modelCount = 0;
  // The set's texture context (one reference) and its model table (null:
  // the stage has no stage models to reload).
  hxgl::CDX9TexContext* textureContext = nullptr;
  StageModelTable* table = nullptr;
  StageTexturePool texturePool;
  // The stage models' per-frame render slots.
  StageModelSlotTables slots;
};

// ------------------------------------------------- preparing and releasing ---

// Before a load: ReleaseStageModelSet, then the set's block and heap, and
// the model table with its six records (CreateStageModelTable) when the
// stage asks for it: a battle stage (IsBattleStage), a screen that shows models without a
// stage, or game-mode flag 0x1000. False, with nothing held, when the
// program heap or the block has no room.
bool PrepareStageModelSet(StageModelSet* set);
// The stage's reader step removed; the table's models reset (the single
// one on a preview screen or in banner mode); the texture context, the
// model entries, the texture entries, the texture pool and the model
// table released, then the heap detached and the block freed. Nothing
// for a set that was never prepared.
void ReleaseStageModelSet(StageModelSet* set);
// Every model entry's reference released (index -1, word 0), the counts
// and the list starts and counts cleared.
void ReleaseStageModelEntries(StageModelSet* set);
// Every texture entry cleared (the textures belong to the set's texture
// context), the count 0.
void ReleaseStageModelTextures(StageModelSet* set);
// The texture pool's default context stops pointing at the pool's 4 x 4
// default texture (its first entry cleared; the texture itself stays
// held). Nothing for null or a set whose pool was not built. The stage
// set form acts on the set's model set (slot 5).
void ResetPoolDefaultWord(StageModelSet* set);
void ResetPoolDefaultWord(StageSet* set);

// --------------------------------------------------------- the model lists ---
// A container of model lists: a 32-bit count (at most four lists), that
// many 32-bit sizes, then the lists, the first at the next 16-byte
// boundary after the sizes and each further one at the next 16-byte
// boundary after the one before. Releases the model entries first; a
// count of 0 loads nothing and succeeds. False at the first list that
// fails (the models read so far stay), and for a container whose count,
// sizes or lists do not fit in `size` bytes.
bool LoadStageModelLists(StageModelSet* set, const uint8_t* data, uint32_t size);
// One model list: 8 bytes skipped, a 32-bit model count, 4 bytes skipped,
// then the models as the engine model reader reads them (under the
// graphics device's lock, from the set's heap). False for an empty list,
// a list index outside 0..3, a count that would bring the set's total to
// 1,024 or more, or a model that cannot be read; the models read before
// it stay and count.
bool LoadStageModelList(StageModelSet* set, int32_t list, const uint8_t* data, uint32_t size);
// Flags of an entry from its model: kStageModelEntryOptional when the
// model has a cloth, verlet cloth or skinned cloth section; the use bits
// when a material's texture element carries the use word 17 or 19 at its
// byte 4 (the scan stops once both are found).
void ClassifyStageModelEntry(StageModelEntry* entry);

// --------------------------------------------------------- the model table ---
// All words zero, id -1, no owner, loaded flag and second byte 0.
void InitStageModelTable(StageModelTable* table);
// Every model released (its model reference and motions dropped, its
// state reset), then the loaded buffer given back
// (ReleaseStageModelTableBuffer); owner null, id -1.
void ReleaseStageModelTable(StageModelTable* table);
// When the loaded flag is set: the buffer back to its owner (the program
// heap without one), the flag and the second byte cleared.
void ReleaseStageModelTableBuffer(StageModelTable* table);
// The table's models from a buffer: 8 bytes skipped, the 32-bit count,
// then ReadStageModels.
bool LoadStageModelTable(uint32_t size, const uint8_t* data, StageModelTable* table);
// False for count 0, a table without models or a count above its
// capacity; the model count := count; each model read by the engine model
// reader (under the device lock) is bound to StageModel i, which takes its
// own reference. False at the first that cannot be read.
bool ReadStageModels(int32_t count, StageModelTable* table, hxgl::IInputStream* stream,
                     hxgl::IMemoryAllocator* allocator);
// A table of `capacity` models from the set's heap, each as made (request
// time 0, pending and request index -1, no request, no flags), all
// counted, the first one its single model, installed as the set's table
// (an old one released first). False when the heap has no room.
bool CreateStageModelTable(StageModelSet* set, int32_t capacity);
// The model table's StageModel n (the single model in preview or banner
// mode); the reset of StageModel n of a table and of the active set's
// single model.
StageModel* GetStageModelOfSet(const StageModelSet* set, int32_t n);
void ResetStageModelByIndex(StageModelTable* table, int32_t n);
void ResetActiveSingleModel();

// Every model of the four lists handed to the scene draw manager; then,
// on large stages, on a preview screen or in banner mode, the stage
// models finished (FinishStageModels).
void AddStageModelSetToScene(StageModelSet* set);
// Outside preview and banner mode every model of the table finished
// (StageServices::finishStageModel), else the single model.
void FinishStageModels(StageModelTable* table);
// Run as a stage model is finished: every model of the table has its
// materials bound to the scene's material table
// (StageServices::bindSceneMaterials), and the table is marked finished.
// A model without engine model stops the binding: the table is marked not
// finished and the answer is false. A table without models is finished
// (true); a null table gives false.
bool BindStageModelMaterials(StageModelTable* table);

// -------------------------------------------------------------- the lookups ---
// Outside preview and banner mode model n of the set's table, else the
// single model: its texture context when it is not empty, has a model and
// is ready; null otherwise. GetStageModelTexture: its texture entry i when
// i is below its texture count.
hxgl::CDX9TexContext* GetStageModelTextures(int32_t n, const StageModelSet* set);
StageTextureEntry* GetStageModelTexture(int32_t n, const StageModelSet* set, int32_t i);
// For a stage object's model link: model indices 0..5 ask the two above
// on the active model set; any other the set's texture context / its
// texture entry `part` when below the texture count.
hxgl::CDX9TexContext* GetStageObjectTextures(int32_t modelIndex);
StageTextureEntry* GetStageObjectTexture(int32_t modelIndex, int32_t part);
// StageModel n of the active model set (null outside its table): the
// record a model load request for n fills and its completion finishes.
StageModel* GetActiveStageModel(int32_t n);

// ------------------------------------------------ the swappable models' reloads
// The model table's records released with their motions and the
// models' container (on a preview screen or with game-mode flag 0x1000
// only the first record was in use), then the table freed.
void ReleaseSwappableModels(StageModelSet* set);

// `count` records from the allocator, each as made (request time 0,
// pending and request index -1, no request, no flags); null when it has
// no room.
StageModel* CreateSwappableModels(int32_t count, hxgl::IMemoryAllocator* allocator);
void DestroySwappableModels(StageModel* records, hxgl::IMemoryAllocator* allocator);
// One record emptied for its next model: its draw-list heads cleared and
// its texture overrides handed back (StageModel::ResetRenderState), its
// motions and its model data dropped, not ready, no flags. The record's
// request words stay, so a queued reload still finds it.
void ReleaseSwappableModel(StageModel* model);

// Under the stage lock, on a battle stage or a preview screen only: every
// record of the set's table that asks for a reload (kSwappableRequest),
// whose last request has left the queue and which was last used at least
// five screen frames ago gets its reload queued (QueueSwappableReload).
// True always.
bool RefreshStageObjectOwners(StageModelSet* set);
// The reload of one record, under the stage lock: its pending index
// becomes its request index, the pending index -1, the flag word
// kSwappableQueued, and a request of kind 2 carrying the request index is
// queued, its id stored. True when a request was queued (the record keeps
// its new state either way). While the record's last reload is still
// queued or running nothing is touched and the answer is false: its step
// on the background reader owns the record until the job is over.
bool QueueSwappableReload(StageModelTable* table, int32_t entry);
