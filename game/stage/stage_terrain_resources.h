#pragma once
// A stage set's terrain resources read from the terrain container (the
// unpacked terrain file of the set's stage): the terrain's two texture
// contexts, the blend-map terrain itself, its three shaders, the set's env
// map and pattern map. The stage loading calls it once per set load.
//
// Sub-files: 0 the first texture container, 1 the "QFTQ" terrain, 2 the
// env map, 3 the pattern map, 4 the second texture container, 5..7 the
// terrain shaders' libraries, 8 the grass.

#include <cstdint>

class LinkDataContainer;
struct StageTerrain;

inline constexpr uint32_t kTerrainSubFileTextureA = 0;
inline constexpr uint32_t kTerrainSubFileTerrain = 1;
inline constexpr uint32_t kTerrainSubFileEnvMap = 2;
inline constexpr uint32_t kTerrainSubFilePatternMap = 3;
inline constexpr uint32_t kTerrainSubFileTextureB = 4;
inline constexpr uint32_t kTerrainSubFileFirstShader = 5;
inline constexpr uint32_t kTerrainSubFileGrass = 8;

// In order, each step's failure ending the load with false:
//  1. sub-files 0 and 4 become the record's textures A and B (through the
//     texture-quality filter, StageServices::createFilteredTexContext);
//  2. sub-file 1 becomes the record's terrain, read under the device lock;
//  3. with shader records, sub-files 5, 6 and 7 become shaders of kind 4
//     (blend-map terrain) in records 0..2;
//  4. the render queue's six terrain display lists made for the terrain
//     (morph start 10, clamped to 1; none without a queue), then the
//     terrain takes references on both texture contexts and record 0's
//     shader as its main shader;
//  5. sub-files 2 and 3 fill the active set's env map and pattern map when
//     the set has those records.
// Whatever was made stays in the record for its release. The container is
// released either way. False for a null record or container.
bool LoadStageTerrainResources(StageTerrain* terrain, LinkDataContainer* container);

// ------------------------------------------------- the terrain file

// The terrain file of a stage: a container of the terrain sub-file 0 and
// its variants 1..4, each a block-compressed terrain container.
struct StageFileBases;
extern const StageFileBases kStageTerrainFiles;

// The sub-file a set load reads from the terrain file's offset table
// (`table`: the count word, then an offset and a size per sub-file,
// `tableBytes` long): sub-file variant + 1 when the variant is 0..3 and
// that sub-file is listed with a size, else sub-file 0. False when the
// table does not hold the entry picked or its size is 0.
bool PickStageTerrainSubFile(const uint8_t* table, uint32_t tableBytes, int32_t variant, uint32_t* offset,
                             uint32_t* size);

// A set load's terrain: the terrain's previous data released
// (ReleaseStageTerrainData, and its shader records emptied), the file's sub-file count read (0: false),
// then its offset table, then only the sub-file the variant picks, which
// is unpacked into a program-heap buffer of its unpacked size and read by
// LoadStageTerrainResources. Both buffers are freed either way; the
// terrain reader's answer is the result. False for a null record, a
// missing file, a table or sub-file the file does not hold, or an entry
// that does not unpack.
bool LoadStageTerrain(int32_t stageNumber, StageTerrain* terrain, int32_t variant);
