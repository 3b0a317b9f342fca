#pragma once
// RenderFrameServices: what the render queue asks of the layers above it,
// in one set. The shell installs the set at start-up (InstallGameServices)
// and removes it at shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer the
// queue meets while its owner does not exist; "awaits" names an owner not
// built yet.

#include "game/render/frame/overlay_prim.h"

struct RenderFrameServices {
  // The 2D draw list whose primitives each frame captures. Production: the
  // UI's draw list (GetDrawList). Default: NoOverlaySource, an empty list.
  IOverlaySource* overlay = NoOverlaySource();
};

// The set in place: the installed one, else the defaults.
const RenderFrameServices& GetRenderFrameServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallRenderFrameServices(const RenderFrameServices* services);
