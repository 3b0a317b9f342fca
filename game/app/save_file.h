#pragma once
// Save files: their folder and names, their byte layout (time stamp,
// caption, checksum, scrambled payload), whole-file reads and writes, and
// the slot headers the save/load list shows.
//
// Layout, little-endian, exactly S + 1,036 bytes for a payload of S bytes:
//   0     u64   save time, a FILETIME in UTC (0 when the clock cannot be read)
//   8     1,024 caption, zero-filled behind a shorter text (no terminator
//               when it is 1,024 bytes or longer)
//   1032  u16   ComputeSaveChecksum of the plain payload
//   1034  u16   keystream seed
//   1036  S     payload, scrambled
//
// Sections: layout, scrambling, images, names and folders, files, slots.
//
// Threads: the file functions run on the save worker or on the thread that
// steps the screen, never both at once; every path is built per call.

#include <cstdint>

#include "game/ui/save_load/save_slot_table.h"

namespace pf::os {
class CFile;
}

// ------------------------------------------------------------------ layout
inline constexpr uint32_t kSaveFileTimeOffset = 0;
inline constexpr uint32_t kSaveFileCaptionOffset = 8;
inline constexpr uint32_t kSaveFileCaptionBytes = 1024;
inline constexpr uint32_t kSaveFileChecksumOffset = 1032;
inline constexpr uint32_t kSaveFileSeedOffset = 1034;
inline constexpr uint32_t kSaveFileHeaderBytes = 1036;
// Time and caption: what a slot scan reads.
inline constexpr uint32_t kSaveFilePrefixBytes = 1032;
inline constexpr uint32_t kSaveFileMaxPayloadBytes = 1075640;
inline constexpr uint32_t kSaveFileBufferBytes = kSaveFileHeaderBytes + kSaveFileMaxPayloadBytes;

// File job results.
inline constexpr int32_t kSaveFileOk = 0;
inline constexpr int32_t kSaveFileChecksumMismatch = static_cast<int32_t>(0x8002B406u);
inline constexpr int32_t kSaveFileIoFailure = static_cast<int32_t>(0x8002B407u);

// -------------------------------------------------------------- scrambling
// The 16-bit sum of the block read as little-endian words; an odd last
// byte is not counted. 0 for a null block.
uint16_t ComputeSaveChecksum(const uint8_t* block, uint32_t length);
// `block` is the checksum, the seed and the payload (length = S + 4): the
// checksum of the plain payload and a seed taken from the shared random
// generator (one step) are stored, then the payload is XORed with the
// keystream of that seed. Nothing below 4 bytes.
void ScrambleSaveBlock(uint32_t length, uint8_t* block);
// Takes the keystream back off the payload (in place, even when the check
// then fails) and compares the stored checksum; false on a mismatch or
// below 4 bytes.
bool UnscrambleSaveBlock(uint8_t* block, uint32_t length);

// ------------------------------------------------------------------ images
// Builds the whole file for `size` payload bytes in `image` (capacity at
// least size + 1,036); returns the file's length, 0 when it does not fit.
// A null caption is an empty one.
uint32_t BuildSaveImage(uint8_t* image, uint32_t capacity, const uint8_t* payload, uint32_t size,
                        const char* caption, uint64_t fileTime);
// Takes a whole file of `imageBytes` read as a payload of `size` bytes.
// kSaveFileIoFailure unless the file is exactly size + 1,036 bytes;
// kSaveFileChecksumMismatch when the unscrambled payload fails its
// checksum. Only on success are the size bytes copied to `payload` (when
// given). The image is unscrambled in place.
int32_t DecodeSaveImage(uint8_t* image, uint32_t imageBytes, uint32_t size, uint8_t* payload);

// ------------------------------------------------------- names and folders
// The save folder (documents folder, maker word, product word, "Savedata",
// each followed by a backslash) into `out`; its length, or 0 when there is
// no documents folder or it does not fit.
uint32_t GetSaveFolder(char* out, uint32_t size);
// The full path of the file of `kind` and `slot` (0..29 for kinds 1, 3 and
// 5; ignored for 0 and 2). False for a kind that names no file, a slot out
// of range, no folder or a path that does not fit.
bool GetSaveFileName(int32_t kind, int32_t slot, char* out, uint32_t size);
// Whether the save folder is there as a folder. The current directory is
// never changed.
bool SaveFolderExists();
// Creates the save folder with every missing parent; true when it exists.
bool EnsureSaveFolder();

// ------------------------------------------------------------------- files
// The file opened for reading; null when there is no name or no file.
pf::os::CFile* OpenSaveFileForRead(int32_t kind, int32_t slot);
// The save folder made, a read-only file of that name made writable, and
// the temporary file beside it opened for writing (its path into
// `temporary`); null when any of that fails.
pf::os::CFile* OpenSaveFileForWrite(int32_t kind, int32_t slot, char* temporary, uint32_t temporaryBytes);
// What reading a slot's header found.
enum SAVE_HEADER_READ_ID : int32_t {
  SAVE_HEADER_READ_OK = 0,    // the time and the caption were read
  SAVE_HEADER_NO_FILE = 1,    // no such file (or no name for it)
  SAVE_HEADER_TOO_SHORT = 2,  // shorter than any save file (1,036 bytes)
  SAVE_HEADER_UNREADABLE = 3, // the read itself failed
};
// The first 1,032 bytes (time and caption) into `header` when given. Only
// SAVE_HEADER_READ_OK leaves data there; on any other result `header` is
// all zeros.
SAVE_HEADER_READ_ID ReadSaveHeader(int32_t kind, int32_t slot, uint8_t* header);
// Builds the file in `buffer` (kSaveFileBufferBytes) and writes it to a
// temporary file that is flushed and then renamed over the old one, so a
// failure leaves the old file as it was and no partial file behind.
// kSaveFileOk or kSaveFileIoFailure (also for a payload too large).
int32_t WriteSaveFile(int32_t kind, int32_t slot, uint8_t* buffer, const uint8_t* payload, uint32_t size,
                      const char* caption);
// Reads the file of `kind` and `slot` as a payload of `size` bytes through
// `buffer` (kSaveFileBufferBytes) into `payload`. No file: kSaveFileOk with
// `*present` false and the payload untouched. Otherwise `*present` is true
// and the result is DecodeSaveImage's (the payload is written only on
// success).
int32_t ReadSaveFile(int32_t kind, int32_t slot, uint8_t* buffer, uint8_t* payload, uint32_t size,
                     bool* present);

// ------------------------------------------------------------------- slots
// The slot records and names (SaveSlotInfo, SaveSlotTable) are the lists'
// own (save_slot_table.h).

// Clears every slot name.
void ClearSaveSlotNames(SaveSlotTable* table);
// Reads the header of every slot of `kind` into the table (kind 2: only
// slot 0, from the quick-save file). A slot whose header cannot be read
// (no file, a file too short to be a save, a failed read) stays empty.
void ScanSaveSlots(int32_t kind, SaveSlotTable* table);
// Reads the time and, by kind, the caption of one 1,032-byte header into
// `info` and the slot name (128 bytes) `name`: kinds 1 and 2 a realm
// caption (name, year/month(counter), rank, mode and level words), kinds
// 3, 5 and 8 the caption's first 127 bytes. The caption need not be
// terminated. A header of fewer than 1,032 bytes leaves the slot empty
// (not present, slot index -1).
void ParseSaveCaption(int32_t kind, const uint8_t* header, uint32_t headerBytes, SaveSlotInfo* info, char* name);
