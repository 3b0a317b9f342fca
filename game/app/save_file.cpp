/*
 * Stores a payload as one checksummed, scrambled file, reads it back, and fills the slot list from
 * the saves on disk. Writing goes from WriteSaveFile through BuildSaveImage to a temporary file
 * that is renamed over the real one. Reading checks the exact length first, then DecodeSaveImage
 * takes the keystream off and compares the checksum. ScanSaveSlots reads just the time and
 * caption, so a listed slot can still fail to load. The code keeps no state of its own between
 * calls, but each scramble advances the shared random generator.
 */
#include "game/app/save_file.h"

// Sections: layout, scrambling, images, names and folders, files, slots.

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/shared_random.h"
#include "game/data/save/system_scramble.h"
#include "game/data/tables/text_tables.h"
#include "pf/os/error.h"
#include "pf/os/file.h"
#include "pf/os/path.h"
#include "pf/os/time.h"

namespace {

// Rows of the built-in setting texts that name the folders below the
// documents folder.
constexpr int32_t kMakerWordRow = 17;
constexpr int32_t kProductWordRow = 41;
// Rows of short-text table B that name a realm's battle mode, as the
// caption writer uses them: the first gives mode 0, the second mode 1.
constexpr int32_t kModeTextRow0 = 46;
constexpr int32_t kModeTextRow1 = 45;
// Both the number of rows MatchText tries and the value stored for a word that matches none: a
// rank is 0..9, or 10 when unknown. The level count below works the same way with 6.
constexpr int32_t kRankCount = 10;
constexpr int32_t kLevelCount = 6;

constexpr uint8_t kTailMultiplier = static_cast<uint8_t>(kSaveKeystreamMultiplier);
constexpr uint8_t kTailIncrement = static_cast<uint8_t>(kSaveKeystreamIncrement);
// A generator modulo 256 runs through all 256 values before repeating when its multiplier is 1
// modulo 4 and its increment is odd. Changing the shared keystream constants must keep both true,
// and makes existing files unreadable.
static_assert(kTailMultiplier % 4 == 1 && kTailIncrement % 2 == 1, "the 8-bit stream must have the full period");

// Put together byte by byte, so the position needs no alignment and the order is little-endian on
// any host.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// ------------------------------------------------------------- scrambling

// XORs the payload with the keystream of `seed`: whole words with the
// 32-bit stream, the last one to three bytes with the 8-bit stream. Its
// own inverse.
void ApplyKeystream(uint8_t* payload, uint32_t size, uint16_t seed) {
  // The state is advanced before its first use, so the seed itself is not XORed in as a word. With
  // 10 bytes, words is 2: bytes 0..7 take the 32-bit stream and bytes 8 and 9 the 8-bit one.
  uint32_t state = seed;
  const uint32_t words = size / 4;
  for (uint32_t i = 0; i < words; ++i) {
    state = state * kSaveKeystreamMultiplier + kSaveKeystreamIncrement;
    uint8_t* p = payload + i * 4;
    for (uint32_t b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(p[b] ^ (state >> (8 * b)));
  }
  // The tail stream starts again from the seed's low byte instead of going on from the 32-bit
  // state; reading and writing depend on this same split.
  uint8_t tail = static_cast<uint8_t>(seed);
  for (uint32_t i = words * 4; i < size; ++i) {
    tail = static_cast<uint8_t>(tail * kTailMultiplier + kTailIncrement);
    payload[i] = static_cast<uint8_t>(payload[i] ^ tail);
  }
}

// ----------------------------------------------------- names and folders

const char* FileNameFormat(int32_t kind, bool* numbered) {
  *numbered = kind == 1 || kind == 3 || kind == 5;
  // A kind without a name here (4, or 8, which ParseSaveCaption does know) gives null, and
  // GetSaveFileName then fails.
  switch (kind) {
    case 0: return "SystemSave.dat";
    case 1: return "DominySave%02d.dat";
    case 2: return "QuickSave.dat";
    case 3: return "EditBushouSave%02d.dat";
    case 5: return "EditScenarioSave%02d.dat";
    default: return nullptr;
  }
}

// The open functions hand back a raw pointer the caller owns; this deletes it on every early
// return of the readers and the writer.
struct FileCloser {
  void operator()(pf::os::CFile* file) const { delete file; }
};
using FileHandle = std::unique_ptr<pf::os::CFile, FileCloser>;

// ------------------------------------------------------------------ slots

// The first of `count` texts that equals `word`, else `count`.
template <typename Getter>
int32_t MatchText(const char* word, int32_t count, Getter text) {
  // A caption without the word matches nothing, even a row that is empty
  // (the tables not loaded).
  if (word[0] == '\0') return count;
  for (int32_t i = 0; i < count; ++i) {
    const char* candidate = text(i);
    // The first of several equal rows wins, and a null row is passed over.
    if (candidate != nullptr && std::strcmp(candidate, word) == 0) return i;
  }
  return count;
}

}  // namespace

// -------------------------------------------------------------- scrambling

uint16_t ComputeSaveChecksum(const uint8_t* block, uint32_t length) {
  if (block == nullptr) return 0;
  uint16_t sum = 0;
  // Testing i + 1 < length keeps a length of 0 from wrapping round. The sum wraps at 65,536. For
  // the bytes 01 02 03 04 05 it is 0x0201 + 0x0403 = 0x0604, and the 05 is left out.
  for (uint32_t i = 0; i + 1 < length; i += 2) sum = static_cast<uint16_t>(sum + ReadU16(block + i));
  return sum;
}

void ScrambleSaveBlock(uint32_t length, uint8_t* block) {
  if (block == nullptr || length < 4) return;
  uint8_t* payload = block + 4;
  const uint32_t size = length - 4;
  // The sum has to be taken before the keystream goes on, since UnscrambleSaveBlock compares it
  // with the plain payload.
  PutU16(block, ComputeSaveChecksum(payload, size));
  const uint16_t seed = static_cast<uint16_t>(NextRandom());
  PutU16(block + 2, seed);
  ApplyKeystream(payload, size, seed);
}

bool UnscrambleSaveBlock(uint8_t* block, uint32_t length) {
  if (block == nullptr || length < 4) return false;
  uint8_t* payload = block + 4;
  const uint32_t size = length - 4;
  // The keystream is its own inverse, so a second call on the same block would scramble the
  // payload again.
  ApplyKeystream(payload, size, ReadU16(block + 2));
  return ReadU16(block) == ComputeSaveChecksum(payload, size);
}

// ------------------------------------------------------------------ images

uint32_t BuildSaveImage(uint8_t* image, uint32_t capacity, const uint8_t* payload, uint32_t size,
                        const char* caption, uint64_t fileTime) {
  // The size limit is tested before the header is added, so the addition cannot overflow.
  if (image == nullptr || size > kSaveFileMaxPayloadBytes || capacity < size + kSaveFileHeaderBytes) return 0;
  if (size > 0) {
    if (payload == nullptr) return 0;
    // The payload may overlap the image. It is moved before any header byte is written, so the
    // header cannot overwrite a source that lies at the image's front.
    std::memmove(image + kSaveFileHeaderBytes, payload, size);
  }
  // The block is the checksum, the seed and the payload. Time and caption lie in front of it, so
  // they stay readable without unscrambling and the checksum does not cover them.
  ScrambleSaveBlock(size + 4, image + kSaveFileChecksumOffset);
  for (uint32_t b = 0; b < 8; ++b) image[kSaveFileTimeOffset + b] = static_cast<uint8_t>(fileTime >> (8 * b));
  uint8_t* field = image + kSaveFileCaptionOffset;
  uint32_t length = 0;
  if (caption != nullptr) {
    while (length < kSaveFileCaptionBytes && caption[length] != '\0') ++length;
    std::memcpy(field, caption, length);
  }
  std::memset(field + length, 0, kSaveFileCaptionBytes - length);
  return size + kSaveFileHeaderBytes;
}

int32_t DecodeSaveImage(uint8_t* image, uint32_t imageBytes, uint32_t size, uint8_t* payload) {
  if (image == nullptr || size > kSaveFileMaxPayloadBytes || imageBytes != size + kSaveFileHeaderBytes) {
    return kSaveFileIoFailure;
  }
  if (!UnscrambleSaveBlock(image + kSaveFileChecksumOffset, size + 4)) return kSaveFileChecksumMismatch;
  if (payload != nullptr && size > 0) std::memcpy(payload, image + kSaveFileHeaderBytes, size);
  return kSaveFileOk;
}

// ------------------------------------------------------- names and folders

uint32_t GetSaveFolder(char* out, uint32_t size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = '\0';
  char documents[pf::os::kMaxPath];
  if (!pf::os::GetDocumentsFolder(documents, sizeof(documents), true)) return 0;
  // The documents folder ends in its separator already.
  const int written = std::snprintf(out, size, "%s%s\\%s\\Savedata\\", documents,
                                    GetBuiltinSettingText(kMakerWordRow), GetBuiltinSettingText(kProductWordRow));
  // snprintf returns the length the whole text needs, so a value equal to size already means the
  // last character was cut. A cut path is emptied rather than passed on.
  if (written <= 0 || static_cast<uint32_t>(written) >= size) {
    out[0] = '\0';
    return 0;
  }
  return static_cast<uint32_t>(written);
}

bool GetSaveFileName(int32_t kind, int32_t slot, char* out, uint32_t size) {
  if (out == nullptr || size == 0) return false;
  out[0] = '\0';
  bool numbered = false;
  const char* format = FileNameFormat(kind, &numbered);
  if (format == nullptr || (numbered && (slot < 0 || slot >= kSaveSlotCount))) return false;
  char folder[pf::os::kMaxPath];
  if (GetSaveFolder(folder, sizeof(folder)) == 0) return false;
  // The longest name, such as "EditScenarioSave29.dat", takes 22 characters and its terminator.
  // Formats without a number ignore the slot argument.
  char name[32];
  std::snprintf(name, sizeof(name), format, slot);
  const int written = std::snprintf(out, size, "%s%s", folder, name);
  if (written <= 0 || static_cast<uint32_t>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool SaveFolderExists() {
  char folder[pf::os::kMaxPath];
  if (GetSaveFolder(folder, sizeof(folder)) == 0) return false;
  const uint32_t attributes = pf::os::GetFileAttributes(folder);
  // The failure value is ruled out first, because a value with all bits set would also pass the
  // directory test.
  return attributes != pf::os::kInvalidFileAttributes && (attributes & pf::os::kAttributeDirectory) != 0;
}

bool EnsureSaveFolder() {
  if (SaveFolderExists()) return true;
  char folder[pf::os::kMaxPath];
  if (GetSaveFolder(folder, sizeof(folder)) == 0) return false;
  const uint32_t made = pf::os::CreateDirectoryTree(folder);
  // A result of 183 counts as success only if the folder is then found to be a directory; any
  // other nonzero result fails.
  return made == 0 || (made == 183 && SaveFolderExists());
}

// ------------------------------------------------------------------- files

pf::os::CFile* OpenSaveFileForRead(int32_t kind, int32_t slot) {
  char path[pf::os::kMaxPath];
  if (!GetSaveFileName(kind, slot, path, sizeof(path))) return nullptr;
  return pf::os::CFile::Open(path, pf::os::kGenericRead, pf::os::kShareRead, pf::os::Disposition::kOpenExisting);
}

pf::os::CFile* OpenSaveFileForWrite(int32_t kind, int32_t slot, char* temporary, uint32_t temporaryBytes) {
  if (temporary == nullptr || temporaryBytes == 0) return nullptr;
  // Emptied first so the caller can tell the failures apart: a path left here after a null return
  // means the open itself failed, and WriteSaveFile then deletes that file.
  temporary[0] = '\0';
  char path[pf::os::kMaxPath];
  if (!EnsureSaveFolder() || !GetSaveFileName(kind, slot, path, sizeof(path))) return nullptr;
  // The rename that replaces the file refuses a read-only one.
  const uint32_t attributes = pf::os::GetFileAttributes(path);
  if (attributes != pf::os::kInvalidFileAttributes && (attributes & pf::os::kAttributeReadOnly) != 0) {
    pf::os::SetFileAttributes(path, attributes & ~pf::os::kAttributeReadOnly);
  }
  const int written = std::snprintf(temporary, temporaryBytes, "%s.tmp", path);
  if (written <= 0 || static_cast<uint32_t>(written) >= temporaryBytes) {
    temporary[0] = '\0';
    return nullptr;
  }
  return pf::os::CFile::Open(temporary, pf::os::kGenericWrite, 0, pf::os::Disposition::kCreateAlways);
}

SAVE_HEADER_READ_ID ReadSaveHeader(int32_t kind, int32_t slot, uint8_t* header) {
  if (header != nullptr) std::memset(header, 0, kSaveFilePrefixBytes);
  FileHandle file(OpenSaveFileForRead(kind, slot));
  if (file == nullptr) return SAVE_HEADER_NO_FILE;
  // A file cut short is no save: its caption would be shown from whatever
  // bytes it still has, and loading it fails anyway.
  uint64_t length = 0;
  if (!file->Size(&length)) return SAVE_HEADER_UNREADABLE;
  // A file of 1,035 bytes is too short, while one of 1,036 passes as a save with an empty payload.
  // With a null header the call ends after this length test.
  if (length < kSaveFileHeaderBytes) return SAVE_HEADER_TOO_SHORT;
  if (header == nullptr) return SAVE_HEADER_READ_OK;
  uint32_t done = 0;
  if (!file->Read(header, kSaveFilePrefixBytes, &done) || done != kSaveFilePrefixBytes) {
    // A short read may have filled part of the header, so it is cleared again to keep the all-zero
    // result on failure.
    std::memset(header, 0, kSaveFilePrefixBytes);
    return SAVE_HEADER_UNREADABLE;
  }
  return SAVE_HEADER_READ_OK;
}

int32_t WriteSaveFile(int32_t kind, int32_t slot, uint8_t* buffer, const uint8_t* payload, uint32_t size,
                      const char* caption) {
  if (buffer == nullptr) return kSaveFileIoFailure;
  pf::os::SystemTime now{};
  pf::os::GetSystemTime(&now);
  pf::os::FileTime time = 0;
  if (!pf::os::SystemTimeToFileTime(now, &time)) time = 0;
  const uint32_t bytes = BuildSaveImage(buffer, kSaveFileBufferBytes, payload, size, caption, time);
  // The image is complete before any file is touched, so a payload that does not fit changes
  // nothing on disk.
  if (bytes == 0) return kSaveFileIoFailure;

  char temporary[pf::os::kMaxPath + 4];
  FileHandle file(OpenSaveFileForWrite(kind, slot, temporary, sizeof(temporary)));
  if (file == nullptr) {
    if (temporary[0] != '\0') pf::os::DeleteFile(temporary);
    return kSaveFileIoFailure;
  }
  uint32_t done = 0;
  // A short write counts as a failure, and the flush comes before the rename so the old file is
  // not replaced by data still waiting to be written.
  const bool written = file->Write(buffer, bytes, &done) && done == bytes && file->Flush();
  // The file was opened without sharing, so it is closed before the path is renamed or deleted.
  file.reset();
  char path[pf::os::kMaxPath];
  if (!written || !GetSaveFileName(kind, slot, path, sizeof(path)) || !pf::os::MoveFile(temporary, path, true)) {
    pf::os::DeleteFile(temporary);
    return kSaveFileIoFailure;
  }
  return kSaveFileOk;
}

int32_t ReadSaveFile(int32_t kind, int32_t slot, uint8_t* buffer, uint8_t* payload, uint32_t size,
                     bool* present) {
  if (present != nullptr) *present = false;
  FileHandle file(OpenSaveFileForRead(kind, slot));
  // A missing file is reported as kSaveFileOk, so a caller must look at `*present` before using
  // the payload.
  if (file == nullptr) return kSaveFileOk;
  if (present != nullptr) *present = true;
  if (buffer == nullptr || size > kSaveFileMaxPayloadBytes) return kSaveFileIoFailure;
  // The length decides before the checksum can: a file cut short (or grown)
  // is never judged by a checksum over what happens to be there.
  uint64_t length = 0;
  // Compared in 64 bits, so a huge file cannot match by truncation. A payload of 100 bytes needs a
  // file of exactly 1,136.
  if (!file->Size(&length) || length != uint64_t{size} + kSaveFileHeaderBytes) return kSaveFileIoFailure;
  const uint32_t bytes = size + kSaveFileHeaderBytes;
  uint32_t done = 0;
  if (!file->Read(buffer, bytes, &done) || done != bytes) return kSaveFileIoFailure;
  return DecodeSaveImage(buffer, bytes, size, payload);
}

// ------------------------------------------------------------------- slots

void ClearSaveSlotNames(SaveSlotTable* table) {
  if (table != nullptr) std::memset(table->names, 0, sizeof(table->names));
}

void ScanSaveSlots(int32_t kind, SaveSlotTable* table) {
  if (table == nullptr) return;
  uint8_t header[kSaveFilePrefixBytes] = {};
  for (int32_t i = 0; i < kSaveSlotCount; ++i) {
    SaveSlotInfo& info = table->slots[i];
    ResetSaveSlotHeader(&info);
    // Kind 2 has one file whatever the slot, so without this every slot would list the same save.
    // The other slots have already been reset.
    if (kind == 2 && i != 0) continue;
    if (ReadSaveHeader(kind, i, header) != SAVE_HEADER_READ_OK) continue;
    info.slotIndex = i;
    info.present = 1;
    // The record keeps a pointer to this table's own name buffer, so it is valid only as long as
    // the table, and a copied record still points here.
    ParseSaveCaption(kind, header, sizeof(header), &info, table->names[i]);
  }
}

void ParseSaveCaption(int32_t kind, const uint8_t* header, uint32_t headerBytes, SaveSlotInfo* info, char* name) {
  if (info == nullptr) return;
  if (header == nullptr || headerBytes < kSaveFilePrefixBytes) {
    ResetSaveSlotHeader(info);
    return;
  }
  uint32_t low = 0;
  uint32_t high = 0;
  std::memcpy(&low, header + kSaveFileTimeOffset, 4);
  std::memcpy(&high, header + kSaveFileTimeOffset + 4, 4);
  info->timeLow = low;
  info->timeHigh = high;
  // Without a name buffer just the time is filled in; the caption is not parsed.
  if (name == nullptr) return;

  // A terminated copy: the stored caption of 1,024 bytes has none.
  char caption[kSaveFileCaptionBytes + 1];
  std::memcpy(caption, header + kSaveFileCaptionOffset, kSaveFileCaptionBytes);
  caption[kSaveFileCaptionBytes] = '\0';

  if (kind == 1 || kind == 2) {
    char words[3][kSaveFileCaptionBytes] = {};
    int32_t numbers[3] = {};
    // Everything starts at zero because sscanf stops at the first field that does not fit. "Name
    // 1560/4(28) A B C" gives year 1560, month 4 and counter 28; a caption that ends after the
    // name leaves the numbers 0 and the three words empty.
    char officer[kSaveSlotNameBytes] = {};
    // Widths bound every field; the numbers to nine digits, so none can
    // overflow.
    std::sscanf(caption, "%127s %9d/%2d(%9d) %1023s %1023s %1023s", officer, &numbers[0], &numbers[1], &numbers[2],
                words[0], words[1], words[2]);
    // The whole zero-filled buffer is copied, so nothing of a longer earlier name stays behind.
    std::memcpy(name, officer, kSaveSlotNameBytes);
    info->rank = MatchText(words[0], kRankCount, [](int32_t r) { return GetPositionName(r); });
    const int32_t mode = MatchText(words[1], 2, [](int32_t m) {
      return GetPlatformMessageText(m == 0 ? kModeTextRow0 : kModeTextRow1);
    });
    // No match comes back as 2, which is stored as 4; the known modes are 0 and 1.
    info->mode = mode < 2 ? mode : 4;
    info->level = MatchText(words[2], kLevelCount, [](int32_t l) { return GetSystemTextListB(l); });
    info->year = numbers[0];
    info->month = numbers[1];
    info->monthCounter = numbers[2];
    info->name = name;
  } else if (kind == 3 || kind == 5 || kind == 8) {
    std::memset(name, 0, kSaveSlotNameBytes);
    // One byte less than the buffer is copied, so the last zero from the clearing above ends a
    // caption of 127 bytes or more.
    std::memcpy(name, caption, kSaveSlotNameBytes - 1);
    info->name = name;
  }
}
