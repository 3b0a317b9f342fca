#include "game/data/state/stream_record_layout.h"

#include "game/data/tables/serial_stream.h"

namespace {

// A field of width w moves as a w-byte run: the run follows the mode's
// direction and is reversed as a whole in the byte-swapped modes, which is
// exactly the field's byte order there. Working on bytes keeps the records
// free of any alignment demand.
void MoveStep(CArchive* archive, uint8_t* at, const StreamStep& step) {
  switch (step.kind) {
    case STREAM_STEP_BYTES:
      for (uint32_t i = 0; i < step.count; ++i) archive->SerializeBytes(at + i, 1);
      break;
    case STREAM_STEP_U16:
      for (uint32_t i = 0; i < step.count; ++i) archive->SerializeBytes(at + 2 * i, 2);
      break;
    case STREAM_STEP_U32:
      for (uint32_t i = 0; i < step.count; ++i) archive->SerializeBytes(at + 4 * i, 4);
      break;
    case STREAM_STEP_GROUP12:
      for (uint32_t i = 0; i < step.count; ++i) {
        uint8_t* group = at + 12 * i;
        archive->SerializeBytes(group, 4);
        archive->SerializeBytes(group + 8, 4);
        archive->SerializeBytes(group + 4, 4);
      }
      break;
  }
}

}  // namespace

bool SerializeStreamRecords(CArchive* archive, void* records, uint32_t count,
                            const StreamRecordLayout& layout) {
  if (archive == nullptr || records == nullptr || layout.steps == nullptr) return false;
  if (!archive->IsLoading() && !archive->IsStoring()) return false;
  if (archive->GetBuffer() == nullptr || archive->HasFailed()) return false;
  // The cursor never passes the size, so the subtraction cannot wrap.
  const uint64_t left = archive->GetSize() - archive->GetPosition();
  const uint64_t need = uint64_t{count} * StreamBytesPerRecord(layout);
  if (need > left) return false;

  auto* base = static_cast<uint8_t*>(records);
  for (uint32_t r = 0; r < count; ++r) {
    uint8_t* record = base + uint64_t{r} * layout.recordBytes;
    for (uint32_t s = 0; s < layout.stepCount; ++s) {
      MoveStep(archive, record + layout.steps[s].offset, layout.steps[s]);
    }
  }
  // Still possible: a storing archive over read-only table rows refuses
  // every write. The records, being the source, are untouched then.
  return !archive->HasFailed();
}
