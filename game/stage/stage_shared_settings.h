#pragma once
// The settings file every stage shares (archive file 92), read at the
// start of a set's settings load: a container of at least three
// sub-files.
//   sub-file 0: the sky, a container of exactly nine parts; read only when
//     the layout header's sky word (byte 28) is set, which then gives the
//     settings a sky record;
//   sub-file 1: the water's two textures, a container of exactly two
//     texture images (the ocean's normal maps and its statistics);
//   sub-file 2: a texture image that becomes the settings' texture
//     context.
// Then the settings' feature bits come from the layout header: 0x20 sky
// (byte 28), 0x40 water (40), 0x80 (42), 0x100 (44), 0x200 (34), 0x400
// (36), each cleared when its word is 0.
//
// The sky record made here is the least one the environment step writes
// (night flag, fades, clocks); its cloud layers, stars and shaders are
// the stage drawing set-up's to build from the nine parts.
// Texture images become contexts through StageServices::createFilteredTexContext.

#include <cstdint>

#include "game/stage/stage_files.h"

struct StageSettings;

inline constexpr int32_t kStageSharedSettingsFile = 92;
inline constexpr uint32_t kStageSharedSettingsSubFiles = 3;
inline constexpr uint32_t kStageSkyParts = 9;
inline constexpr uint32_t kStageWaterTextureImages = 2;

// The settings' texture context, the water textures with the ocean built
// from them (their record given back to the settings' heap) and the sky
// record released; the record keeps everything else. Nothing for null.
void ReleaseStageSettingsResources(StageSettings* settings);
// File 92 read whole and taken (LoadSharedStageSettingsImage). False for
// a missing file or what the image load refuses.
bool LoadSharedStageSettings(StageSettings* settings);
// The resources above released, then the image taken. False for a record
// that was not prepared, an image that is no container of at least three
// sub-files, a sky sub-file that is no container of nine parts while the
// layout asks for a sky, or no room on the settings' heap. The water
// textures and the texture context are optional: an image that gives no
// pair of textures leaves the stage without an ocean, one that gives no
// context leaves none.
bool LoadSharedStageSettingsImage(StageSettings* settings, const uint8_t* image, uint32_t size);

// --- the environment parameter file ---
//
// Per stage (bases 375, 71505, 73470): a 16-byte header whose word at byte
// 8 counts the records that follow from byte 16 on. The records' layout is
// their reader's; the settings load hands them on whole
// (StageServices::applyEnvParamRecords) with the bytes they span.

inline constexpr StageFileBases kStageEnvParamFiles = {375, 71505, 73470};
inline constexpr uint32_t kStageEnvParamHeaderBytes = 16;
inline constexpr uint32_t kStageEnvParamCountOffset = 8;

// The records of an image: where they start, their count and the bytes
// after the header. False for a null image or one shorter than the header.
bool ReadStageEnvParamHeader(const uint8_t* image, uint32_t size, const uint8_t** records, uint32_t* count,
                             uint32_t* bytes);
// Stage `stageNumber`'s file read whole and its records handed to the
// settings. False for a missing file or a header the read refuses.
bool LoadStageEnvParams(int32_t stageNumber, StageSettings* settings);
