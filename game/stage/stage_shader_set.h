#pragma once
// StageShaderSet: the stage-wide shaders, 45 stage shader records shared
// by every stage set (the holder and its record array live on the program
// heap for as long as the stage does). The stage loading fills the records
// by kind (CreateStageShader); the registered ones are put back into the
// scene's shader entries before the stage's objects are drawn, since other
// screens' shaders may have taken those entries meanwhile.
//
// Entry 43 is the water surface's ocean shader and entry 44 the height
// fog's; the draw passes use them directly, so they are never bound.

#include <cstdint>

#include "game/stage/stage_shader.h"

inline constexpr int32_t kStageShaderSetEntries = 45;
// Entries 0..42 are bound into their slots before drawing.
inline constexpr int32_t kStageShaderBoundEntries = 43;
inline constexpr int32_t kStageOceanShaderEntry = 43;
inline constexpr int32_t kStageHeightFogShaderEntry = 44;

struct StageShaderSet {
  StageShader* entries = nullptr;  // kStageShaderSetEntries records, or null

  // The records released and made again, empty, from the program heap;
  // the new array, or null (the holder empty) when the heap has no room.
  StageShader* Rebuild();
  // Every record released (registered shaders leave their slots), the
  // array freed.
  void Release();
  // Entry i, or null outside 0..44 or without records.
  StageShader* Entry(int32_t i) const;
  // The records emptied, then filled from the stage shader file: entry i
  // from sub-file i with its kind and scene shader index
  // (kStageShaderTable). False, with the entries made so far kept for the
  // release, when the set has no records, the file is missing or is not a
  // container of 45 sub-files, or an entry cannot take its shader
  // (CreateStageShader refuses it). A blob that makes no shader is not a
  // failure: a registered entry then holds its slot empty.
  bool Load();
  // The same over a file image already in memory (the image is only read).
  bool LoadImage(const uint8_t* image, uint32_t size);
};

// The stage shader file: a container of one shader library per entry.
inline constexpr int32_t kStageShaderFile = 90;

// Entry i's shader kind and the scene shader index it is registered under
// (kShaderSlotFreeIndex: none).
struct StageShaderTableEntry {
  int32_t kind;
  int32_t shaderIndex;
};
extern const StageShaderTableEntry kStageShaderTable[kStageShaderSetEntries];

// The process's holder; null while no stage exists.
StageShaderSet* GetStageShaderSet();
// The holder alone, once: made from the program heap without records
// (entries null) and installed when none is; the installed one, records
// and all, otherwise. Null when the heap has no room.
StageShaderSet* CreateSharedStageData();
// The holder (CreateSharedStageData) with its records rebuilt;
// an installed holder is rebuilt instead. Null when the heap has no room
// for the holder or its records (a holder made stays installed, empty).
StageShaderSet* CreateStageShaderSet();
// Releases the records, frees the holder and uninstalls it; nothing when
// none is installed.
void FreeStageShaderSet();

// The registered shaders of entries 0..42 back into their scene entries,
// in order (RebindStageShaderRecord). Nothing for null or a set without
// records.
void BindStageShaders(const StageShaderSet* set);
// Every record of the set emptied (EmptyStageShader): registered shaders
// leave their slots, the others lose the record's reference. The array
// stays. Nothing for null or a set without records.
void ReleaseStageShaders(StageShaderSet* set);
