#include "game/modes/gallery/screens/gallery_screens.h"

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/modes/gallery/screens/gallery_event_cast.h"
#include "game/modes/gallery/screens/gallery_frame.h"
#include "game/modes/gallery/screens/gallery_request.h"

namespace {

ModeServices g_services;
CFrame* (*g_createOther)(SCREEN_ID) = nullptr;
void (*g_destroyOther)(CFrame*) = nullptr;

CFrame* CreateGalleryScreen(SCREEN_ID id) {
  if (id == SCREEN_GALLERY) return NewOnProgramHeap<CGalleryFrame>();
  return g_createOther != nullptr ? g_createOther(id) : nullptr;
}

void DestroyGalleryScreen(CFrame* frame) {
  if (auto* gallery = dynamic_cast<CGalleryFrame*>(frame)) {
    DeleteOnProgramHeap(gallery);
    return;
  }
  if (g_destroyOther != nullptr) g_destroyOther(frame);
}

void PrepareGallery() { (void)CreateGalleryRequest(); }

// The mode's end: the casts made during the visit are forgotten with the
// request.
void ReleaseGallery() {
  ClearGalleryCastTablesBuilt();
  ReleaseGalleryRequest();
}

int32_t GalleryRequestKind() {
  const GalleryRequest* request = GetGalleryRequest();
  return request != nullptr ? request->kind : 0;
}

}  // namespace

void InstallGalleryScreens() {
  g_services = GetModeServices();
  g_createOther = g_services.createScreen;
  g_destroyOther = g_services.destroyScreen;
  g_services.createScreen = &CreateGalleryScreen;
  g_services.destroyScreen = &DestroyGalleryScreen;
  g_services.prepareGallery = &PrepareGallery;
  g_services.galleryRequestKind = &GalleryRequestKind;
  g_services.releaseGallery = &ReleaseGallery;
  InstallModeServices(&g_services);
}
