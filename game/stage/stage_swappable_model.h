#pragma once
// The swappable models' reads: one packed sub-file of the list's
// container, unpacked and parsed into its record from the five sub-files
// of the unpacked model (model data block, dynamic model description,
// model body, part list, motion list). The sub-file formats are the stage
// model readers' (StageServices); this file fixes their order, the test
// on the container and the motion list's rules.
//
// Sections: the motion list reader, loading and parsing.
//
// Runs on the thread that loads the stage (the background reader's step
// for a reload); the record is not drawn meanwhile.

#include <cstdint>

#include "engine/core/files/byte_array_input_stream.h"
#include "game/data/archive/back_readers.h"

namespace hxgl {
class CMotionData2;
}  // namespace hxgl

struct StageModel;
struct StageModelSet;
struct StageModelTable;

// ---------------------------------------------------- the motion list reader
inline constexpr uint32_t kSwappableUnpackedSubFiles = 5;
inline constexpr uint32_t kSwappableMaxMotions = 9;

// A resource list being read: the file it came from (kNoBackgroundFileId:
// none), its count, a buffer it owns when read from a file, the stream
// over the list, and the opener's operation that hands out the next
// resource with its count word (null when the stream has no more).
struct StageResourceListReader {
  int32_t fileId = kNoBackgroundFileId;
  uint32_t count = 0;
  uint8_t* buffer = nullptr;
  hxgl::CByteArrayInputStream stream;
  hxgl::CMotionData2* (*takeResource)(StageResourceListReader* reader, uint32_t* countWord) = nullptr;
  void* user = nullptr;
};

// The record's motions from the motion list in `data`: the list opened
// through StageServices::openMotionList; fewer than 10 motions, each
// handed out by the reader, entry i = (motion, i, its count word) keeping
// the reference the reader gave. The motions the record held before are
// released first. True with the motion count set; on any failure the
// motion count stays 0, the reader's own buffer is freed (a file id of
// 75,606 or less) and the motions already taken are released again.
bool ReadMotionList(StageModel* record, const uint8_t* data, uint32_t size);
// Every motion reference of the record released, the count 0.
void ReleaseSwappableMotions(StageModel* record);

// ------------------------------------------------------- loading, parsing
// Fills the record from an unpacked model: the record's render state
// reset and its kSwappableParsed flag cleared (a record parsed before no
// longer counts as parsed should this parse fail), then a non-owning view of the model as a container of five
// sub-files (count word, offset and size per entry); sub-files 0..3 to the
// stage model readers and 4 to ReadMotionList, each only when all before
// it succeeded. When all five succeeded the record's kSwappableParsed flag
// is set. False for a null model, another sub-file count, a sub-file
// outside the model, or the first step that fails.
bool ParseSwappableModel(const uint8_t* model, uint32_t size, StageModel* record);
// A packed block (a compressed archive entry, whose header gives the
// unpacked size) unpacked into a new program-heap block (alignment 16),
// which the caller frees; the packed block is freed in every case. Null
// for a null block, a cut header, no room or a block that does not
// unpack.
uint8_t* InflateToNewBlock(uint8_t* packed, uint32_t packedSize, uint32_t* unpackedSize);
// Model a (0..5) of the table: its sub-file read from the archive through
// the table's container, unpacked, parsed into record a and freed. False,
// reading nothing, for another index or a table without its container;
// record a then keeps its state.
bool LoadSwappableModel(StageModelTable* table, int32_t a);
// The read step of a stage model load request (the stage's services'
// loadStageModel): the record GetActiveStageModel(a) names, which the
// request's completion (OnStageModelLoaded) finishes (record a, or the
// single record on a preview screen or in a banner battle), has its
// render state reset and its kSwappableParsed flag cleared, then model a
// of the table's container is parsed into it. False when it could not be
// read, the record then not parsed, so that the completion leaves it
// unfinished; false, with nothing touched, without an active table or for
// an index outside it and 0..5.
bool ReloadSwappableModel(int32_t a);
