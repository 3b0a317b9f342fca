#pragma once
// Texture holders: program-heap blocks that keep up to two texture sets and
// their 16 KiB layout data, loaded from the archive for a group of screens.
//
// Sections: the holder record, where holders load from, the generic
// operations by holder id, the named creators, releases and loads.
//
// Every holder follows one rule set, driven by its row in the holder table
// (link_tex_set.cpp): which archive files fill pair A and pair B, whether
// the creator loads, and whether the data waits for texture A.

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
}

// One holder. Both textures start null and both data areas zero.
struct LinkTexSet {
  static constexpr uint32_t kDataBytes = 16384;
  hxgl::CDX9TexContext* textureA;
  uint8_t dataA[kDataBytes];
  hxgl::CDX9TexContext* textureB;
  uint8_t dataB[kDataBytes];
};

// Where holders read from: the StateServices member `textureHolders`
// (state_services.h), through which the application shell gives the
// archive's texture loader and file reader. For a call left null every load
// finds nothing: textures stay null and data areas zero, as for a missing
// archive file.
struct LinkTexSetSources {
  // The texture set built from a whole archive file (count 1), or null.
  hxgl::CDX9TexContext* (*loadTexture)(int32_t fileId);
  // Copies the whole archive file into dest; returns its size, or -1 when
  // the file cannot be read or is larger than capacity (dest may then hold
  // anything: the caller clears it).
  int32_t (*readData)(int32_t fileId, void* dest, uint32_t capacity);
};

enum LINK_TEX_SET_ID : int32_t {
  LINK_TEX_SET_11,
  LINK_TEX_SET_27,
  LINK_TEX_SET_SPARE,
  LINK_TEX_SET_19,
  LINK_TEX_SET_21,
  LINK_TEX_SET_23,
  LINK_TEX_SET_25,
  LINK_TEX_SET_31,
  LINK_TEX_SET_36,
  LINK_TEX_SET_25863,
  LINK_TEX_SET_25868,
  LINK_TEX_SET_25875,
  LINK_TEX_SET_25884,
  LINK_TEX_SET_25888,
  LINK_TEX_SET_28576,
  LINK_TEX_SET_COUNT,
};

// The holder, or null while it does not exist or for an id out of range.
LinkTexSet* GetLinkTexSet(int32_t id);
// Makes the holder when it does not exist yet and, for holders that load
// at creation, loads it. A holder that exists already is left as it is.
// False when the program heap has no room (the holder stays absent) or for
// an id out of range.
bool CreateLinkTexSet(int32_t id);
// Loads the holder's pairs when both textures are null; nothing when the
// holder does not exist.
void LoadLinkTexSet(int32_t id);
// Drops every texture the holder holds, frees the block and clears the
// pointer; nothing when the holder does not exist.
void ReleaseLinkTexSet(int32_t id);
// Drops the holder's reference on each texture set it holds (the set is
// destroyed with its last reference) and clears the entry; the holder and
// its data areas stay, ready for LoadLinkTexSet. Nothing when the holder
// does not exist.
void ReleaseLinkTexSetEntries(int32_t id);

// The named entries that screens and start-up call.
bool CreateLinkTexSet11();
bool CreateLinkTexSet27();
bool CreateSpareLinkTexSet();
bool CreateLinkTexSet19();
bool CreateLinkTexSet21();
bool CreateLinkTexSet23();
bool CreateLinkTexSet25();
bool CreateLinkTexSet31();
bool CreateLinkTexSet36();
bool CreateLinkTexSet25863();
bool CreateLinkTexSet25868();
bool CreateLinkTexSet25875();
bool CreateLinkTexSet25884();

void ReleaseLinkTexSet11();
void ReleaseLinkTexSet27();
void ReleaseSpareLinkTexSet();
void ReleaseLinkTexSet19();
void ReleaseLinkTexSet21();
void ReleaseLinkTexSet23();
void ReleaseLinkTexSet25();
void ReleaseLinkTexSet31();
void ReleaseLinkTexSet36();
void ReleaseLinkTexSet25863();
void ReleaseLinkTexSet25868();
void ReleaseLinkTexSet25875();
void ReleaseLinkTexSet25884();
void ReleaseLinkTexSet25888();

void LoadLinkTexSet19();
void LoadLinkTexSet21();
void LoadLinkTexSet23();
void LoadLinkTexSet25();
void LoadLinkTexSet36();
void LoadLinkTexSet25875();
// The only way this holder is made: creates it when absent, then loads.
void LoadLinkTexSet25888();
