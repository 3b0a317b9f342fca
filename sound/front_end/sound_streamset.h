#pragma once
// hxgl::CSoundStreamset: a loaded "_L1G" container. Its header (and, when
// the streams stay in their file, only the index part; otherwise the whole
// container) is copied behind the object; its stream file reads the streams
// from the named file through the engine's file device, from memory the
// caller keeps alive, or from the copy itself.
//
// While a stream player holds a use of its stream file, the file holds a
// reference on the streamset, so a streamset outlives every stream still
// playing from it.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "sound/front_end/sound_stream_file.h"

namespace hxgl {

class CSoundDevice;
class IInputStream;
class IMemoryAllocator;

// The container header: "_L1G", "0000", total size, index-part size, two
// words copied along, then the index (the stream table at byte 24).
inline constexpr uint32_t kStreamsetMagic = 0x47314C5F;    // "_L1G"
inline constexpr uint32_t kStreamsetVersion = 0x30303030;  // "0000"
inline constexpr uint32_t kStreamsetHeaderBytes = 24;

class CSoundStreamset : public CSafeResource {
 public:
  // The streamset's own stream file: its first use takes a reference on the
  // streamset, its last use drops it.
  class CMySoundStreamFile : public CSoundStreamFile {
   public:
    explicit CMySoundStreamFile(CSoundStreamset* owner) : owner_(owner) {}
    void OnFirstUse() override;
    void OnLastUse() override;

   private:
    CSoundStreamset* owner_;
  };

  // Reads the 24-byte header from `input` (null, short, or a wrong magic or
  // version: null before anything is allocated). The load size is the
  // index-part size when `name` or `memory` is given, else the total size;
  // it must hold the header. The object and the load size come from
  // `allocator` (null: the device's), which must be thread-safe; the rest of
  // the load size is read from `input` (a short read frees everything).
  // Then the stream file opens: `name` through the file device (flags 257
  // when `selector` is not 0, else 1; mode 5), else `memory` of
  // `memorySize` bytes, else the copy with the total size. Null on any
  // failure; else the streamset with one reference.
  static CSoundStreamset* Create(const char* name, int32_t selector, CSoundDevice* device, IInputStream* input,
                                 const void* memory, uint32_t memorySize, IMemoryAllocator* allocator);
  static CSoundStreamset* CreateOverMemory(const void* memory, IInputStream* input, CSoundDevice* device,
                                           uint32_t size) {
    return Create(nullptr, 0, device, input, memory, size, nullptr);
  }

  // Closes the stream file and returns the block to its allocator.
  void Destroy() override;

  const uint8_t* GetContent() const { return content_; }
  uint32_t GetContentSize() const { return contentSize_; }
  // Stream table entry i (the byte offset of stream i in the file); 0 when
  // the loaded part does not hold it.
  uint32_t GetStreamOffset(uint32_t i) const;
  uint32_t GetStreamCount() const;
  CMySoundStreamFile* GetFile() { return &file_; }
  CSoundDevice* GetDevice() const { return device_; }

 private:
  CSoundStreamset() : file_(this) {}
  ~CSoundStreamset() override = default;
  uint32_t ReadWord(uint32_t offset) const;

  CSoundDevice* device_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;
  uint8_t* content_ = nullptr;
  uint32_t contentSize_ = 0;
  CMySoundStreamFile file_;
};

// The front end's form of the creation: a counted streamset or null.
// `mode` 0 opens the stream file by `path`.
CSoundStreamset* CreateStreamset(int32_t mode, CSoundDevice* device, IInputStream* input, const char* path,
                                 uint32_t size, IMemoryAllocator* allocator);

}  // namespace hxgl
