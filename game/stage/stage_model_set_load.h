#pragma once
// The set loading's model set step: the stage's texture list, then its
// model data (the model lists), then the texture pool, in that order, each
// step feeding the next.
//
// The texture list file is one "GT1G" texture image read whole; the model
// set file a container of two sub-files: the model data (the container of
// model lists, stage_model_set.h) and a container of the stage model
// table's base description with its variants, whose reader is not built
// yet (so the stage model table stays empty). The swappable models of a
// battle stage (file 93) are not read here yet either: their sub-file
// readers are StageServices members that refuse until they have an owner,
// and a refused record fails the load.
//
// Runs on the thread that loads the stage, while no frame of it is
// stepped; file memory comes from the program heap and goes back before
// each step returns.

#include <cstdint>

#include "game/stage/stage_files.h"

struct StageModelSet;

// The texture list: one texture image, read whole.
inline constexpr StageFileBases kStageTextureListFiles = {795, 71415, 73500};
// The model set file: the model data and the table's descriptions.
inline constexpr StageFileBases kStageModelSetFiles = {655, 71565, 73460};
inline constexpr uint32_t kStageModelSetSubFiles = 2;
// A texture list of this many textures or more is refused.
inline constexpr uint32_t kStageTextureListLimit = 1024;

// LoadStageTextureList, LoadStageModelData, then the texture pool
// (CreateStageTexturePool; a pool that cannot be made, as without a
// graphics device, leaves the stage's on-demand textures unshown and the
// load goes on). False at the first step that fails.
bool LoadStageModelSet(StageModelSet* set, int32_t stageNumber);

// The stage's texture list file read whole, then LoadStageTextureListImage.
// False for a missing file.
bool LoadStageTextureList(StageModelSet* set, int32_t stageNumber);
// The set's texture context and texture entries given back, then: false
// for an image of 1,024 textures or more (by its count word). Otherwise
// the image becomes the set's texture context through
// StageServices::createFilteredTexContext and texture i its entry i (the context's
// slot, index i, word 0), the count stored; true. Without a context (the
// service made none) the list stays empty and the answer is true, as for
// the shared settings' textures.
bool LoadStageTextureListImage(StageModelSet* set, const uint8_t* image, uint32_t size);

// The stage's model set file read whole, then LoadStageModelDataImage.
// False for a missing file.
bool LoadStageModelData(StageModelSet* set, int32_t stageNumber);
// The model set file's image: false unless it is a container of at least
// two sub-files whose first LoadStageModelLists reads. The second (the
// table's descriptions) waits for its reader.
bool LoadStageModelDataImage(StageModelSet* set, const uint8_t* image, uint32_t size);
