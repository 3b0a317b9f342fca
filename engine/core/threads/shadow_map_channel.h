#pragma once
// hxgl::CShadowMapChannel: a shadow-map channel as the renderer sees it,
// a reference-counted engine resource that makes results, takes one as the
// result its jobs fill, and applies a filled one to a shadow mapper.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/core/threads/shadow_map_records.h"

namespace hxgl {

class CShadowMapChannelResult;
class CShadowMapper;

class CShadowMapChannel : public CSafeResource {
 public:
  // Slot 3.
  virtual CShadowMapChannelResult* CreateResult(uint32_t matrixCapacity,
                                                uint32_t objectCapacity) = 0;
  // Slot 4.
  virtual bool AttachResult(CShadowMapChannelResult* result,
                            const S_SHADOW_CASCADE_SETTINGS* settings) = 0;
  // Slot 5.
  virtual bool ApplyResult(CShadowMapper* mapper, CShadowMapChannelResult* result) = 0;

 protected:
  CShadowMapChannel() = default;
};

}  // namespace hxgl
