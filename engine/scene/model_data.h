#pragma once
// hxgl::CModelData: a "_M1G" model file as it lives in memory, read by
// CreateFromStream into one block sized from the file's "FM1G" counts.
//
// Sections: the in-memory records, the creation callback, the model data,
// instancing, the name hash.
//
// Lists and record heads grow from the front of the block, bulk arrays
// (skeleton tables, bones, matrices, boxes, cloth and hair arrays) and the
// shader parameter values from the back; a file whose content needs more
// room than its counts promise is refused before anything is written past
// the room it was given. Vertex and index data go straight into device
// streams. A list is null when its chunk or section is absent.

#include <cstddef>
#include <cstdint>

#include "engine/core/functor_name_hash.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_vertex_declaration.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9IndexStream;
class CDX9VertexStream;
class IInputStream;
class IMemoryAllocator;

// ------------------------------------------------- the in-memory records ---

// A counted run of entries inside the model's block.
template <typename T>
struct S_MODEL_LIST {
  uint32_t count = 0;
  T* entries = nullptr;
  T* Get(uint32_t i) const { return i < count ? entries + i : nullptr; }
};

// One bone palette entry as the file stores it. Bit 31 of the bind index
// selects the base model's bind table; bit 31 of a node index selects the
// parent object's bone matrices.
struct S_BONE_PALETTE_ENTRY {
  int32_t bindIndex;
  uint32_t nodeA;
  uint32_t nodeB;
};
static_assert(sizeof(S_BONE_PALETTE_ENTRY) == 12);
static_assert(offsetof(S_BONE_PALETTE_ENTRY, nodeA) == 4);
static_assert(offsetof(S_BONE_PALETTE_ENTRY, nodeB) == 8);

inline constexpr uint32_t kModelBaseBit = 0x80000000u;

struct S_MODEL_BONE_PALETTE {
  uint32_t entryCount;
  S_BONE_PALETTE_ENTRY* entries;
};

struct S_MODEL_INDEX_BUFFER {
  uint32_t offset;
  CDX9IndexStream* stream;
};

struct S_MODEL_VERTEX_BUFFER {
  uint32_t stride;
  uint32_t offset;
  CDX9VertexStream* stream;
};

struct S_MODEL_VERTEX_LAYOUT {
  CDX9VertexDeclaration* declaration;
  uint32_t bufferCount;
  uint32_t* bufferIndices;
};

// The file's vertex and index buffer headers; the flags word reads as 0 in
// geometry chunks older than "1400".
struct S_MODEL_VERTEX_BUFFER_HEADER {
  uint32_t unused;
  uint32_t stride;
  uint32_t vertexCount;
  uint32_t flags;
};
struct S_MODEL_INDEX_BUFFER_HEADER {
  uint32_t indexCount;
  uint32_t widthBits;
  uint32_t flags;
};

// Shader state records and bind matrices are 64-byte records.
struct S_MODEL_RECORD64 {
  uint32_t words[16];
};
static_assert(sizeof(S_MODEL_RECORD64) == 64);

// Binding word: low 16 bits the kind, high 16 bits the parameter handle.
enum MODEL_PARAM_BINDING_ID : uint16_t {
  MODEL_PARAM_CONSTANTS = 0,
  MODEL_PARAM_SHADER_SPECIFIC = 1,
  MODEL_PARAM_OVERRIDABLE = 2,
};
inline constexpr uint16_t kModelParamUnbound = 0xFFFF;

struct S_MODEL_SHADER_PARAM {
  uint32_t valueSize;
  uint32_t nameSize;
  uint32_t binding;
  uint32_t type;   // low 16 bits the value type, high 16 the element count
  const char* name;
  uint8_t* values;
};

struct S_MODEL_PARAM_SET {
  uint32_t count;
  S_MODEL_SHADER_PARAM* params;
};

// Handed whole to the shader as its material description.
struct S_MODEL_MATERIAL {
  uint16_t textureCount;
  uint16_t valueA;
  uint16_t valueB;
  uint16_t zero;
  uint8_t textures[16][12];  // the first uint16 of each is the texture index
};
static_assert(sizeof(S_MODEL_MATERIAL) == 200);
inline constexpr uint32_t kModelMaxMaterialTextures = 16;

struct S_MODEL_DRAW_RECORD {
  uint32_t primitiveKind;  // 0 points .. 5 triangle fan
  uint32_t firstVertex;
  uint32_t vertexCount;
  uint32_t firstIndex;
  uint32_t indexCount;
};
static_assert(sizeof(S_MODEL_DRAW_RECORD) == 20);

enum MESH_PART_WORD_ID : uint32_t {
  MESH_PART_FLAGS = 0,        // bit 0 own state record, bit 1 no palette
  MESH_PART_LAYOUT = 1,
  MESH_PART_PALETTE = 2,
  MESH_PART_STATE_RECORD = 3,
  MESH_PART_OPTION = 4,
  MESH_PART_PARAM_SET = 5,
  MESH_PART_MATERIAL = 6,
  MESH_PART_INDEX_BUFFER = 7,
  MESH_PART_DRAW_COUNT = 8,
};
inline constexpr uint32_t kMeshPartOwnStateRecord = 1u;
inline constexpr uint32_t kMeshPartNoPalette = 2u;

struct S_MODEL_MESH_PART {
  uint32_t words[9];
  S_MODEL_DRAW_RECORD* draws;
};

// Scale (three floats) and the parent bone (-1 for a root), the rotation
// quaternion, the translation.
struct S_MODEL_BONE {
  float scale[3];
  int32_t parent;
  float rotation[4];
  float translation[4];
};
static_assert(sizeof(S_MODEL_BONE) == 48);

struct S_MODEL_SKELETON {
  uint32_t boneOffset;
  uint32_t word;             // bit 0 scaled bones, bits 1-15 the layer
  uint16_t boneCount;
  uint16_t mapLength;
  uint16_t layerCount;
  uint16_t activeBoneCount;  // the bones that poses and palettes process
  uint16_t* nodeMap;         // node id -> bone, 0xFFFF for none
  uint16_t* layers;
  S_MODEL_BONE* bones;
};
inline constexpr uint32_t kModelMaxSkeletons = 8;

inline constexpr uint16_t kSceneNodeUnresolved = 0xFFFF;
inline constexpr uint16_t kClothRefFromBase = 0x8000;
inline constexpr uint16_t kClothRefVerletFirst = 10000;

struct S_NAMED_MESH {
  uint32_t hash;        // HashModelName of the file's name
  uint16_t sceneNode;   // written by the scene's node resolution
  uint16_t value;
  uint8_t value8;
  uint8_t ordinal;
  uint16_t clothRef;
  uint32_t paletteOffset;
  uint32_t partCount;
  uint32_t* parts;
};

struct S_MESH_GROUP {
  S_MODEL_SKELETON* skeleton;
  uint32_t kind;      // 0 primary, 1 secondary
  uint8_t flag;       // bit 31 of the file's group word
  uint32_t c1;
  uint32_t c2;
  uint32_t paletteTotal;
  // Own first bind index, own index count, base first index, base count
  // (-1 / 0 when none); computed for files with 20-byte group records.
  int32_t words[4];
  S_NAMED_MESH* meshes;  // c1 + c2
};

struct S_MESH_GROUP_LIST {
  uint32_t total;
  uint32_t primaryCount;
  uint32_t secondaryCount;
  uint32_t firstPrimary;
  uint32_t firstSecondary;
  S_MESH_GROUP* groups;  // in file order; each kind's run stands together
};

struct S_MODEL_BOX {
  float values[24];  // centre 0-3, half extents 4-6, axes at 8, 12, 16, 20-23 as read
};
static_assert(sizeof(S_MODEL_BOX) == 96);

struct S_MODEL_BOX_GROUP {
  uint32_t value;
  uint32_t boxCount;
  S_MODEL_BOX* boxes;
};

struct S_MODEL_EXTRA_NODE {
  int32_t words[12];
};
static_assert(sizeof(S_MODEL_EXTRA_NODE) == 48);

struct S_MODEL_EXTRA_NODES {
  uint32_t recordCount;
  uint32_t anyNegative;  // a record's first or second word is negative
  S_MODEL_EXTRA_NODE* records;
};

// A cloth or hair record: the record's words as read (missing words 0),
// then the addresses of its arrays in the file's order.
template <uint32_t kWords, uint32_t kArrays>
struct S_MODEL_SIM_RECORD {
  uint32_t words[kWords];
  uint8_t* arrays[kArrays];
};
using S_MODEL_CLOTH_RECORD = S_MODEL_SIM_RECORD<25, 5>;      // "ONUN" kind 1
using S_MODEL_PONYTAIL_RECORD = S_MODEL_SIM_RECORD<20, 2>;   // "ONUN" kind 2
using S_MODEL_VERLET_RECORD = S_MODEL_SIM_RECORD<25, 4>;     // "VNUN"
using S_MODEL_HAIR_RECORD = S_MODEL_SIM_RECORD<13, 1>;       // "RIAH"
struct S_MODEL_SKINNED_CLOTH_RECORD : S_MODEL_SIM_RECORD<48, 8> {  // "SNUN"
  // The record's own range {0, word 2 - 1}, array 7's storage when word 7
  // is zero.
  uint32_t ownRange[2];
};

// Cloth collision shapes hung on model nodes: an item places a unit shape
// (0 sphere, 1 cylinder, 2 none, 3 plane, 4 inner sphere) on a node; the
// remaining words are read by the shape kernels.
struct S_CLOTH_ATTACHMENT_ITEM {
  uint32_t shapeKind;
  int32_t node;  // bit 31: the attached sub-model's node
  uint32_t words[6];
  S_MATRIX44 local;
};
static_assert(sizeof(S_CLOTH_ATTACHMENT_ITEM) == 96);
static_assert(offsetof(S_CLOTH_ATTACHMENT_ITEM, local) == 32);

// Kind 1: carried by the owner model's own nodes; other kinds are attached
// later with a provider the caller names.
struct S_CLOTH_ATTACHMENT_GROUP {
  uint32_t kind;
  uint32_t itemCount;
  S_CLOTH_ATTACHMENT_ITEM* items;
};

struct S_CLOTH_ANCHOR {
  int32_t node;
  int32_t unused;
  int32_t paletteSlot;
};
static_assert(sizeof(S_CLOTH_ANCHOR) == 12);

struct S_CLOTH_ANCHOR_LIST {
  uint32_t count;
  S_CLOTH_ANCHOR* anchors;
};

// ------------------------------------------------- the creation callback ---

// Makes the device streams of the vertex and index buffers and fills them
// from the input stream; *bytesRead reports how much of the stream it read.
class ICreateModelDataCallBack {
 public:
  virtual ~ICreateModelDataCallBack() = default;
  virtual bool CreateVertexStream(S_MODEL_VERTEX_BUFFER* out, uint32_t* bytesRead,
                                  const S_MODEL_VERTEX_BUFFER_HEADER* header,
                                  IInputStream* stream, CDX9GraphicsDevice* device) = 0;
  virtual bool CreateIndexStream(S_MODEL_INDEX_BUFFER* out, uint32_t* bytesRead,
                                 const S_MODEL_INDEX_BUFFER_HEADER* header, IInputStream* stream,
                                 CDX9GraphicsDevice* device) = 0;
};

// The largest vertex or index buffer a model file may ask for: the stream
// is created before its data is read, so a damaged header must not make
// the device reserve gigabytes first.
inline constexpr uint64_t kModelMaxStreamBytes = 64u << 20;

// Locks each new stream whole and reads the data straight into it.
class CDefaultCreateModelDataCallBack : public ICreateModelDataCallBack {
 public:
  bool CreateVertexStream(S_MODEL_VERTEX_BUFFER* out, uint32_t* bytesRead,
                          const S_MODEL_VERTEX_BUFFER_HEADER* header, IInputStream* stream,
                          CDX9GraphicsDevice* device) override;
  bool CreateIndexStream(S_MODEL_INDEX_BUFFER* out, uint32_t* bytesRead,
                         const S_MODEL_INDEX_BUFFER_HEADER* header, IInputStream* stream,
                         CDX9GraphicsDevice* device) override;
};

// ------------------------------------------------------- the model data ---

inline constexpr uint32_t kModelMaxInstanceStreams = 4;
inline constexpr uint32_t kModelMaxLayoutElements = 16;

class CModelData : public CResource {
 public:
  // Null on any refusal, with nothing left allocated; a model data with
  // count 1 otherwise. Null allocator: the system's; null callback: the
  // default one.
  static CModelData* CreateFromStream(IInputStream* stream, CDX9GraphicsDevice* device,
                                      IMemoryAllocator* allocator,
                                      ICreateModelDataCallBack* callback);

  // Slot 2: releases the streams and declarations and returns the block.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Appends the instance elements to every layout, once; see
  // model_data.cpp for what refuses.
  bool SetupInstancing(const S_DX9_GD_VERTEX_ELEMENT* elements, uint32_t count,
                       uint32_t maxInstances);
  uint32_t GetMaxInstanceCount() const;

  const S_MESH_GROUP* GetGroup(uint32_t i) const {
    return meshGroups == nullptr || i >= meshGroups->total ? nullptr : meshGroups->groups + i;
  }

  IMemoryAllocator* allocator = nullptr;
  CSafeResource* extra = nullptr;  // optional reference, released with the model
  S_VECTOR4 boundsMin;         // the file's two corners, w = 1
  S_VECTOR4 boundsMax;
  S_MESH_GROUP_LIST* meshGroups = nullptr;
  S_MODEL_LIST<S_MODEL_INDEX_BUFFER>* indexBuffers = nullptr;
  S_MODEL_LIST<S_MODEL_VERTEX_BUFFER>* vertexBuffers = nullptr;
  S_MODEL_LIST<S_MODEL_VERTEX_LAYOUT>* layouts = nullptr;
  S_MODEL_LIST<S_MATRIX44>* bindMatrices = nullptr;
  S_MODEL_LIST<S_MODEL_BONE_PALETTE>* palettes = nullptr;
  S_MODEL_LIST<S_MODEL_RECORD64>* stateRecords = nullptr;
  S_MODEL_LIST<S_MODEL_PARAM_SET>* paramSets = nullptr;
  S_MODEL_LIST<S_MODEL_MATERIAL>* materials = nullptr;
  S_MODEL_LIST<S_MODEL_MESH_PART>* meshParts = nullptr;
  S_MODEL_LIST<S_MODEL_BOX_GROUP>* boxGroups = nullptr;
  S_MODEL_LIST<S_MODEL_PONYTAIL_RECORD>* ponytails = nullptr;
  S_MODEL_LIST<S_MODEL_CLOTH_RECORD>* cloths = nullptr;
  S_MODEL_EXTRA_NODES* extraNodes = nullptr;
  S_MODEL_LIST<S_MODEL_VERLET_RECORD>* verletCloths = nullptr;
  // Instancing: the owned extended layouts (released with the model), -1
  // until set up, the instance streams' slots and strides.
  S_MODEL_LIST<S_MODEL_VERTEX_LAYOUT>* ownedLayouts = nullptr;
  int32_t instancingStatus = -1;
  uint8_t instanceSlots[kModelMaxInstanceStreams] = {};
  uint32_t instanceStrides[kModelMaxInstanceStreams] = {};
  uint32_t maxInstances = 1;
  uint32_t instanceStreamCount = 0;
  S_MODEL_LIST<S_MODEL_SKINNED_CLOTH_RECORD>* skinnedCloths = nullptr;
  S_MODEL_LIST<S_MODEL_HAIR_RECORD>* hairs = nullptr;
  S_MODEL_LIST<S_MODEL_SKELETON>* skeletons = nullptr;
  CDX9GraphicsDevice* device = nullptr;
  // Cloth tables no file chunk carries yet; null from files, filled by
  // whoever builds the data in memory. The owner of the lists frees them.
  S_MODEL_LIST<S_CLOTH_ANCHOR_LIST>* clothAnchorLists = nullptr;
  S_MODEL_LIST<S_CLOTH_ATTACHMENT_GROUP>* clothAttachmentGroups = nullptr;
  S_MODEL_LIST<S_MATRIX44>* inverseBindMatrices = nullptr;

 private:
  friend class CModelDataReader;
  CModelData() = default;
  ~CModelData() override;
  void ReleaseLayouts(S_MODEL_LIST<S_MODEL_VERTEX_LAYOUT>* list);
};

// ------------------------------------------------------------ instancing ---

// The three rows of a 3 x 4 instance matrix on stream 15 (texture
// coordinates 3, 4 and 2); returns 3. `out` holds at least 3.
uint32_t BuildInstanceElements(S_DX9_GD_VERTEX_ELEMENT* out);

// ------------------------------------------------------------- the hash ---

// The name hash of meshes and scene nodes: the engine's one name hash over
// at most 33 characters.
constexpr uint32_t HashModelName(const char* text) { return HashFunctorName(text, 33); }

}  // namespace hxgl
