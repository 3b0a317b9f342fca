/*
 * Keeps one heap block per holder id, filled with textures and layout data from the archive files
 * that a constant table names. Creating a holder allocates the block, enters it in a global
 * pointer array and, where the row says so, loads it; other holders wait for a separate load call.
 * A holder can drop its textures and keep its block, so that a later load fills it again, or be
 * released entirely. The named functions at the end only bind an id to these generic operations.
 */
#include "game/data/state/link_tex_set.h"

// Sections: holder table, sources, pair loading, generic operations, named
// entries.

#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/state/state_services.h"

namespace {

// ------------------------------------------------------------ holder table

constexpr int32_t kNoFile = -1;

// Archive file ids of one texture and its layout data; kNoFile in either place means that there is
// nothing to load.
struct PairFiles {
  int32_t texture;
  int32_t data;
};

struct HolderRow {
  PairFiles a;
  PairFiles b;
  bool loadOnCreate;
  // The start-up holder loads its data only once its first texture is
  // there, yet still tries its second texture.
  bool dataNeedsTextureA;
  // The battle HUD's first sheet reads its layouts only once both of its
  // textures are there.
  bool dataNeedsBothTextures = false;
};

constexpr PairFiles kNoPair{kNoFile, kNoFile};

// Indexed by LINK_TEX_SET_ID, so the rows must stay in the order of that enum. Each pair is
// texture file, then data file: row 25875 takes its textures from 25875 and 25876 and its data
// from 25877 and 25878.
constexpr HolderRow kHolders[LINK_TEX_SET_COUNT] = {
    /* 11    */ {{11, 12}, {13, 14}, true, true},
    /* 27    */ {{27, 28}, {29, 30}, true, false},
    /* spare */ {kNoPair, kNoPair, false, false},
    /* 19    */ {{19, 20}, kNoPair, true, false},
    /* 21    */ {{21, 22}, kNoPair, true, false},
    /* 23    */ {{23, 24}, kNoPair, true, false},
    /* 25    */ {{25, 26}, kNoPair, true, false},
    /* 31    */ {{31, 32}, {33, 34}, true, false},
    /* 36    */ {{36, 37}, kNoPair, true, false},
    /* 25863 */ {kNoPair, {25863, 25864}, true, false},
    /* 25868 */ {{25868, 25869}, {25870, 25871}, true, false},
    /* 25875 */ {{25875, 25877}, {25876, 25878}, false, false},
    /* 25884 */ {{25884, 25885}, kNoPair, true, false},
    /* 25888 */ {{25888, 25889}, kNoPair, false, false},
    /* 28576 */ {{28576, 28577}, {28578, 28579}, true, false, true},
};

// A null entry means that the holder does not exist. A set entry owns its program-heap block until
// ReleaseLinkTexSet.
LinkTexSet* g_linkTexSets[LINK_TEX_SET_COUNT] = {};

bool IsHolderId(int32_t id) { return id >= 0 && id < LINK_TEX_SET_COUNT; }

// ------------------------------------------------------------ pair loading

hxgl::CDX9TexContext* LoadTexture(int32_t fileId) {
  const LinkTexSetSources& sources = GetStateServices().textureHolders;
  if (fileId == kNoFile || sources.loadTexture == nullptr) return nullptr;
  return sources.loadTexture(fileId);
}

// A file that cannot be read, or would not fit, leaves the area zero.
void LoadData(int32_t fileId, uint8_t* area) {
  // Cleared before the early return, so a pair without a data file also ends up zero instead of
  // keeping older contents.
  std::memset(area, 0, LinkTexSet::kDataBytes);
  const LinkTexSetSources& sources = GetStateServices().textureHolders;
  if (fileId == kNoFile || sources.readData == nullptr) return;
  const int32_t size = sources.readData(fileId, area, LinkTexSet::kDataBytes);
  // The negative case is tested first, because -1 cast to unsigned would no longer read as a
  // failure code. The second clearing removes whatever a failed read left behind.
  if (size < 0 || static_cast<uint32_t>(size) > LinkTexSet::kDataBytes) {
    std::memset(area, 0, LinkTexSet::kDataBytes);
  }
}


// Both textures are tried before any data, since the row's conditions look at them. If file 11 is
// missing, file 13 is still tried, but data files 12 and 14 are not read and both data areas stay
// as they were.
void LoadPairs(LinkTexSet* set, const HolderRow& row) {
  set->textureA = LoadTexture(row.a.texture);
  set->textureB = LoadTexture(row.b.texture);
  if (row.dataNeedsTextureA && set->textureA == nullptr) return;
  if (row.dataNeedsBothTextures && (set->textureA == nullptr || set->textureB == nullptr)) return;
  LoadData(row.a.data, set->dataA);
  LoadData(row.b.data, set->dataB);
}

}  // namespace

// ------------------------------------------------------ generic operations

LinkTexSet* GetLinkTexSet(int32_t id) { return IsHolderId(id) ? g_linkTexSets[id] : nullptr; }

bool CreateLinkTexSet(int32_t id) {
  if (!IsHolderId(id)) return false;
  // An existing holder counts as success and is not loaded again, so repeated creation neither
  // leaks a block nor replaces textures.
  if (g_linkTexSets[id] != nullptr) return true;
  // Under the heap's lock: room check, first fit, user pointer raised to 16.
  void* block = GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(sizeof(LinkTexSet)));
  if (block == nullptr) return false;
  // The empty braces zero the whole block, which gives the null textures and zero data areas that
  // loading starts from.
  auto* set = new (block) LinkTexSet{};
  g_linkTexSets[id] = set;
  // The outcome of loading does not affect the result: a holder whose files are all missing still
  // exists.
  if (kHolders[id].loadOnCreate) LoadPairs(set, kHolders[id]);
  return true;
}

void LoadLinkTexSet(int32_t id) {
  LinkTexSet* set = GetLinkTexSet(id);
  // One texture present is enough to skip the load, because LoadPairs overwrites both pointers
  // without dropping what they held.
  if (set == nullptr || set->textureA != nullptr || set->textureB != nullptr) return;
  LoadPairs(set, kHolders[id]);
}

void ReleaseLinkTexSet(int32_t id) {
  LinkTexSet* set = GetLinkTexSet(id);
  if (set == nullptr) return;
  // The textures are dropped while the block still exists, since these calls work on pointers
  // inside it.
  hxgl::HoldTexContext(&set->textureA, nullptr);
  hxgl::HoldTexContext(&set->textureB, nullptr);
  // The entry is cleared before the block is freed, so GetLinkTexSet never hands out freed memory.
  g_linkTexSets[id] = nullptr;
  GetProgramHeap().heap.Free(set);
}

void ReleaseLinkTexSetEntries(int32_t id) {
  LinkTexSet* set = GetLinkTexSet(id);
  if (set == nullptr) return;
  hxgl::HoldTexContext(&set->textureA, nullptr);
  hxgl::HoldTexContext(&set->textureB, nullptr);
}

// ----------------------------------------------------------- named entries

bool CreateLinkTexSet11() { return CreateLinkTexSet(LINK_TEX_SET_11); }
bool CreateLinkTexSet27() { return CreateLinkTexSet(LINK_TEX_SET_27); }
// This row names no files and does not load on creation, so the result is an empty, zeroed holder.
bool CreateSpareLinkTexSet() { return CreateLinkTexSet(LINK_TEX_SET_SPARE); }
bool CreateLinkTexSet19() { return CreateLinkTexSet(LINK_TEX_SET_19); }
bool CreateLinkTexSet21() { return CreateLinkTexSet(LINK_TEX_SET_21); }
bool CreateLinkTexSet23() { return CreateLinkTexSet(LINK_TEX_SET_23); }
bool CreateLinkTexSet25() { return CreateLinkTexSet(LINK_TEX_SET_25); }
bool CreateLinkTexSet31() { return CreateLinkTexSet(LINK_TEX_SET_31); }
bool CreateLinkTexSet36() { return CreateLinkTexSet(LINK_TEX_SET_36); }
bool CreateLinkTexSet25863() { return CreateLinkTexSet(LINK_TEX_SET_25863); }
bool CreateLinkTexSet25868() { return CreateLinkTexSet(LINK_TEX_SET_25868); }
// Creation leaves this holder empty; LoadLinkTexSet25875 has to follow before it has textures.
bool CreateLinkTexSet25875() { return CreateLinkTexSet(LINK_TEX_SET_25875); }
bool CreateLinkTexSet25884() { return CreateLinkTexSet(LINK_TEX_SET_25884); }

void ReleaseLinkTexSet11() { ReleaseLinkTexSet(LINK_TEX_SET_11); }
void ReleaseLinkTexSet27() { ReleaseLinkTexSet(LINK_TEX_SET_27); }
void ReleaseSpareLinkTexSet() { ReleaseLinkTexSet(LINK_TEX_SET_SPARE); }
void ReleaseLinkTexSet19() { ReleaseLinkTexSet(LINK_TEX_SET_19); }
void ReleaseLinkTexSet21() { ReleaseLinkTexSet(LINK_TEX_SET_21); }
void ReleaseLinkTexSet23() { ReleaseLinkTexSet(LINK_TEX_SET_23); }
void ReleaseLinkTexSet25() { ReleaseLinkTexSet(LINK_TEX_SET_25); }
void ReleaseLinkTexSet31() { ReleaseLinkTexSet(LINK_TEX_SET_31); }
void ReleaseLinkTexSet36() { ReleaseLinkTexSet(LINK_TEX_SET_36); }
void ReleaseLinkTexSet25863() { ReleaseLinkTexSet(LINK_TEX_SET_25863); }
void ReleaseLinkTexSet25868() { ReleaseLinkTexSet(LINK_TEX_SET_25868); }
void ReleaseLinkTexSet25875() { ReleaseLinkTexSet(LINK_TEX_SET_25875); }
void ReleaseLinkTexSet25884() { ReleaseLinkTexSet(LINK_TEX_SET_25884); }
void ReleaseLinkTexSet25888() { ReleaseLinkTexSet(LINK_TEX_SET_25888); }

// The holders of the next five loads already load on creation, so these calls matter when both
// textures are null again, as after ReleaseLinkTexSetEntries.
void LoadLinkTexSet19() { LoadLinkTexSet(LINK_TEX_SET_19); }
void LoadLinkTexSet21() { LoadLinkTexSet(LINK_TEX_SET_21); }
void LoadLinkTexSet23() { LoadLinkTexSet(LINK_TEX_SET_23); }
void LoadLinkTexSet25() { LoadLinkTexSet(LINK_TEX_SET_25); }
void LoadLinkTexSet36() { LoadLinkTexSet(LINK_TEX_SET_36); }
void LoadLinkTexSet25875() { LoadLinkTexSet(LINK_TEX_SET_25875); }

void LoadLinkTexSet25888() {
  // The row does not load on creation, so a new holder is filled by the second call; one that
  // still has a texture is left alone.
  if (CreateLinkTexSet(LINK_TEX_SET_25888)) LoadLinkTexSet(LINK_TEX_SET_25888);
}
