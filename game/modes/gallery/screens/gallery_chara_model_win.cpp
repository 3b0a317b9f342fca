#include "game/modes/gallery/screens/gallery_chara_model_win.h"

#include "engine/core/pad_state_block.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/app/frame.h"
#include "game/app/scene_menu_model.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kListDeactivateKind = 14;
constexpr int32_t kGalleryViewKind = 4;
constexpr float kMotionNameX = 163.0f;
constexpr float kLineTextY = 14.0f;
constexpr float kLineGlyph = 24.0f;
constexpr int32_t kCursorColour = 0;
constexpr int32_t kLineColour = 4;
constexpr int32_t kShadowColour = 14;
// The lead actor's standing action: mode 0 stored as 0 + 2, without the
// mode-18 bit.
constexpr uint32_t kStandingModeWord = 2;
constexpr uint32_t kModeEighteenBit = 0x2000;

// Camera control belongs to the gallery camera of kind 4 only; kind 12 is
// the posed camera of the other model scenes.
void SetKindFourCameraControl(bool on) {
  CViewModuleGallery* camera = ActiveViewModuleAs<CViewModuleGallery>(
      GetViewModuleSlots(), 0, [](int32_t kind) { return kind == kGalleryViewKind; });
  if (camera != nullptr) camera->inputEnabled = on ? 1 : 0;
}

void ResetLeadActorAction() {
  CActDataBase* lead = ActorAtIndex(GetActorManager(), 0);
  if (lead == nullptr) return;
  CActModuleActionBase* action = lead->GetAction();
  action->Reset();
  action->modeWord = kStandingModeWord;
  action->modeWord &= ~kModeEighteenBit;
}

uint32_t PressedButtons() {
  const PadStateBlock* pads = GetPadStateBlock();
  return pads != nullptr ? GetPressed(pads, 0) : 0;
}

}  // namespace

// ------------------------------------------------------------ the motion list ---

namespace UiFilteringFunc {
namespace ModelAppreciate {

bool IsMatchCategory(int32_t motion, int32_t) { return motion >= 0 && motion < kModelAppreciateMotions; }

}  // namespace ModelAppreciate
}  // namespace UiFilteringFunc

void CUiSimpleLineModelAppreciate::Update() {
  const int32_t motion = item;
  // No row for a motion past the table: the line keeps what it showed.
  if (motion < 0 || motion >= kModelAppreciateMotions) return;
  text = GetSystemText(kModelAppreciateTextRow + motion);
  fitWidth = 0.0f;
}

void CUiSimpleLineModelAppreciate::Draw() {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kMotionNameX, y + kLineTextY}, TextPoint{kLineGlyph, kLineGlyph},
               cursor ? kCursorColour : kLineColour, 0, kShadowColour);
  // Centred on the list's 326 frame, as the voice lists' titles are.
  context.alignment = TEXT_ALIGN_CENTRE;
  font.SetString(&context, text != nullptr ? text : "", true, 0.0f);
  font.SetHidden(false);
  PushDrawEntry(&font, &font + 1, 0);
}

// ----------------------------------------------------------------- the window ---

int32_t GalleryModelMessage(bool alternate, bool listActive) {
  if (alternate) return listActive ? kGalleryModelMessageAltList : kGalleryModelMessageAltCamera;
  return listActive ? kGalleryModelMessageList : kGalleryModelMessageCamera;
}

void ResetGalleryModelView() {
  UpdateModelDisplayAndView(GetModelDispMgr(), false, false);
  ResetLeadActorAction();
}

void CGalleryCharaModelWin::SetListActive(bool active) {
  listActive = active ? 1 : 0;
  list.listActive = listActive;
}

void CGalleryCharaModelWin::LinkChildren() {
  SetListActive(false);
  guideRow = kGalleryModelGuideRow;
  messageOwner = kGalleryModelMessageList;
  list.x = kGalleryListX;
  list.y = kGalleryListY;
  list.SetUp();
  list.eventTarget = this;
  list.eventHandler = &OnMotionListEvent;
  AppendToChain(this, &list);
}

void CGalleryCharaModelWin::TearDown() {
  RemoveFromChain(this, &list);
  list.eventTarget = nullptr;
  list.eventHandler = nullptr;
}

void ClearModelIdList(ModelIdList* list) {
  if (list == nullptr) return;
  for (int32_t& model : list->models) model = -1;
  list->selected = -1;
  list->count = 0;
}

void CGalleryCharaModelWin::Open(bool immediate) {
  CGallerySubMenuWin::Open(immediate);
  const int32_t character = GetSelectedGalleryCharacter();
  // Whatever was gathered for the last character must not be offered for
  // this one.
  ClearModelIdList(&modelIds);
  modelIds.character = character;
  list.SetFilterParam(character);
  list.RebuildList();
  // The list's show kind doubles as its cursor look: the menus' active look
  // keeps the cursor shown, the fade-in kind would leave the view passive.
  list.Activate(GetMenuCursorKind(true));
  SetKindFourCameraControl(true);
  ApplyGuides(true, false);
  SetListActive(true);
}

void CGalleryCharaModelWin::Close(bool immediate) {
  ApplyGuides(false, false);
  if (listActive != 0) list.Deactivate(GetMenuCursorKind(false));
  CGallerySubMenuWin::Close(immediate);
  SetKindFourCameraControl(false);
  UpdateModelDisplay(GetModelDispMgr());
  UpdateGalleryAngles(false, false);
  ResetLeadActorAction();
  SetListActive(false);
}

bool CGalleryCharaModelWin::Input() {
  if (IsInTransition()) return false;
  if (list.Input()) return true;
  const bool alternate = IsGalleryFixedDistance();
  const uint32_t pressed = PressedButtons();
  if ((pressed & kGalleryModelToggleBit) != 0) {
    if (listActive == 0) {
      list.Activate(GetMenuCursorKind(true));
      PlayUiSe3();
      SetListActive(true);
    } else {
      list.Deactivate(kListDeactivateKind);
      PlayUiSe5();
      SetListActive(false);
    }
  } else if ((pressed & kGalleryModelResetBit) != 0) {
    PlayUiSe3();
    ResetGalleryModelView();
  }
  if (state == kWindowOpen) {
    // Sent only on a change: a re-sent owner restarts the help text.
    const int32_t message = GalleryModelMessage(alternate, listActive != 0);
    if (GetCurFrameMessageOwner() != message) SetCurFrameMessageOwner(message, true);
  }
  return false;
}

void OnMotionListEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryCharaModelWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    if (window->listActive == 0) return;
    PlayUiSe3();
    SetLeadActorActionMode(GetActorManager(), window->list.GetCurrentItem(), false);
    return;
  }
  if (event == kEventCancel) {
    PlayUiSe5();
    window->Finish();
  }
}

// ------------------------------------------------------------ the costume change ---

void SetGalleryCostume(ModelViewerContext* viewer, int32_t costume) {
  if (viewer == nullptr || costume == viewer->costume) return;
  viewer->costume = costume;
  DespawnActor(0);
  SpawnOfficerActor(viewer->officerId, costume);
  FindOfficerRscEntry(viewer->officerId, GetCharaRscLoader(), costume);
  UpdateModelDisplay(GetModelDispMgr());
  // The absolute form puts back each kind's own defaults (kind 12 its
  // target record's), the distance and the alternate mode.
  UpdateGalleryAngles(true, false);
}
