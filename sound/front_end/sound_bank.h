#pragma once
// The loaded halves of a sound bank: hxgl::CSoundBankHeaderData holds the
// "_HBW" file's content (the bank header block, "QWB2") and
// hxgl::CSoundBankData the "_DBW" file's content (the wave data, 16-byte
// aligned). Each is one block from an engine allocator: the object, then
// its content. The sound-effect manager installs a pair at a bank position
// and holds a reference on each while it is installed.
//
// A file is checked before anything is allocated: 12 bytes of header
// (magic, version "0000", total size, which must be at least 12), then the
// content is read whole; a short read frees the object. The content itself
// is checked when the pair is installed (hxsl::CheckSeBank).

#include <cstdint>

#include "engine/core/files/input_stream.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"

namespace hxgl {

class CSoundDevice;

// What the two bank resources share: reference count, device, allocator
// and content.
class CSoundBankContent : public CResource {
 public:
  void Destroy() override;
  int32_t AddRef();
  // Destroys the object at 0; returns the new count.
  int32_t Release();

  CSoundDevice* GetDevice() const { return device_; }
  const uint8_t* GetContent() const { return content_; }
  uint32_t GetContentSize() const { return size_; }

 protected:
  CSoundBankContent() = default;
  ~CSoundBankContent() override = default;
  // Reads the file's header, allocates the object with its content and
  // reads the content; null on any failure with nothing left allocated.
  template <typename T>
  static T* Load(const char magic[4], bool aligned, CSoundDevice* device, IInputStream* stream,
                 IMemoryAllocator* allocator);

  CSoundDevice* device_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;
  uint8_t* content_ = nullptr;
  uint32_t size_ = 0;
};

class CSoundBankHeaderData : public CSoundBankContent {
 public:
  // `allocator` null: the device's, else the system allocator.
  static CSoundBankHeaderData* Create(CSoundDevice* device, IInputStream* stream, IMemoryAllocator* allocator);

 private:
  friend class CSoundBankContent;
  CSoundBankHeaderData() = default;
  ~CSoundBankHeaderData() override = default;
};

class CSoundBankData : public CSoundBankContent {
 public:
  static CSoundBankData* Create(CSoundDevice* device, IInputStream* stream, IMemoryAllocator* allocator);

 private:
  friend class CSoundBankContent;
  CSoundBankData() = default;
  ~CSoundBankData() override = default;
};

}  // namespace hxgl
