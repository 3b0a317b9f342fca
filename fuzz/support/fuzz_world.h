#pragma once
// The world every harness reads in, and the few helpers they share.
//
// Sections: the world, the archive, parts of an input, caller buffers, the
// picture import, the graphics device, the heap check.
//
// The world is built once per process: a pf sandbox with a real clock (the
// file device's I/O threads and the file threads wait on events), a system
// object with a file device over the sandbox's game folder, a program heap
// over an arena of its own, and the file system started on an empty
// archive. It lives until the process ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datawriters {
class LinkDataArchiveWriter;
}
namespace hxgl {
class CDX9GraphicsDevice;
}

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// ------------------------------------------------------------- the world ---
// Builds the world on the first call; later calls do nothing.
void EnsureWorld();
// Writes `bytes` to `name` in the game folder (a native name such as
// "picture.bmp"); false when it cannot. The engine path of the file is
// "G:\\" + name.
bool WriteGameFile(std::string_view name, std::string_view bytes);
// Writes `size` bytes as the file of engine path `path` (such as a save in
// the documents folder "U:\\..."), making its folder first; false when it
// cannot.
bool WriteEngineFile(const char* path, const uint8_t* data, size_t size);

// ----------------------------------------------------------- the archive ---
// An archive pair laid out as the project's archive writer lays it out
// (every id's 32-byte entry; stored files at 128-byte steps). A harness
// starts from an empty pair or from a writer's pair built once, and adds or
// replaces files for each input without building the whole index again.
struct ArchivePair {
  Bytes index;
  Bytes data;

  static const ArchivePair& Empty();
  static ArchivePair From(const datawriters::LinkDataArchiveWriter& archive);
  // Stores `bytes` as file `id` (0..75,606); the id's old bytes stay
  // unused in the data file. No bytes: no file.
  void AddStored(int32_t id, const uint8_t* bytes, size_t size);
};

// Writes the pair into the game folder and opens it under the file-system
// lock with OpenLinkDataArchive, the step of InitFileSystem that reads the
// index (the file threads and background readers InitFileSystem started
// with the world stay; starting them for each input would cost more than
// the reading). False when the index is refused: the archive then reads
// nothing until the next pair.
bool MountArchive(const ArchivePair& pair);

// ------------------------------------------------- parts of an input ---
// Inputs that stand for several files are their parts joined by this
// separator. It is in every harness's dictionary, so mutations keep parts
// apart rather than shifting one into the next.
inline constexpr std::string_view kPartSeparator = "\n--fuzz-part--\n";

struct Part {
  const uint8_t* data;
  size_t size;
  Bytes Copy() const { return Bytes(data, data + size); }
  std::string_view View() const { return {reinterpret_cast<const char*>(data), size}; }
};

// The parts of an input; always at least one (possibly empty).
std::vector<Part> SplitParts(const uint8_t* data, size_t size);
// The inverse, for the seed writer.
Bytes JoinParts(const std::vector<Bytes>& parts);

// Little-endian word of a part; 0 past its end.
uint32_t Word(const Part& part, size_t offset);

// ------------------------------------------------------- caller buffers ---
// The largest buffer a caller is given.
inline constexpr size_t kLargestCallerBuffer = 16u << 20;
// A caller's buffer of `size` bytes (at most kLargestCallerBuffer): the last
// bytes of one block taken once and never cleared, so that a write past
// `size` runs off the end of the block. Valid until the next call.
uint8_t* CallerBuffer(size_t size);

// -------------------------------------------------- the picture import ---
// Writes `data` to "fuzz.<extension>" in the game folder and decodes it with
// the import's decoder for that extension into a 256 x 256 import picture;
// the decoder's buffers are taken once, as the import screen holds them.
void DecodeImportPicture(const char* extension, const uint8_t* data, size_t size);

// -------------------------------------------------- the graphics device ---
// The process's graphics device as start-up makes it (a window, then a
// full reset on the recording device), made on the first call and kept for
// the life of the process; aborts the run when it cannot be made.
hxgl::CDX9GraphicsDevice& GraphicsDevice(const char* windowName);

// ---------------------------------------------------------- the heap check ---
// A reader that fails must give back every program-heap block it took, and
// must not write over the heap's block headers. Constructed at the start of
// an input, checked at its end: a lost block aborts the run, so the fuzzer
// keeps the input. A write over a header is stopped where it is made (the
// heap poisons its headers under AddressSanitizer); walking the whole heap
// (a few milliseconds for its 64 MB) is left to every 64th input, as a check
// on the heap's own bookkeeping.
class HeapCheck {
 public:
  HeapCheck();
  ~HeapCheck();
  HeapCheck(const HeapCheck&) = delete;
  HeapCheck& operator=(const HeapCheck&) = delete;

 private:
  uint32_t freeBytes_;
};

}  // namespace fuzz
