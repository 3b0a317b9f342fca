#pragma once
// The input core's constant-force effect. Not part of the platform's
// interface.

#include <cstdint>

#include "pf/input.h"
#include "platform/input/device_registry.h"

namespace pf::input::internal {

class CDeviceObject;

// Whether the fields `flags` names are acceptable for `pad`; a direction
// without axes in the same call is checked against `axisCount`, the
// effect's axes so far.
bool EffectParamsValid(const Device& pad, const EffectParams& params, uint32_t flags,
                       uint32_t axisCount);

// A new effect of `owner` (which it keeps a reference to) with `params`.
CInputEffect8* NewEffect(CDeviceObject* owner, const EffectParams& params);

}  // namespace pf::input::internal
