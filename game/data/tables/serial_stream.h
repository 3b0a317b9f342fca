#pragma once
// CArchive: the serialisation stream, a cursor over a caller's buffer.
//
// Sections: modes, stream control, field serialisers, byte runs, arrays.
//
// One serialiser per record type walks the record's fields and hands each
// field's address to this stream; the mode decides whether the field is
// written into the buffer or read out of it, and in which byte order.
// Modes 2 and 3 reverse every field over its whole width (each array
// element on its own), and a raw byte run as a whole.
//
// The stream never moves a byte outside its buffer. A field or run that
// does not fit is not moved at all: a read gives zeros, a write is
// dropped, the call returns 0 and the stream's failure flag is set. The
// flag sticks until the stream is opened or rewound again, so that every
// later field fails too and a record serialiser can report HasFailed()
// once at its end; GetPosition() then tells how far the stream got.

#include <cstddef>
#include <cstdint>
#include <type_traits>

enum ARCHIVE_MODE_ID : int32_t {
  ARCHIVE_MODE_WRITE = 0,
  ARCHIVE_MODE_READ = 1,
  ARCHIVE_MODE_WRITE_SWAPPED = 2,  // big-endian fields
  ARCHIVE_MODE_READ_SWAPPED = 3,
  ARCHIVE_MODE_NONE = 4,  // no buffer yet
};

class CArchive {
 public:
  CArchive() = default;
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Puts the fields back to the constructed state; the buffer is the
  // caller's.
  virtual ~CArchive();

  // ------------------------------------------------------ stream control
  // No buffer, size 0, mode 4.
  void Reset();
  // Starts a pass over `buffer`. The writing modes (0, 2) clear the whole
  // buffer first, so a serialiser that skips a field leaves zeros there.
  // False, and the stream reset, for a null buffer or a mode outside 0..3.
  bool Open(void* buffer, uint32_t size, int32_t mode);
  // Mode 1 over memory the stream must not change (the rows of an XL
  // table): no fill, and every write fails even after SetMode.
  bool OpenTable(const void* rows, uint32_t size);
  // Takes 0..3; any other value leaves the mode as it was.
  void SetMode(int32_t mode);
  int32_t GetMode() const { return mode_; }
  bool IsLoading() const {
    return mode_ == ARCHIVE_MODE_READ || mode_ == ARCHIVE_MODE_READ_SWAPPED;
  }
  bool IsStoring() const {
    return mode_ == ARCHIVE_MODE_WRITE || mode_ == ARCHIVE_MODE_WRITE_SWAPPED;
  }
  bool IsByteSwapped() const {
    return mode_ == ARCHIVE_MODE_WRITE_SWAPPED || mode_ == ARCHIVE_MODE_READ_SWAPPED;
  }
  // Back to the start of the buffer, with the failure flag cleared.
  void Rewind();
  // Bytes done so far.
  uint32_t GetPosition() const { return static_cast<uint32_t>(current_ - begin_); }
  uint32_t GetSize() const { return size_; }
  const uint8_t* GetBuffer() const { return begin_; }
  // True once a field or run did not fit (or had no buffer or address).
  bool HasFailed() const { return failed_; }

  // --------------------------------------------------- field serialisers
  // Each moves exactly its width and returns it, or 0 on failure. Modes 0
  // and 2 copy the field into the buffer; every other mode copies the
  // buffer into the field.
  uint32_t SerializeByte(uint8_t* field) { return MoveField(field, 1); }
  uint32_t SerializeByte(int8_t* field) { return MoveField(field, 1); }
  uint32_t SerializeU16(uint16_t* field) { return MoveField(field, 2); }
  uint32_t SerializeU16(int16_t* field) { return MoveField(field, 2); }
  uint32_t SerializeDword(uint32_t* field) { return MoveField(field, 4); }
  uint32_t SerializeDword(int32_t* field) { return MoveField(field, 4); }
  uint32_t SerializeDword(float* field) { return MoveField(field, 4); }
  uint32_t SerializeQword(uint64_t* field) { return MoveField(field, 8); }
  uint32_t SerializeQword(int64_t* field) { return MoveField(field, 8); }
  uint32_t SerializeQword(double* field) { return MoveField(field, 8); }

  // ---------------------------------------------------------- byte runs
  // The direction is the caller's, not the mode's; in modes 2 and 3 the
  // run is reversed as a whole. Each returns the length, or 0 on failure
  // (a failed read fills `buffer` with zeros).
  uint32_t WriteBytes(const void* data, uint32_t length);
  uint32_t ReadBytes(void* buffer, uint32_t length);
  // WriteBytes in modes 0 and 2, ReadBytes in every other mode.
  uint32_t SerializeBytes(void* data, uint32_t length);

  // -------------------------------------------------------------- arrays
  // `count` elements, each moved as its own field; count x width, or 0
  // when any element failed.
  uint32_t SerializeByteArray(uint8_t* elements, uint32_t count) {
    return MoveArray(elements, 1, count);
  }
  uint32_t SerializeByteArray(int8_t* elements, uint32_t count) {
    return MoveArray(elements, 1, count);
  }
  uint32_t SerializeU16Array(uint16_t* elements, uint32_t count) {
    return MoveArray(elements, 2, count);
  }
  uint32_t SerializeU16Array(int16_t* elements, uint32_t count) {
    return MoveArray(elements, 2, count);
  }
  uint32_t SerializeDwordArray(uint32_t* elements, uint32_t count) {
    return MoveArray(elements, 4, count);
  }
  uint32_t SerializeDwordArray(int32_t* elements, uint32_t count) {
    return MoveArray(elements, 4, count);
  }
  uint32_t SerializeDwordArray(float* elements, uint32_t count) {
    return MoveArray(elements, 4, count);
  }

  // A record's fixed array member, by its declared type and count.
  template <typename T, size_t N>
  uint32_t SerializeArray(T (&elements)[N]) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>,
                  "arrays of numbers only; a bit travels as its own byte");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    static_assert(N <= UINT32_MAX);
    return MoveArray(elements, sizeof(T), static_cast<uint32_t>(N));
  }

 private:
  // True when `width` more bytes fit; otherwise sets the failure flag.
  bool Fits(uint32_t width);
  uint32_t MoveField(void* field, uint32_t width);
  uint32_t MoveArray(void* elements, uint32_t width, uint32_t count);

  uint8_t* begin_ = nullptr;
  uint8_t* current_ = nullptr;
  uint32_t size_ = 0;
  int32_t mode_ = ARCHIVE_MODE_NONE;
  bool failed_ = false;
  bool readOnly_ = false;
};
