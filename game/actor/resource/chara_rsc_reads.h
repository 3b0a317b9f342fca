#pragma once
// Counting in the character-resource loader's read-info table: for each
// model, texture and motion id, how many slots use it, so an id read (or
// being read) once is never read twice. An id's bit is set exactly while
// some read info holds it with a count of at least 1 (models and textures
// may be held by several read infos with different owners).
//
// Owners: -1 matches any owner in the lookups and ends.
// Ids outside a kind's range are never marked: a begin answers that there
// is nothing to read and an end does nothing.

#include <cstdint>

#include "game/actor/resource/chara_rsc_read_info.h"

inline constexpr int32_t kCharaRscMotionLastId = 1296;

// The outcome of a begin.
enum CHARA_RSC_READ_BEGIN : int32_t {
  CHARA_RSC_READ_FULL = -1,   // no free read info: nothing marked, the load must fail
  CHARA_RSC_READ_MARKED = 0,  // already marked (its count raised), or an id out of range
  CHARA_RSC_READ_NEW = 1,     // newly marked: the caller reads it
};

int32_t BeginModelRead(int32_t owner, int32_t id, CharaRscReadInfoTable* reads);
int32_t BeginTextureRead(int32_t owner, int32_t id, CharaRscReadInfoTable* reads);
int32_t BeginMotionRead(CharaRscReadInfoTable* reads, int32_t id);
// Lowers the count of the read info of the id and owner; true when it
// reached 0 (the read info is free again; the bit clears with the last).
bool EndModelRead(CharaRscReadInfoTable* reads, int32_t id, int32_t owner);
bool EndTextureRead(CharaRscReadInfoTable* reads, int32_t id, int32_t owner);
bool EndMotionRead(CharaRscReadInfoTable* reads, int32_t id);

bool IsModelReadMarked(int32_t owner, int32_t id, const CharaRscReadInfoTable* reads);
bool IsTextureReadMarked(int32_t owner, int32_t id, const CharaRscReadInfoTable* reads);
bool IsMotionReadMarked(const CharaRscReadInfoTable* reads, int32_t id);
// The first read info holding the id whose owner matches; null when none.
CharaRscModelReadInfo* FindModelReadInfo(int32_t owner, CharaRscReadInfoTable* reads, int32_t id);
CharaRscTextureReadInfo* FindTextureReadInfo(int32_t owner, CharaRscReadInfoTable* reads, int32_t id);
CharaRscMotionReadInfo* FindMotionReadInfo(CharaRscReadInfoTable* reads, int32_t id);
