#include "game/modes/edit/model_viewer_context.h"

#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/render/view/view_module_gallery.h"

namespace {

ModelViewerContext g_viewer;

// The viewer's model is always actor 0.
constexpr int32_t kViewerActor = 0;
constexpr int32_t kStoredChoiceOfficers = 100;
constexpr int32_t kLastMasterCostume = 12;
constexpr int32_t kFirstEditOfficerPerson = 850;
constexpr int32_t kLastEditOfficerPerson = 2049;

bool IsMasterRowCostumeOfficer(int32_t person) {
  return (person >= 100 && person <= 837) || (person >= 2053 && person <= kViewerLastOfficer);
}

int32_t FirstCostumeOf(int32_t person) {
  if (person >= 0 && person < kStoredChoiceOfficers) {
    return GetAvailableCostumeOf(person, SelectProgressCopy(GetGameProgressData(), false));
  }
  if (!IsMasterRowCostumeOfficer(person)) return -1;
  // The row's model variant byte, not its appearance costume: read
  // unsigned, so a negative byte is no variant either.
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(person));
  if (row == nullptr) return -1;
  const int32_t variant = static_cast<uint8_t>(row->byte35);
  return variant <= kLastMasterCostume ? variant : -1;
}

}  // namespace

void ClearViewerContent(ModelViewerContext* viewer) {
  if (viewer == nullptr) return;
  DespawnActor(kViewerActor);
  viewer->officerId = -1;
  viewer->costume = -1;
}

ModelViewerContext* GetModelViewerContext() { return &g_viewer; }

bool IsViewerOfficerShown(const ModelViewerContext* viewer) {
  return viewer != nullptr && viewer->officerId >= 0 && viewer->officerId <= kViewerLastOfficer;
}

void SetViewerPerson(ModelViewerContext* viewer, int32_t person, bool reload, bool reset) {
  if (viewer == nullptr) return;
  // Only an edit officer's look changes under the same id, so only his
  // reload forces a new model. The actor's own restart (`reset`) comes
  // with the designers' actor operations.
  (void)reset;
  const bool editOfficer = person >= kFirstEditOfficerPerson && person <= kLastEditOfficerPerson;
  if (person == viewer->officerId && !(reload && editOfficer)) return;
  ClearViewerContent(viewer);
  if (person < 0 || person > kViewerLastOfficer) return;
  viewer->officerId = person;
  viewer->costume = FirstCostumeOf(person);
  SpawnOfficerActor(person, viewer->costume);
  FindOfficerRscEntry(person, GetCharaRscLoader(), viewer->costume);
  UpdateModelDisplay(GetModelDispMgr());
  UpdateGalleryAngles(true, false);
}

bool IsViewerContentLoading(const ModelViewerContext* viewer) {
  return IsViewerOfficerShown(viewer) && !IsActorShown(kViewerActor);
}

void MarkViewerActor(const ModelViewerContext* viewer) {
  // The viewer's model is actor 0, the one the focus mark flags.
  if (IsViewerOfficerShown(viewer)) MarkFocusActor();
}
