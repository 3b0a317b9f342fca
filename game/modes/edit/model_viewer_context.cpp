#include "game/modes/edit/model_viewer_context.h"

namespace {

ModelViewerContext g_viewer;

}  // namespace

ModelViewerContext* GetModelViewerContext() { return &g_viewer; }

bool IsViewerOfficerShown(const ModelViewerContext* viewer) {
  return viewer != nullptr && viewer->officerId >= 0 && viewer->officerId <= kViewerLastOfficer;
}
