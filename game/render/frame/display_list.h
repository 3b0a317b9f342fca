#pragma once
// Scene coordinators and display lists: how a drawn model's mesh parts
// reach the drawing thread.
//
// Sections: entry records, the coordinator (collection and depth sort),
// the display list (three frame blocks drawn by the drawing thread), the
// fill that hands a sorted coordinator to a display list.
//
// A coordinator collects the nodes of the models visible this frame,
// counts their mesh parts per shader slot and, once sorted, holds one
// entry array: the opaque entries grouped by ascending slot (each group
// near to far), then the translucent ones grouped by ascending slot (each
// group far to near). The stepping thread fills and sorts it; the fill
// copies its visible windows into frame memory of one render-queue block,
// where the drawing thread reads them through a display list while the
// coordinator is already refilled for the next frame.
//
// The code is the same for every drawn object kind (actors, stage objects,
// stage cloth, actor cloth); what differs per kind is the run that draws
// an entry window, which the kind's owner hands over in the draw context.

#include <cstdint>

#include "engine/scene/model_draw.h"
#include "game/render/frame/frame_arena.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CModelObject;
class CScene;
class CShader;
class IMemoryAllocator;
}  // namespace hxgl
struct ShaderSlotTable;
struct PrimSkinInstance;

// ------------------------------------------------------------ entry records

inline constexpr uint32_t kPrimShaderSlots = 256;

// The part of a mesh the draw code reads.
struct PrimMesh {
  int16_t materialIndex = 0;  // shader slot = node's shader base + this
  uint8_t cullMode = 0;       // 0: the cull mode the run started with
  int16_t kind = 0;            // 0 and 2 static, 1 skinned
  int32_t paletteWord = 0;     // bit 15: the parent's palettes; low 15 bits the index
  const hxgl::S_NAMED_MESH* named = nullptr;  // the model's mesh the draw issues
};

// The shader slot of a mesh under a node or record's shader base, or -1
// when it lies outside the slots: the sort refuses such a node, the runs
// draw such an entry with no shader.
inline int32_t PrimShaderSlot(uint16_t shaderBase, const PrimMesh& mesh) {
  const int32_t slot = int32_t{shaderBase} + mesh.materialIndex;
  return slot >= 0 && slot < static_cast<int32_t>(kPrimShaderSlots) ? slot : -1;
}

struct PrimSetNode;
class CSceneCoordinatorTemplate;

// ----------------------------------------------------------- owner counters

// Counter cells of an owner record: pass * 8 + layer (the node's mesh
// level), passes 0 and 1, layers 0..7.
inline constexpr uint32_t kPrimCounterLayers = 8;
inline constexpr uint32_t kPrimCounterCells = 2 * kPrimCounterLayers;
// The first accumulated counter of a record the sort has not set up yet.
inline constexpr int16_t kPrimCountersUnset = -1;

// What a primitive owner keeps per display list that holds its nodes, so
// that the draw can batch the repeated copies of one primitive: per cell
// the nodes still waiting in the list, the copies drawn before, and the
// copies emitted since the last drawn one. Taken from the list's scratch
// stack when the owner's first node of the frame is added; the sort drops
// it from the owner's chain once its last node is emitted.
struct PrimOwnerCounters {
  int16_t pending[kPrimCounterCells] = {};
  int16_t accumulated[kPrimCounterCells] = {};
  int16_t thisPass[kPrimCounterCells] = {};
  const CSceneCoordinatorTemplate* list = nullptr;
  PrimOwnerCounters* next = nullptr;
  int16_t pendingTotal = 0;
};

// A primitive owner that keeps counters: its chain of records (one per
// list), the value its nodes carry, and the check the sort asks whether a
// node is drawn (null: every node is). A node the check refuses still
// takes its entries, with a null draw record, and its copy is counted into
// the next drawn node of the cell.
struct PrimCounterOwner {
  PrimOwnerCounters* chain = nullptr;
  uint32_t value = 0;
  bool (*isVisible)(const PrimCounterOwner* owner, const PrimSetNode* node) = nullptr;
  void* user = nullptr;
};

// One per collected node, shared by the node's entries.
// The engine draw state inside it (bone matrices, palette buffer, the two
// passes' instance ranges, palette rows and skinning mode) is what the
// mesh draw reads; the runs also compare it with the previous entry's to
// skip repeated palette uploads.
struct PrimDrawRecord {
  hxgl::S_SG_PRIMSET_DRAW_STATE state{};
  const float* colour = nullptr;  // RGBA multiplier; null: 1, 1, 1, 1
  uint16_t flags = 0;             // low 4 bits blend mode; 0x10, 0x20, 0x40
  uint16_t shaderBase = 0;
  hxgl::CModelObject* modelObject = nullptr;
  const PrimSkinInstance* skin = nullptr;  // the skinned draws' palettes, or null
  // The node's copies of its owner's primitive: how many this draw stands
  // for (the refused ones before it in its cell included) and how many
  // the owner's earlier draws of the cell took. A node without owner
  // counters stands for itself alone.
  int16_t passCount = 1;
  int16_t drawnBefore = 0;
  uint32_t ownerValue = 0;
};

// Flag-word bits of a record.
inline constexpr uint16_t kPrimBlendModeMask = 0x0F;
inline constexpr uint16_t kPrimNoMeshOption = 0x10;
inline constexpr uint16_t kPrimTwoSidedOpaque = 0x20;
inline constexpr uint16_t kPrimTwoSidedTranslucent = 0x40;

// One mesh part to draw; entries with a null record draw nothing.
struct PrimSetEntry {
  const PrimMesh* mesh;
  PrimDrawRecord* record;
};

inline constexpr uint16_t kPrimDrawSplit = 0;        // first opaqueCount meshes opaque, the rest translucent
inline constexpr uint16_t kPrimDrawTranslucent = 1;  // every mesh translucent
inline constexpr uint16_t kPrimDrawOpaque = 2;       // every mesh opaque

// A collected model: built by the model code in the caller's scratch
// stack; the coordinator writes only its depth and link.
struct PrimSetNode {
  const PrimMesh* meshes = nullptr;  // the drawn mesh set
  uint16_t meshCount = 0;
  uint16_t opaqueCount = 0;
  uint16_t drawMode = kPrimDrawSplit;
  uint16_t shaderBase = 0;
  uint16_t flags = 0;        // the draw record's flag word
  uint8_t meshLevel = 0;
  uint8_t modelIndex = 0;
  float depth = 0.0f;        // view depth, or the bucket's key
  const float* colour = nullptr;
  hxgl::CModelObject* modelObject = nullptr;
  const PrimSkinInstance* skin = nullptr;
  hxgl::S_SG_PRIMSET_DRAW_STATE state{};  // the model instance's draw values
  PrimSetNode* next = nullptr;
  // Set by the caller when the primitive's owner keeps counters; the
  // coordinator fills the other two when it takes the node.
  PrimCounterOwner* counterOwner = nullptr;
  PrimOwnerCounters* counters = nullptr;
  uint32_t ownerValue = 0;
};

// ------------------------------------------------------ primitive counts

// The counts a display list is sized from before it is filled: one counter
// per shader slot for opaque sets (first bank) and one per slot for
// translucent sets (second bank), then the two banks' totals, and the
// number of models counted.
inline constexpr uint32_t kPrimCountSecondBank = kPrimShaderSlots;
inline constexpr uint32_t kPrimCountOpaqueTotal = 2 * kPrimShaderSlots;
inline constexpr uint32_t kPrimCountTranslucentTotal = kPrimCountOpaqueTotal + 1;
inline constexpr uint32_t kPrimCountCells = kPrimCountTranslucentTotal + 1;

class CDisplayListMgr {
 public:
  struct SPrimCounts {
    uint32_t drawCount = 0;
    uint32_t counters[kPrimCountCells] = {};
  };
  // One model part counted into the list: the draw count grows by one,
  // and each of the part's mesh sets adds one to the counter of its shader
  // slot (the part's shader base + the set's material) in the bank its
  // draw mode puts it in (split: the first opaqueCount sets opaque, the
  // rest translucent; translucent: all in the second bank; opaque: all in
  // the first) and one to that bank's total. Another draw mode counts no
  // set. A set whose slot lies outside the 256 slots adds to its bank's
  // total only: the sort refuses such a node, so no slot is sized for it.
  static void AddModelPrimCounts(SPrimCounts* list, const PrimSetNode* part);
};

// A word stack owned by the caller; nodes are taken from its top and the
// caller gives them back once the coordinators taking them are sorted.
struct DrawScratchStack {
  uint32_t* base = nullptr;
  uint32_t used = 0;      // words handed out
  uint32_t capacity = 0;  // words

  // `words` more words, or null (nothing taken) when they do not fit.
  uint32_t* Take(uint32_t words);
  // Room for one node, its start raised to the node's alignment; null
  // when the stack is exhausted.
  PrimSetNode* TakeNode();
  // Gives back the words handed out since `mark` (a former `used`).
  void PopTo(uint32_t mark) { used = mark < used ? mark : used; }
};

// ---------------------------------------------------------------- coordinator

inline constexpr int32_t kCoordinatorClosed = -1;

// The per-entry draw of a drawn object kind (prim_draw_run.h): records the
// entry in the run's draw state and draws its mesh with the begun shader.
using PrimEntryDrawFn = void (*)(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState,
                                 hxgl::CDX9GraphicsDevice* device, hxgl::CShader* shader);

class CSceneCoordinatorTemplate {
 public:
  CSceneCoordinatorTemplate() = default;
  ~CSceneCoordinatorTemplate() { Release(); }
  CSceneCoordinatorTemplate(const CSceneCoordinatorTemplate&) = delete;
  CSceneCoordinatorTemplate& operator=(const CSceneCoordinatorTemplate&) = delete;

  // The shader-grouped runs (prim_draw_run.cpp) over a sorted entry
  // window with the kind's per-entry draw: strided runs take each entry's
  // shader from the scene's rows, direct runs from its direct shaders.
  // `drawState` is the caller's; its pass word says opaque (0) or
  // translucent (1).
  static void DrawRun(hxgl::CScene* context, const PrimSetEntry* entries, uint32_t count,
                      hxgl::S_SG_PRIMSET* drawState, PrimEntryDrawFn draw);
  static void DrawRunDirect(hxgl::CScene* context, const PrimSetEntry* entries, uint32_t count,
                            hxgl::S_SG_PRIMSET* drawState, PrimEntryDrawFn draw);

  // One zeroed block for the bucket heads, the entries and the records from
  // `allocator` (the engine's system allocator when null), tag 7; frees the
  // old block first. False, with no block, when it cannot be had. Closed.
  bool Init(uint32_t newEntryCapacity, hxgl::IMemoryAllocator* newAllocator, uint32_t newBucketCount,
            uint32_t newRecordCapacity);
  // 1,024 entries, one bucket, 512 records.
  bool InitDefault(hxgl::IMemoryAllocator* newAllocator) { return Init(1024, newAllocator, 1, 512); }
  // Frees the block through the allocator that made it.
  void Release();
  // Opens a closed coordinator for a new collection (an open one is left
  // as it is).
  void Reset(DrawScratchStack* stack);
  // A node of the collection into `bucket` with the bucket's depth key.
  // Nothing when the coordinator is closed or has no block, the bucket is
  // out of range, or the node's meshes would pass the entry capacity (the
  // surplus model is dropped whole).
  bool AddNode(PrimSetNode* node, uint32_t bucket);
  // The same for a node keyed by its view depth: it waits in the depth
  // list until the sort places it by the frame's depth range.
  bool AddDepthNode(PrimSetNode* node, float depth);
  // Places a depth-list node by (depth - depthMin) x scale and answers the
  // next node of the depth list.
  PrimSetNode* InsertDepthNode(PrimSetNode* node, float scale);
  // A fresh node from the collection's scratch stack; null when the
  // coordinator is closed, has no stack or the stack is exhausted.
  PrimSetNode* TakeNode();
  // Closes an open coordinator without sorting it: its nodes are dropped
  // (bucket heads and depth list emptied) and their owner records leave
  // the owners' chains, so that neither points into scratch words given
  // back. A closed coordinator is left alone.
  void Abandon();

  bool IsOpen() const { return state >= 0; }
  bool HasBlock() const { return block != nullptr; }
  uint32_t OpaqueWindow() const;
  uint32_t TranslucentWindow() const;

  hxgl::IMemoryAllocator* allocator = nullptr;
  void* block = nullptr;
  PrimSetNode** buckets = nullptr;
  uint32_t bucketCount = 0;
  int32_t state = kCoordinatorClosed;
  uint32_t opaqueCounts[kPrimShaderSlots] = {};
  uint32_t translucentCounts[kPrimShaderSlots] = {};
  uint32_t opaqueTotal = 0;
  uint32_t translucentTotal = 0;
  uint32_t entryCapacity = 0;
  PrimSetEntry* entries = nullptr;
  PrimDrawRecord* records = nullptr;
  uint32_t recordCount = 0;
  uint32_t recordCapacity = 0;
  uint32_t opaqueFirst = 0;
  uint32_t opaqueMax = 0;
  uint32_t translucentFirst = 0;
  uint32_t translucentMax = 0;
  float bucketStep = 0.0f;
  DrawScratchStack* scratch = nullptr;
  PrimSetNode* depthNodes = nullptr;
  float depthMax = 0.0f;
  float depthMin = 0.0f;
  uint32_t depthNodeCount = 0;
  // The two cull flags the owner sets per list: translucent sets keep the
  // cull mode, and opaque sets cull clockwise (else none). The shadow kinds
  // and the actor draw sets (CSceneCoordinatorCloth) both keep theirs here.
  uint8_t keepCull = 0;
  uint8_t cullOpaque = 0;

 private:
  void CountNode(const PrimSetNode* node);
  // The node's record in its owner's chain for this coordinator (made
  // from the scratch stack at the chain's head when missing), its pending
  // counts raised. Without room for a record the node goes without.
  void CountInOwner(PrimSetNode* node);
};

// Sorts an open coordinator into its entry array and closes it: the depth
// nodes into buckets, then every bucket near to far, each node's meshes by
// its draw mode with one draw record. A closed coordinator is left alone.
// Records past the capacity, and nodes their owner's check refuses, leave
// their node's entries with a null record.
void DepthBucketSortDisplayList(CSceneCoordinatorTemplate* list);

// ------------------------------------------------------------- display list

inline constexpr uint32_t kDisplayListBlocks = 3;

// Draws one window of entries with the kind's run (pass 0 opaque, 1
// translucent). `direct` picks the kind's direct run over the strided one.
struct PrimDrawContext;
using PrimSetRunFn = void (*)(const PrimDrawContext* context, const PrimSetEntry* entries, uint32_t count,
                              uint32_t pass);

// What a drawing slot draws with: the device whose cached states it sets,
// the shader slot table, and the kind's two runs (strided: grouped by
// shader slot; direct: entry by entry). A run left null draws nothing.
struct PrimDrawContext {
  hxgl::CDX9GraphicsDevice* device = nullptr;
  ShaderSlotTable* shaders = nullptr;
  PrimSetRunFn stridedRun = nullptr;
  PrimSetRunFn directRun = nullptr;
  void* user = nullptr;
};

struct SDisplayList {
  const PrimSetEntry* opaqueEntries[kDisplayListBlocks] = {};
  const PrimSetEntry* translucentEntries[kDisplayListBlocks] = {};
  const PrimDrawRecord* records[kDisplayListBlocks] = {};
  uint32_t opaqueCount[kDisplayListBlocks] = {};
  uint32_t translucentCount[kDisplayListBlocks] = {};
  const PrimSetEntry* extraEntries[kDisplayListBlocks] = {};
  uint32_t extraCount[kDisplayListBlocks] = {};

  // Slots in order; i is the frame block (taken mod 3). Each drawing slot
  // does nothing, not even a state change, when its window is empty.
  void ClearBlock(uint32_t i);                                                  // 1
  void ClearAll();                                                              // 2
  void DrawOpaque(uint32_t i, const PrimDrawContext& context) const;            // 3
  void DrawOpaqueCutout(uint32_t i, const PrimDrawContext& context) const;      // 4
  void DrawTranslucentBlended(uint32_t i, const PrimDrawContext& context) const;  // 5
  void DrawTranslucentCutout(uint32_t i, const PrimDrawContext& context) const;   // 6
  void DrawOpaqueDirect(uint32_t i, const PrimDrawContext& context) const;      // 7
  void DrawExtraDirect(uint32_t i, const PrimDrawContext& context) const;       // 8
  void DrawOpaqueAndTranslucent(uint32_t i, const PrimDrawContext& context) const;  // 9
  bool HasEntries(uint32_t i) const;                                            // 10
};

// ------------------------------------------------------------------- the fill

// Copies the coordinator's visible windows and the records it wrote into
// `arena` and points element i of the list at the copies (entries moved to
// the copied records). Empty windows store null and 0; a copy that does
// not fit the arena stores null and 0 for its part.
void FillDisplayList(FrameArena* arena, const CSceneCoordinatorTemplate* coordinator, uint32_t i,
                     SDisplayList* list);
