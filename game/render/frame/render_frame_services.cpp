/*
 * Keeps the installed render services behind one slot and supplies the shared empty overlay list
 * their default names.
 */
#include "game/render/frame/render_frame_services.h"

#include "engine/core/services_slot.h"

namespace {

ServicesSlot<RenderFrameServices> g_services;

class EmptyOverlaySource final : public IOverlaySource {
 public:
  const OverlayEntry* Entries() override { return &terminator_; }
  void Empty() override {}

 private:
  // Walks of the entries stop at a null first, so this lone entry reads as an empty list.
  const OverlayEntry terminator_{nullptr, nullptr, 0};
};

}  // namespace

IOverlaySource* NoOverlaySource() {
  static EmptyOverlaySource source;
  return &source;
}

const RenderFrameServices& GetRenderFrameServices() { return g_services.Get(); }

void InstallRenderFrameServices(const RenderFrameServices* services) { g_services.Install(services); }
