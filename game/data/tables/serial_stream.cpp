/*
 * Copies record fields between memory and a caller's buffer through one cursor. Open or OpenTable
 * has to come first, as they set the buffer, size and mode that every move depends on. Fields go
 * through MoveField, arrays one element at a time, while byte runs are copied by their own pair of
 * methods. All of them ask Fits for room, and once failed_ is set nothing more moves until the
 * stream is rewound, reset or opened again.
 */
#include "game/data/tables/serial_stream.h"

#include <cstring>

CArchive::~CArchive() { Reset(); }

// ----------------------------------------------------- stream control ---

void CArchive::Reset() {
  begin_ = nullptr;
  current_ = nullptr;
  size_ = 0;
  mode_ = ARCHIVE_MODE_NONE;
  failed_ = false;
  readOnly_ = false;
}

bool CArchive::Open(void* buffer, uint32_t size, int32_t mode) {
  Reset();
  if (buffer == nullptr || mode < ARCHIVE_MODE_WRITE || mode > ARCHIVE_MODE_READ_SWAPPED) {
    return false;
  }
  begin_ = current_ = static_cast<uint8_t*>(buffer);
  size_ = size;
  mode_ = mode;
  if (IsStoring()) std::memset(buffer, 0, size);
  return true;
}

bool CArchive::OpenTable(const void* rows, uint32_t size) {
  Reset();
  if (rows == nullptr) return false;
  // Never written through: readOnly_ turns every write into a failure.
  begin_ = current_ = const_cast<uint8_t*>(static_cast<const uint8_t*>(rows));
  size_ = size;
  mode_ = ARCHIVE_MODE_READ;
  readOnly_ = true;
  return true;
}

void CArchive::SetMode(int32_t mode) {
  if (mode >= ARCHIVE_MODE_WRITE && mode <= ARCHIVE_MODE_READ_SWAPPED) mode_ = mode;
}

void CArchive::Rewind() {
  // Buffer, mode and readOnly_ stay, so after SetMode the same bytes can be read back.
  current_ = begin_;
  failed_ = false;
}

bool CArchive::Fits(uint32_t width) {
  // Comparing with the room left avoids the overflow that position + width could have: at position
  // 8 of 10, a width of 4 fails against 2.
  if (!failed_ && begin_ != nullptr && width <= size_ - GetPosition()) return true;
  failed_ = true;
  return false;
}

// -------------------------------------------------- field serialisers ---

uint32_t CArchive::MoveField(void* field, uint32_t width) {
  if (field == nullptr) {
    failed_ = true;
    return 0;
  }
  uint8_t* bytes = static_cast<uint8_t*>(field);
  const bool storing = IsStoring();
  if ((storing && readOnly_) || !Fits(width)) {
    failed_ = true;
    if (!storing) std::memset(bytes, 0, width);
    return 0;
  }
  const bool swapped = IsByteSwapped();
  for (uint32_t i = 0; i < width; ++i) {
    // With width 4 and swapping on, buffer byte 0 pairs with field byte 3.
    const uint32_t f = swapped ? width - 1 - i : i;
    if (storing) {
      current_[i] = bytes[f];
    } else {
      bytes[f] = current_[i];
    }
  }
  current_ += width;
  return width;
}

uint32_t CArchive::MoveArray(void* elements, uint32_t width, uint32_t count) {
  if (count == 0) return 0;
  if (elements == nullptr) {
    failed_ = true;
    return 0;
  }
  // Every element goes through MoveField even after one failed, so that a
  // read leaves zeros in all the elements it could not fill.
  uint8_t* element = static_cast<uint8_t*>(elements);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    // The offset is computed in 64 bits so that i * width cannot wrap.
    if (MoveField(element + uint64_t{i} * width, width) != width) ok = false;
  }
  return ok ? count * width : 0;
}

// ----------------------------------------------------------- byte runs ---

uint32_t CArchive::WriteBytes(const void* data, uint32_t length) {
  if (length == 0) return 0;
  if (data == nullptr || readOnly_ || !Fits(length)) {
    failed_ = true;
    return 0;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (IsByteSwapped()) {
    for (uint32_t i = 0; i < length; ++i) current_[i] = bytes[length - 1 - i];
  } else {
    std::memcpy(current_, bytes, length);
  }
  current_ += length;
  return length;
}

uint32_t CArchive::ReadBytes(void* buffer, uint32_t length) {
  if (length == 0) return 0;
  if (buffer == nullptr) {
    failed_ = true;
    return 0;
  }
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  if (!Fits(length)) {
    std::memset(bytes, 0, length);
    return 0;
  }
  if (IsByteSwapped()) {
    for (uint32_t i = 0; i < length; ++i) bytes[length - 1 - i] = current_[i];
  } else {
    std::memcpy(bytes, current_, length);
  }
  current_ += length;
  return length;
}

uint32_t CArchive::SerializeBytes(void* data, uint32_t length) {
  // A stream without a buffer takes the read path, so `data` is filled with zeros.
  return IsStoring() ? WriteBytes(data, length) : ReadBytes(data, length);
}
