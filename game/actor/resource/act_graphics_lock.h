#pragma once
// The graphics device lock held for one scope: every stream, texture,
// context and model the actor resource managers create is made under it.

#include "engine/gfx/dx9_graphics_device.h"

using ActGraphicsLockScope = hxgl::CDX9DeviceLockScope;
