// Sections: the world, the archive, parts of an input, caller buffers, the
// picture import, the heap check, the graphics device.

#include "fuzz/support/fuzz_world.h"

#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/files/file_device.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_compressed_entry.h"
#include "game/data/picture/decoder.h"
#include "game/data/picture/import_picture.h"
#include "pf/gfx.h"
#include "pf/os/file.h"
#include "pf/wnd.h"
#include "pf/os/path.h"
#include "pf/pf.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/linkdata_archive_writer.h"

namespace fuzz {

namespace {

// Room for the archive's index, the game state and the largest files the
// harnesses make.
constexpr uint32_t kHeapBytes = 64u << 20;

// Arenas are mapped rather than taken from malloc, which the leak checker
// would scan for pointers whenever it runs. The system arena is scanned all
// the same: engine objects in it (the threads' records) hold the only
// pointers to the C-heap objects they own (their start events). The program
// heap holds game data only, and is not scanned.
void* MapArena(size_t bytes) {
  void* arena = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return arena == MAP_FAILED ? nullptr : arena;
}

void* MapScannedArena(size_t bytes) {
  void* arena = MapArena(bytes);
  if (arena != nullptr) __lsan_register_root_region(arena, bytes);
  return arena;
}

struct World {
  World()
      : sandbox(pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}),
        systemArena(MapScannedArena(kSystemArenaSize)),
        heapArena(MapArena(kHeapBytes)) {
    SystemParams params;
    // The local I/O thread and the current drive mounted, as the program has.
    const FileDeviceConfig config{0x20002, 10, 0, 0, 0, 0};
    CopySystemParams(&params, &config);
    params.fileDevice = hxgl::GetFileDeviceEntryPoints();
    system = CreateSystem(&params, systemArena);
    if (system == nullptr || system->GetFileDevice() == nullptr ||
        !GetProgramHeap().heap.Init(heapArena, kHeapBytes, true)) {
      std::fprintf(stderr, "fuzz: the world could not be built\n");
      std::abort();
    }
  }
  // Never destroyed: a harness may still hold world objects in its own
  // statics when the process ends.
  pf::testkit::Sandbox sandbox;
  void* systemArena;
  void* heapArena;
  hxgl::CDX9System* system = nullptr;
};

std::string_view AsText(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

World& GetWorld() {
  static World* world = [] {
    World* made = new World;
    // The folders go at exit, after the file system has stopped.
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(GetWorld().sandbox.Root(), error);
    });
    return made;
  }();
  return *world;
}

}  // namespace

// ------------------------------------------------------------- the world ---

namespace {

bool WriteIndex(const Bytes& index);

// The file system comes up on an empty archive, as start-up brings it up;
// each input's pair is then opened again under its lock. It is shut down at
// exit, before the statics that hold its threads are destroyed: a thread
// still running after them holds memory that nothing points to any more,
// which the leak check at exit reports.
bool StartFileSystem() {
  if (!WriteIndex(ArchivePair::Empty().index) || !WriteGameFile(kLinkDataFirstDataName, "") || !InitFileSystem()) {
    return false;
  }
  std::atexit(ShutdownFileSystem);
  return true;
}

}  // namespace

void EnsureWorld() {
  GetWorld();
  static const bool started = StartFileSystem();
  if (!started) {
    std::fprintf(stderr, "fuzz: the file system could not be started\n");
    std::abort();
  }
}

bool WriteGameFile(std::string_view name, std::string_view bytes) {
  return GetWorld().sandbox.WriteFile("data/" + std::string(name), bytes);
}

bool WriteEngineFile(const char* path, const uint8_t* data, size_t size) {
  if (path == nullptr) return false;
  char folder[pf::os::kMaxPath];
  std::snprintf(folder, sizeof(folder), "%s", path);
  if (char* slash = std::strrchr(folder, '\\')) *slash = '\0';
  pf::os::CreateDirectoryTree(folder);
  std::FILE* file = pf::os::FOpen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

// ----------------------------------------------------------- the archive ---

const ArchivePair& ArchivePair::Empty() {
  static const ArchivePair pair{Bytes(kLinkDataIndexBytes, 0), {}};
  return pair;
}

ArchivePair ArchivePair::From(const datawriters::LinkDataArchiveWriter& archive) {
  return {archive.BuildIndex(), archive.BuildData()};
}

void ArchivePair::AddStored(int32_t id, const uint8_t* bytes, size_t size) {
  if (id < 0 || id >= kLinkDataFileCount || index.size() < kLinkDataIndexBytes) return;
  const uint64_t position = RoundUpToBlockAlignment(data.size());
  data.resize(position, 0);
  data.insert(data.end(), bytes, bytes + size);
  const LinkDataIndexEntry entry{position, size, size, 0};
  std::memcpy(index.data() + uint64_t{static_cast<uint32_t>(id)} * sizeof(entry), &entry, sizeof(entry));
}

namespace {

// Most inputs change a few entries of the 2.4 MB index: only the pages
// that differ from the index last written are written again (compared with
// memcmp, which the sanitizers check once per call rather than per byte).
bool WriteIndex(const Bytes& index) {
  static Bytes written;
  if (written.size() != index.size()) {
    written = index;
    return WriteGameFile(kLinkDataIndexName, AsText(index));
  }
  constexpr size_t kPage = 4096;
  const size_t pages = (index.size() + kPage - 1) / kPage;
  const auto differs = [&](size_t page) {
    const size_t at = page * kPage;
    return std::memcmp(written.data() + at, index.data() + at, std::min(kPage, index.size() - at)) != 0;
  };
  size_t first = 0;
  while (first < pages && !differs(first)) ++first;
  if (first == pages) return true;
  size_t last = pages - 1;
  while (!differs(last)) --last;
  const size_t from = first * kPage;
  const size_t to = std::min((last + 1) * kPage, index.size());
  std::memcpy(written.data() + from, index.data() + from, to - from);
  std::fstream file(pf::DataFolder() + "/" + kLinkDataIndexName, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(from));
  file.write(reinterpret_cast<const char*>(index.data() + from), static_cast<std::streamsize>(to - from));
  if (!file) written.clear();  // written in full next time
  return static_cast<bool>(file);
}

}  // namespace

bool MountArchive(const ArchivePair& pair) {
  EnsureWorld();
  if (!WriteIndex(pair.index) || !WriteGameFile(kLinkDataFirstDataName, AsText(pair.data))) return false;
  EnterFileSystemLock();
  const bool opened = OpenLinkDataArchive(GetLinkDataFileTable());
  LeaveFileSystemLock();
  return opened;
}

// ------------------------------------------------- parts of an input ---

std::vector<Part> SplitParts(const uint8_t* data, size_t size) {
  std::vector<Part> parts;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (;;) {
    const size_t at = input.find(kPartSeparator, start);
    if (at == std::string_view::npos) break;
    parts.push_back({data + start, at - start});
    start = at + kPartSeparator.size();
  }
  parts.push_back({data + start, size - start});
  return parts;
}

Bytes JoinParts(const std::vector<Bytes>& parts) {
  Bytes joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined.insert(joined.end(), kPartSeparator.begin(), kPartSeparator.end());
    joined.insert(joined.end(), parts[i].begin(), parts[i].end());
  }
  return joined;
}

uint32_t Word(const Part& part, size_t offset) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (offset + i < part.size) word |= uint32_t{part.data[offset + i]} << (8 * i);
  }
  return word;
}

// ------------------------------------------------------- caller buffers ---

uint8_t* CallerBuffer(size_t size) {
  static const std::unique_ptr<uint8_t[]> block(new uint8_t[kLargestCallerBuffer]);
  return size <= kLargestCallerBuffer ? block.get() + (kLargestCallerBuffer - size) : nullptr;
}

// -------------------------------------------------- the picture import ---

void DecodeImportPicture(const char* extension, const uint8_t* data, size_t size) {
  EnsureWorld();
  static TestAllocator allocator;
  static CDecoder decoders(&allocator);
  static const bool ready = decoders.Jpg().Allocate() == 0 && decoders.Bmp().Allocate() == 0;
  const std::string name = std::string("fuzz.") + extension;
  if (!ready || !WriteGameFile(name, std::string_view(reinterpret_cast<const char*>(data), size))) return;
  const std::string path = "G:\\" + name;
  CDecoderBase* decoder = GetDecoderFor(&decoders, path.c_str());
  if (decoder == nullptr) return;
  // Without a graphics device the decode stops after the pixels, which is
  // where outside bytes are read.
  hxgl::CDX9Texture* texture = decoder->Decode(path.c_str(), nullptr, nullptr);
  if (texture != nullptr) texture->Release();
}

// ---------------------------------------------------------- the heap check ---

HeapCheck::HeapCheck() : freeBytes_(GetProgramHeap().heap.GetFreeBytes()) {}

HeapCheck::~HeapCheck() {
  const CBlockHeap& heap = GetProgramHeap().heap;
  static uint32_t inputs = 0;
  if (inputs++ % 64 == 0 && !heap.Verify()) {
    std::fprintf(stderr, "fuzz: the program heap no longer verifies: a block header was overwritten\n");
    std::abort();
  }
  if (heap.GetFreeBytes() != freeBytes_) {
    std::fprintf(stderr, "fuzz: the program heap lost %lld bytes to this input\n",
                 static_cast<long long>(freeBytes_) - static_cast<long long>(heap.GetFreeBytes()));
    std::abort();
  }
}

// -------------------------------------------------- the graphics device ---

namespace {

hxgl::CDX9GraphicsDevice* MakeDevice(const char* windowName) {
  EnsureWorld();
  const pf::wnd::HWnd window = pf::testkit::MakeTestWindow(windowName, 640, 480);
  if (!window) return nullptr;
  hxgl::S_DX9_GD_CREATE_PARAM param;
  param.focusWindow = window;
  param.reset.deviceWindow = window;
  param.behaviorFlags = pf::gfx::kCreateHardwareVertexProcessing | pf::gfx::kCreateMultithreaded;
  hxgl::CDX9GraphicsDevice* device = hxgl::CDX9GraphicsDevice::Create(&param, nullptr);
  const hxgl::S_DX9_GD_DISPLAY_MODE mode{};
  if (device == nullptr || !device->Reset(&mode, true)) return nullptr;
  return device;
}

}  // namespace

hxgl::CDX9GraphicsDevice& GraphicsDevice(const char* windowName) {
  static hxgl::CDX9GraphicsDevice* device = MakeDevice(windowName);
  if (device == nullptr) {
    std::fprintf(stderr, "fuzz: the graphics device could not be made\n");
    std::abort();
  }
  return *device;
}

}  // namespace fuzz
