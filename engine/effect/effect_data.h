#pragma once
// hxgl::CEffectData: one effect file ("XF1G") kept whole as an image, from
// which effect objects are built; they copy what they change, so one image
// serves any number of running effects.
//
// CreateFromStream checks the whole container once: the group table, each
// group record and emitter entry, each particle set block's size and the
// list tables and element links inside each block. Whatever reads the
// image afterwards (the groups, per-particle paths) resolves links without
// checks.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/effect/xf1g_records.h"

namespace hxgl {

class IInputStream;
class IMemoryAllocator;

// Why an effect file was refused.
enum XF1G_FAULT_ID : uint32_t {
  XF1G_OK = 0,
  XF1G_SHORT_HEADER,
  XF1G_BAD_MAGIC,
  XF1G_BAD_VERSION,
  XF1G_BAD_TOTAL_SIZE,     // below the header, or too large to hold
  XF1G_NO_MEMORY,
  XF1G_SHORT_DATA,         // fewer bytes than the total size announces
  XF1G_BAD_GROUP_TABLE,    // the table runs past the file
  XF1G_BAD_GROUP,          // a group record runs past the file
  XF1G_BAD_EMITTER,        // an emitter entry runs past the file
  XF1G_BAD_SET_SIZE,       // a particle set block below its header or past the file
  XF1G_BAD_LIST_LINK,      // a list table or element link outside its set block
  XF1G_BAD_GROUP_RECORD,   // a particle group past its block, unaligned, or not linked to its set
  XF1G_GROUP_KIND_NOT_SUPPORTED,  // a particle group kind this build cannot run yet
  XF1G_BAD_TEMPLATE,       // a particle template past its block or with an unusable stride
  XF1G_BAD_SLOT,           // a slot outside the particle record or unaligned
  XF1G_BAD_PROGRAM,        // an init program past its block, or an operation or operand outside its table
  XF1G_PROGRAM_NOT_SUPPORTED,  // an init operation this build cannot run yet
  XF1G_NODE_NOT_SUPPORTED, // a node kind or family (region, collision, emitter operators, attached shapes) not built yet
  XF1G_BAD_EMITTER_RECORD, // a particle emitter past its block, unaligned, or with a bad link
  XF1G_BAD_SPAWNER_RECORD, // a particle spawner past its block, unaligned, or with a bad link
  XF1G_BAD_SHAPE,          // an emitter shape past its block or of a kind outside the table
  XF1G_BAD_EXPRESSION,     // an expression program that fails the program check
  XF1G_BAD_NODE,           // a node past its block, unaligned, nested too deep, with a kind outside its
                           // family, or with a field outside the record it reads or writes
  XF1G_BAD_WARM_UP,        // a particle set asking for more fixed warm-up steps than a start may run
};

class CEffectData : public CResource {
 public:
  // The image of the file read from `stream`, one zero-filled allocation of
  // the effect tag from `allocator` (null: the system object's default);
  // null, with the reason in `fault` when given, for a refused file.
  static CEffectData* CreateFromStream(IInputStream* stream, IMemoryAllocator* allocator,
                                       XF1G_FAULT_ID* fault = nullptr);
  // Checks a whole image in memory (`size` bytes, header included).
  static XF1G_FAULT_ID CheckImage(const uint8_t* image, uint32_t size);

  // 0 for null data.
  static uint32_t GetGroupCount(const CEffectData* data);
  // The group record of group i (checked at load), or null past the count.
  const uint8_t* GetGroupRecord(uint32_t index) const;
  const uint8_t* GetImage() const { return image_; }
  uint32_t GetImageSize() const { return imageSize_; }

  int32_t AddRef() { return ++refCount_; }
  // Destroys the image at 0; returns the new count.
  int32_t Release();
  void Destroy() override;

 private:
  CEffectData() = default;
  ~CEffectData() override = default;

  IMemoryAllocator* allocator_ = nullptr;
  const uint8_t* image_ = nullptr;
  uint32_t imageSize_ = 0;
};

}  // namespace hxgl
