#include "game/modes/edit/model_viewer_context.h"

#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/modes/edit/edit_horse_create.h"
#include "game/render/view/view_module_gallery.h"
#include "game/ui/window_open_record.h"

namespace {

ModelViewerContext g_viewer;

// The viewer's model is always actor 0.
constexpr int32_t kViewerActor = 0;
constexpr int32_t kStoredChoiceOfficers = 100;
constexpr int32_t kLastMasterCostume = 12;
constexpr int32_t kFirstEditOfficerPerson = 850;
constexpr int32_t kLastEditOfficerPerson = 2049;
constexpr int32_t kLastViewerWeapon = 4943;
constexpr int32_t kLastViewerItem = 41;
constexpr int32_t kLoaderSubSlots = 9;
constexpr int32_t kLastSoldierSlot = 99;
constexpr int32_t kLastSubject = kAnimalRecordCount - 1;

bool ViewerWithin(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

// The model display record reads the soldier and subject shown from its
// own fields, so the viewer keeps them in step.
void MirrorOnModelDisplay(const ModelViewerContext* viewer) {
  CModelDispMgr* display = GetModelDispMgr();
  if (display == nullptr) return;
  display->entryA = viewer->variantId;
  display->entryC = viewer->subject >= 0 ? viewer->subject : viewer->charaId;
}

void RefreshDisplayAndCamera(const ModelViewerContext* viewer) {
  MirrorOnModelDisplay(viewer);
  UpdateModelDisplay(GetModelDispMgr());
  UpdateGalleryAngles(true, false);
}

void ShowSubject(ModelViewerContext* viewer, int32_t id, bool horse) {
  int32_t& shown = horse ? viewer->subject : viewer->charaId;
  shown = id;
  // The loader builds the horse from its master animal row: the design
  // being edited goes there first.
  if (horse) (void)ApplyEditRowToMaster(id - kViewerHorseSubjectBase);
  if (ViewerWithin(id, 0, kLastSubject)) AssignCharaRscSlot(GetCharaRscLoader(), id);
  SpawnGalleryVehicleDefault(id);
  RefreshDisplayAndCamera(viewer);
}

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
  // A weapon or an item stands in the scene without actor 0.
  if (!ViewerWithin(viewer->weapon, 0, kLastViewerWeapon) && !ViewerWithin(viewer->item, 0, kLastViewerItem)) {
    DespawnActor(kViewerActor);
  }
  if (ViewerWithin(viewer->appliedVariant, 0, kViewerArmourVariants - 1) && viewer->appliedVariant != viewer->variant) {
    viewer->appliedVariant = -1;
  }
  // The model display's soldier and subject are the viewer's only once
  // the viewer has shown one; other screens fill them for themselves.
  const bool mirrored = viewer->variantId != -1 || viewer->subject != -1 || viewer->charaId != -1;
  viewer->officerId = -1;
  viewer->costume = -1;
  viewer->variantId = -1;
  viewer->charaId = -1;
  viewer->subject = -1;
  viewer->weapon = -1;
  if (mirrored) MirrorOnModelDisplay(viewer);
}

void SetViewerVariant(ModelViewerContext* viewer, int32_t slot, int32_t variant) {
  if (viewer == nullptr || !ViewerWithin(variant, 0, kViewerArmourVariants - 1)) return;
  if (slot == viewer->variantId && variant == viewer->variant) return;
  viewer->variant = variant;
  ClearViewerContent(viewer);
  viewer->variantId = slot;
  SpawnGalleryFigureDefault();
  if (viewer->appliedVariant != variant && ViewerWithin(slot, 0, kLastSoldierSlot)) {
    for (int32_t i = 0; i < kLoaderSubSlots; ++i) FindLoaderSubSlot(GetCharaRscLoader(), slot, variant);
    MarkFocusActor();
    viewer->appliedVariant = variant;
  }
  RefreshDisplayAndCamera(viewer);
}

void SetViewerSubject(ModelViewerContext* viewer, int32_t subject) {
  if (viewer == nullptr) return;
  // The same horse is built again: a restored copy or a new type changes
  // the design under the same subject. No subject only drops the content.
  ClearViewerContent(viewer);
  if (subject == -1) return;
  ShowSubject(viewer, subject, true);
}

void SetViewerCharaId(ModelViewerContext* viewer, int32_t id) {
  if (viewer == nullptr || id == viewer->charaId) return;
  ClearViewerContent(viewer);
  if (id == -1) return;
  ShowSubject(viewer, id, false);
}

bool IsViewerOfficerLoaded(const ModelViewerContext* viewer) {
  return !IsViewerOfficerShown(viewer) || IsCharaRscLoaderIdle();
}

bool RequestViewerActorRsc(const ModelViewerContext* viewer) {
  if (!IsViewerOfficerShown(viewer)) return true;
  return IsOfficerCharaRscReady(viewer->officerId);
}

int32_t GetViewerContentKind(const ModelViewerContext* viewer) {
  if (viewer == nullptr) return kModelShowsNothing;
  if (IsViewerOfficerShown(viewer)) return kModelShowsOfficer;
  if (ViewerWithin(viewer->variantId, 0, kLastSoldierSlot)) return 1;
  if (ViewerWithin(viewer->subject, 0, kLastSubject) || ViewerWithin(viewer->charaId, 0, kLastSubject)) return 2;
  if (ViewerWithin(viewer->weapon, 0, kLastViewerWeapon)) return 3;
  if (ViewerWithin(viewer->item, 0, kLastViewerItem)) return 4;
  return kModelShowsNothing;
}

ModelViewerContext* GetModelViewerContext() { return &g_viewer; }

void SetViewerCamera(ModelViewerContext* viewer, int32_t preset, uint16_t flags) {
  if (viewer == nullptr) return;
  viewer->cameraPreset = preset;
  viewer->cameraFlags = flags;
  // Every caller sets both bytes alike, so the low one stands for both.
  SetModelDisplayView(GetModelDispMgr(), preset, static_cast<uint8_t>(flags & 0xFF));
}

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
  if (reload && editOfficer) viewer->previousPerson = viewer->officerId;
  ClearViewerContent(viewer);
  if (person < 0 || person > kViewerLastOfficer) return;
  viewer->officerId = person;
  viewer->costume = FirstCostumeOf(person);
  SpawnOfficerActor(person, viewer->costume);
  FindOfficerRscEntry(person, GetCharaRscLoader(), viewer->costume);
  UpdateModelDisplay(GetModelDispMgr());
  UpdateGalleryAngles(true, false);
  if (editOfficer) viewer->previousPerson = -1;
}

bool IsViewerContentLoading(const ModelViewerContext* viewer) {
  switch (GetViewerContentKind(viewer)) {
    case kModelShowsOfficer:
      if (viewer->personMode == 1 && !IsCharaRscLoaderIdle()) return true;
      return !IsActorShown(kViewerActor);
    case 1:
    case 2:
      return !IsActorShown(kViewerActor);
    default:
      return false;
  }
}

void FollowViewerLoading(WindowOpenRecord* message, bool waiting) {
  if (message == nullptr) return;
  const bool loading = waiting || IsViewerContentLoading(GetModelViewerContext());
  // A mark caught closing opens again: the content it stood for is loading
  // once more.
  if (loading && (message->state == kUiHidden || message->state == kUiClosing)) {
    OpenWindowRecord(message, kWindowKindTakesOwner, false);
  }
  if (!loading && (message->state == kUiOpening || message->state == kUiShown)) CloseWindowRecord(message, false);
}

void MarkViewerActor(const ModelViewerContext* viewer) {
  // The viewer's model is actor 0, the one the focus mark flags.
  if (IsViewerOfficerShown(viewer)) MarkFocusActor();
}
