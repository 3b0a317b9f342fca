#pragma once
// StreamRecordLayout: the packed form in which a table of the realm master
// file or of a scenario file stores its records, as a list of steps.
//
// Sections: steps, layouts and their sizes, moving records.
//
// Those tables do not hold records byte for byte: a row names the record's
// fields in an order of its own and leaves some record bytes out. A reader
// is therefore a list of steps {record offset, kind, count} walked once per
// record by SerializeStreamRecords, in either direction by the archive's
// mode: a loading archive fills the records from the rows, a storing one
// writes the rows from the records. Record bytes that no step names are
// never touched, so they keep what the destination's initialiser put there.

#include <cstddef>
#include <cstdint>

class CArchive;

// ------------------------------------------------------------------ steps
enum STREAM_STEP_ID : uint8_t {
  STREAM_STEP_BYTES,    // single bytes, as they are in every mode
  STREAM_STEP_U16,      // 16-bit fields in the archive's byte order
  STREAM_STEP_U32,      // 32-bit fields in the archive's byte order
  // 12-byte groups (four bytes, then two 32-bit words): the four bytes as
  // one 4-byte unit (reversed as a whole in the byte-swapped modes), then
  // the word at group byte 8, then the word at group byte 4.
  STREAM_STEP_GROUP12,
};

struct StreamStep {
  uint16_t offset;  // of the first element, from the start of the record
  STREAM_STEP_ID kind;
  uint16_t count;   // elements, back to back in the record and the stream
};

constexpr uint32_t StreamStepWidth(STREAM_STEP_ID kind) {
  switch (kind) {
    case STREAM_STEP_BYTES: return 1;
    case STREAM_STEP_U16: return 2;
    case STREAM_STEP_U32: return 4;
    case STREAM_STEP_GROUP12: return 12;
  }
  return 0;
}

// Bytes a step takes, the same in the record and in the stream.
constexpr uint32_t StreamStepBytes(const StreamStep& step) {
  return StreamStepWidth(step.kind) * step.count;
}

// ------------------------------------------------------ layouts and sizes
struct StreamRecordLayout {
  const StreamStep* steps;
  uint32_t stepCount;
  uint32_t recordBytes;  // stride of the records in memory
};

template <size_t N>
constexpr StreamRecordLayout MakeStreamLayout(const StreamStep (&steps)[N], uint32_t recordBytes) {
  return {steps, static_cast<uint32_t>(N), recordBytes};
}

// Stream bytes of one record.
constexpr uint32_t StreamBytesPerRecord(const StreamRecordLayout& layout) {
  uint32_t bytes = 0;
  for (uint32_t i = 0; i < layout.stepCount; ++i) bytes += StreamStepBytes(layout.steps[i]);
  return bytes;
}

// Every step names at least one element, lies inside the record and shares
// no byte with another step. Layouts are checked with it at compile time.
constexpr bool IsSoundStreamLayout(const StreamRecordLayout& layout) {
  for (uint32_t i = 0; i < layout.stepCount; ++i) {
    const StreamStep& a = layout.steps[i];
    if (a.count == 0 || a.offset + StreamStepBytes(a) > layout.recordBytes) return false;
    for (uint32_t j = i + 1; j < layout.stepCount; ++j) {
      const StreamStep& b = layout.steps[j];
      if (a.offset < b.offset + StreamStepBytes(b) && b.offset < a.offset + StreamStepBytes(a)) {
        return false;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------- moving records
// Moves `count` records starting at `records` (record k at records + k x
// the layout's record bytes) through `archive`, in its direction and byte
// order. Before moving anything it checks that the archive is open for
// loading or storing, has not failed, and holds count x stream bytes from
// its position; otherwise the result is false and nothing moves: the
// records and the cursor stay as they were. True with the cursor advanced
// by count x stream bytes.
bool SerializeStreamRecords(CArchive* archive, void* records, uint32_t count,
                            const StreamRecordLayout& layout);
