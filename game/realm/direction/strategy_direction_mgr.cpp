#include "game/realm/direction/strategy_direction_mgr.h"

#include <cstddef>
#include <cstring>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/edit_work_accessors.h"
#include "game/app/frame.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/direction/direction_services.h"
#include "game/realm/direction/talk_message.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/message_window.h"
#include "game/ui/sprite_text.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "pf/os/codepage.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"

namespace {

CStrategyDirectionMgr* g_manager = nullptr;
int32_t g_resourceChange[3] = {};

constexpr int32_t kLastMusic = 849;
constexpr int32_t kLastSound = 7559;
constexpr float kDirectionMusicVolume = 0.5f;
constexpr int32_t kLastWeapon = 4943;
// Talk numbers: the message's own speaker reads main message n + 19,912,
// the officers' talks the talk block from 6,643.
constexpr int32_t kOwnSpeakerMessageBase = 19912;
constexpr int32_t kOfficerTalkBase = 6643;
constexpr int32_t kDirectionTextBase = 3061;
constexpr int32_t kLastDirectionText = 255;
constexpr uint32_t kDirectionTextBytes = 1024;
constexpr uint32_t kPlaceholderBytes = 1024;
// The still picture's follow-up: the naming notice, chosen by officer
// 1,700's gender (byte 19), the confirmation of the typed name, and the
// message owner the naming runs under.
constexpr int32_t kNamingOfficer = 1700;
constexpr int32_t kNamingTextA = 1349;
constexpr int32_t kNamingTextB = 1350;
constexpr int32_t kNamingConfirmText = 1371;
constexpr int32_t kNamingMessageOwner = 324;
constexpr int32_t kNamingGenderB = 1;
// The edit data text that stands for an empty typed name.
constexpr int32_t kDefaultNameRow = 203;
// The frame's answer codes of a question.
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;
constexpr float kMessageBottomMargin = 100.0f;
constexpr float kLandMapX = 364.0f;
constexpr float kLandMapY = 100.0f;
constexpr int32_t kResourceLimit = 999999;

bool MessageShown(const CMessageWindow* window) {
  return window != nullptr && window->msgState >= kMsgOpening && window->msgState <= kMsgOpen;
}

CStrategyDirectionMgr* Self(void* manager) { return static_cast<CStrategyDirectionMgr*>(manager); }

int32_t ClampResource(int32_t value) {
  if (value > kResourceLimit) return kResourceLimit;
  if (value < -kResourceLimit) return -kResourceLimit;
  return value;
}

// The message window placed over the lower edge of the screen: as wide as
// its text, its bottom 100 above the edge; without a text the whole width
// at the bottom.
FrameRect MessagePlace(const char* text, bool wide) {
  FrameRect place;
  if (text == nullptr || text[0] == '\0') {
    place.x = 0.0f;
    place.y = kScreenHeight;
    place.width = kScreenWidth;
    return place;
  }
  TextPoint size{};
  CalcMessageBoxLayout(text, wide, nullptr, &size);
  // The frame keeps its own centring for x when given the screen width.
  place.x = kScreenWidth;
  place.y = kScreenHeight - size.y - kMessageBottomMargin;
  place.width = size.x;
  place.height = size.y;
  return place;
}

void OpenPanel(CDominyWindowBase* panel) {
  if (!panel->IsShown()) panel->Activate(kTransitionFadeIn);
}

void ClosePanel(CDominyWindowBase* panel) {
  if (panel->IsShown()) panel->Deactivate(kTransitionFadeOut);
}

// Speech: the message's own speaker, or the request's first (speaker
// byte 0) or second officer.
void ShowTalk(CStrategyDirectionMgr* manager, const DirectionLine& line, const DirectionSceneRequest& request) {
  CMessageWindow* window = GetMessageWindow();
  const uint8_t talkKind = line.speechA;
  if (line.speaker == kDirectionOwnSpeaker) {
    const int32_t message = line.message + kOwnSpeakerMessageBase;
    const int32_t voice = GetMessageVoiceId(message);
    const int32_t speaker = ResolveMessageSpeaker(voice != -1 ? GetTextId(voice) : -1);
    if (window != nullptr) {
      (void)GetDirectionServices().showPersonMessage(speaker, window, GetMessageText(message), voice, talkKind);
    }
  } else {
    const int32_t officer = line.speaker == 0 ? request.firstOfficer : request.secondOfficer;
    (void)PrepareTalkMessage(window, GetRootOfficerCharacter(officer), line.message + kOfficerTalkBase, talkKind);
  }
  manager->sceneState = kDirectionWaitTalk;
}

void ShowMessage(CStrategyDirectionMgr* manager, const DirectionLine& line, const DirectionSceneRequest& request) {
  char text[kDirectionTextBytes];
  GetDirectionText(line, request, text, sizeof(text));
  CFrame* frame = CurrentFrame();
  if (line.narration != 0) {
    const FrameRect place = MessagePlace(text, false);
    if (frame != nullptr) frame->OpenMessageAndWait(text, 0, 0, &place);
    SetCurFrameMessageCallback(manager, &CStrategyDirectionMgr::OnDirectionMessageAnswer);
  } else {
    const FrameRect place = MessagePlace(text, true);
    OpenFrameMessage(text, 1, 0, &place);
    SetCurFrameMessageCallback(manager, &CStrategyDirectionMgr::OnDirectionQuestionAnswer);
  }
  // Without a frame no answer can come: the line ends here rather than
  // wait for good.
  manager->sceneState = frame != nullptr ? kDirectionWaitMessage : kDirectionLineDone;
}

void ShowWeapon(CStrategyDirectionMgr* manager, int32_t weapon) {
  CWeaponDetail& panel = manager->weaponPanel;
  if (weapon >= 0 && weapon <= kLastWeapon && weapon != panel.weapon) {
    // A new weapon hides the old picture until its own has arrived.
    panel.SetWeapon(-1, weapon, nullptr, false);
  }
  panel.Open(1, 0, 0);
  OpenPanel(&panel);
}

void ShowIncome(CStrategyDirectionMgr* manager) {
  int32_t change[3];
  GetResourceChange(change);
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t value = ClampResource(change[i]);
    const int32_t gain = value > 0 ? value : 0;
    const int32_t loss = value < 0 ? -value : 0;
    manager->incomeFigures[2 * i] = gain;
    manager->incomeFigures[2 * i + 1] = loss;
    manager->incomePanel.income[i] = gain;
    manager->incomePanel.expense[i] = loss;
  }
  OpenPanel(&manager->incomePanel);
}

void ShowLandMap(CStrategyDirectionMgr* manager, const DirectionLine& line, const DirectionSceneRequest& request,
                 bool secondForm) {
  GetDirectionServices().setUpLandMap(&manager->landMap, line.landKey, request, secondForm);
  OpenPanel(&manager->landMap);
}

// A result list rebuilt and opened under its caption, the line's text,
// which the narration window shows above it.
template <class List>
void OpenResultList(CStrategyDirectionMgr* manager, List* list, const DirectionLine& line,
                    const DirectionSceneRequest& request, int32_t state) {
  list->RebuildList();
  OpenPanel(list);
  manager->sceneState = state;
  GetDirectionText(line, request, manager->caption, sizeof(manager->caption));
  TextPoint size{};
  CalcMessageBoxLayout(manager->caption, false, nullptr, &size);
  CFreeWin& caption = manager->narration;
  caption.SetFrame(list->x, kScreenHeight - size.y - kMessageBottomMargin, list->width, size.y);
  caption.SetTextCentred(manager->caption);
  if (!caption.IsOpen()) caption.StartOpening();
}

// The byte of the battle set-up (at offset 1,623) that says the check's
// members are prepared already, and the check's show kind.
constexpr int32_t kCheckPreparedByte = 1;
static_assert(offsetof(BattleSetup, params) + offsetof(BattleSetupParams, threeBytes) + kCheckPreparedByte == 1623);
constexpr int32_t kCheckOpenKind = 1;

// The officer check of the line: the scene waits in state 9 until the
// check's owner callback ends the line.
void OpenOfficerCheck(CStrategyDirectionMgr* manager) {
  manager->sceneState = kDirectionOfficerCheck;
  manager->SetInputChild(&manager->officerCheck);
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || setup->params.threeBytes[kCheckPreparedByte] == 0) {
    PrepareBattleOfficerCheck(&manager->officerCheck.checkWindow);
  }
  manager->officerCheck.Open(kCheckOpenKind, 1, 0);
}

}  // namespace

// ------------------------------------------------------------------ the manager

CStrategyDirectionMgr::CStrategyDirectionMgr() {
  ResetDirectionSceneRequest(&request);
  g_manager = this;
}

CStrategyDirectionMgr::~CStrategyDirectionMgr() {
  if (g_manager == this) g_manager = nullptr;
}

void CStrategyDirectionMgr::SetUp() {
  landMap.SetUp();
  equipItemPanel.SetUp();
  weaponPanel.SetUp();
  weaponPanel.Reset();
  stillWindow.SetUp();
  battleSummary.SetUp();
  friendshipList.SetUp();
  incomePanel.SetUp();
  officerCheck.SetUp();
  SetWindowCallback(&officerCheck, this, &CStrategyDirectionMgr::OnCheckFinished);
  keyboard.SetUp();
  keyboard.OpenKeyboard(0);
  meritList.SetUp();
  narration.SetFrame(0.0f, 0.0f, 0.0f, 0.0f);
  narrationWords[0] = 0;
  narrationWords[1] = 0;
  const PadStateBlock* pads = GetPadStateBlock();
  decideIsMaskA = pads != nullptr && GetButtonMaskA(pads) == kDefaultButtonMaskA ? 1 : 0;
  // The draw order of the panels; the keyboard is only stepped here, its
  // windows draw through their own controller.
  AddChild(&landMap);
  AddChild(&equipItemPanel);
  AddChild(&stratagemPanel);
  AddChild(&weaponPanel);
  AddChild(&battleSummary);
  AddChild(&friendshipList);
  AddChild(&incomePanel);
  // The check's own windows draw through it.
  AddCtrlChild(&officerCheck);
  AddChild(&stillWindow);
  AddChild(&meritList);
  AddCtrlChild(&keyboard);
  PlaceDominyWindow(&equipItemPanel, 480.0f, 285.0f);
  stratagemPanel.x = 332.0f;
  stratagemPanel.y = 256.0f;
  PlaceDominyWindow(&weaponPanel, 350.0f, 238.0f);
  PlaceDominyWindow(&friendshipList, 441.0f, 133.0f);
  PlaceDominyWindow(&incomePanel, 423.0f, 275.0f);
  PlaceDominyWindow(&meritList, 441.0f, 133.0f);
  for (CDominyWindowBase* list : {static_cast<CDominyWindowBase*>(&friendshipList),
                                  static_cast<CDominyWindowBase*>(&meritList)}) {
    list->eventTarget = this;
    list->eventHandler = &OnListClosed;
  }
  busy = 0;
}

bool CStrategyDirectionMgr::OnInput() {
  CMessageWindow* window = GetMessageWindow();
  if (busy == 0 || !MessageShown(window)) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || (GetPressed(pads, 0) & GetButtonMaskA(pads)) == 0) return true;
  if (window->textState == kMsgTextRevealing) {
    // The text still being written is completed, not closed.
    window->textState = kMsgTextShown;
  } else if (window->textState != kMsgTextWaitingSheet) {
    window->Open(0, 0, 0);
  }
  return true;
}

void CStrategyDirectionMgr::OnUpdate() {
  if (busy == 0) {
    narration.SetFrame(0.0f, 0.0f, 0.0f, 0.0f);
    narrationWords[0] = 0;
    narrationWords[1] = 0;
    return;
  }
  PlaceDominyWindow(&landMap, kLandMapX, kLandMapY);
  StepStrategyDirection(this);
  if (CMessageWindow* window = GetMessageWindow()) window->Update();
  narration.Update(GetStepTicks());
}

void CStrategyDirectionMgr::OnDraw() {
  if (busy == 0) return;
  if (CMessageWindow* window = GetMessageWindow()) {
    // The message window queues on its own layer, not the screen's.
    Set2DLayerOverride(kDrawLayerAll);
    window->Draw();
    Set2DLayerOverride(0);
  }
  narration.Draw();
}

void CStrategyDirectionMgr::OnDrawLate() {
  if (busy == 0) return;
  if (CMessageWindow* window = GetMessageWindow()) window->DrawLate();
}

void CStrategyDirectionMgr::SetPanelSelectStates() {
  const uint8_t* panels = line.panels;
  if (panels[kPanelLandMap] != 0 || panels[kPanelLandMapSecond] != 0) ClosePanel(&landMap);
  if (panels[kPanelWeapon] != 0) ClosePanel(&weaponPanel);
  if (panels[kPanelEquipItem] != 0) ClosePanel(&equipItemPanel);
  if (panels[kPanelStratagem] != 0) stratagemPanel.active = 0;
  if (panels[kPanelStill] != 0) ClosePanel(&stillWindow);
  if (panels[kPanelBattleSummary] != 0) ClosePanel(&battleSummary);
  if (panels[kPanelIncome] != 0) ClosePanel(&incomePanel);
  if (panels[kPanelFriendshipList] != 0 || panels[kPanelMeritList] != 0) {
    ClosePanel(&friendshipList);
    ClosePanel(&meritList);
    if (inputChild == &friendshipList || inputChild == &meritList) ClearInputChild();
    if (narration.IsOpen()) narration.StartClosing();
  }
}

void CStrategyDirectionMgr::OnDirectionMessageAnswer(void* manager) { AnnounceOfficer1700(Self(manager)); }

void CStrategyDirectionMgr::OnDirectionQuestionAnswer(void* manager) {
  CStrategyDirectionMgr* self = Self(manager);
  self->sceneState = kDirectionLineDone;
  const int32_t answer = GetCurFrameMessageResult();
  if (answer == kAnswerYes) {
    self->result = 1;
  } else if (answer == kAnswerNo) {
    self->result = 0;
  }
  self->SetPanelSelectStates();
}

void CStrategyDirectionMgr::OnListClosed(void* manager, int32_t event) {
  if (event != 0 && event != 1) return;
  CStrategyDirectionMgr* self = Self(manager);
  self->sceneState = kDirectionLineDone;
  self->SetPanelSelectStates();
}

void CStrategyDirectionMgr::OnDirectionNameEntered(void* manager) { NameOfficer1700(Self(manager)); }

void CStrategyDirectionMgr::OnCheckFinished(void* manager) {
  CStrategyDirectionMgr* self = Self(manager);
  if (self == nullptr) return;
  if (self->inputChild == &self->officerCheck) self->ClearInputChild();
  self->sceneState = kDirectionLineDone;
}

// ------------------------------------------------------- naming officer 1700

void AnnounceOfficer1700(CStrategyDirectionMgr* manager) {
  if (manager == nullptr) return;
  manager->sceneState = kDirectionLineDone;
  manager->SetPanelSelectStates();
  // Only the still picture's line goes on to the naming.
  if (manager->line.panels[kPanelStill] == 0) return;
  const OfficerRecord* officer = GetRealmOfficer(kNamingOfficer);
  const bool second = officer != nullptr && officer->master.byteD == kNamingGenderB;
  const char* text = GetSystemText(second ? kNamingTextB : kNamingTextA);
  const FrameRect place = MessagePlace(text, false);
  CFrame* frame = CurrentFrame();
  if (frame != nullptr) frame->OpenMessageAndWait(text, 0, 0, &place);
  manager->keyboard.Open(1, 0, 0);
  // The keyboard window itself reports the finished entry.
  SetWindowCallback(&manager->keyboard.keyboard, manager, &CStrategyDirectionMgr::OnDirectionNameEntered);
  manager->SetInputChild(&manager->keyboard);
  manager->sceneState = kDirectionNameEntry;
  if (frame != nullptr) frame->SetMessageOwner(kNamingMessageOwner, false);
}

const char* PickOfficer1700Name(const char* typed, const char* defaultName, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return "";
  const char* name = typed != nullptr && typed[0] != '\0' ? typed : defaultName;
  if (name == nullptr) name = "";
  // Whole characters by the game texts' lead-byte rule: a double-byte
  // character that does not fit whole is left out rather than cut after
  // its lead byte.
  (void)pf::os::CopyTextChars(buffer, size - 1, name);
  return buffer;
}

void NameOfficer1700(CStrategyDirectionMgr* manager) {
  if (manager == nullptr) return;
  // The keyboard may fill all the bytes it is given; the spare one keeps
  // the copy below from reading past them.
  char typed[kOfficer1700NameBytes + 1] = {};
  (void)GetUiServices().keyboard.getText(&manager->keyboard.keyboard, kOfficer1700NameBytes, typed);
  PickOfficer1700Name(typed, GetEditDataRowText(GetEditDataTextTable(), kDefaultNameRow), manager->officer1700Name,
                      sizeof(manager->officer1700Name));
  const char* names[1] = {manager->officer1700Name};
  char text[kDirectionTextBytes];
  // Only the text's "%s" takes the name: a text from the tables never
  // makes the formatter read what it was not given.
  (void)FormatTextWithTexts(text, sizeof(text), GetSystemText(kNamingConfirmText), names, 1);
  const FrameRect place = MessagePlace(text, true);
  if (CFrame* frame = CurrentFrame()) frame->OpenMessage(text, 0, 0, &place);
  SetCurFrameMessageCallback(manager, &FinishOfficer1700Naming);
}

void FinishOfficer1700Naming(void* object) {
  CStrategyDirectionMgr* self = Self(object);
  if (self == nullptr) return;
  self->keyboard.Open(0, 0, 0);
  ClearWindowCallback(&self->keyboard.keyboard);
  self->ClearInputChild();
  self->sceneState = kDirectionLineDone;
}

// ----------------------------------------------------------- the scene's steps

void StartDirectionScene(CStrategyDirectionMgr* manager, const DirectionSceneRequest& request, int32_t scene) {
  if (manager == nullptr) return;
  manager->request = request;
  manager->sceneState = kDirectionStart;
  manager->sceneId = scene;
  // The turn reads the byte after the scene: a scene without a question
  // must not report the answer of the one before.
  manager->result = 0;
  manager->busy = 1;
  manager->SetFocusWindow(true);
}

void StepStrategyDirection(CStrategyDirectionMgr* manager) {
  if (manager == nullptr) return;
  switch (manager->sceneState) {
    case kDirectionStart:
      manager->lineCounter = 0;
      manager->sceneState = kDirectionReadLine;
      break;
    case kDirectionReadLine: {
      const DirectionTables* tables = GetDirectionServices().tables();
      const bool read = tables != nullptr &&
                        ReadDirectionLine(tables->scenes, manager->sceneId, manager->lineCounter, &manager->line);
      manager->sceneState = read ? kDirectionRunLine : kDirectionEnd;
      break;
    }
    case kDirectionRunLine:
      ExecuteDirectionStep(manager->line, manager, manager->request);
      break;
    case kDirectionWaitTalk: {
      CMessageWindow* window = GetMessageWindow();
      if (window != nullptr && (MessageShown(window) || window->IsInTransition())) break;
      manager->SetPanelSelectStates();
      manager->sceneState = kDirectionLineDone;
      break;
    }
    case kDirectionLineDone:
      if (manager->line.nextLine == 0) {
        manager->sceneState = kDirectionEnd;
        break;
      }
      // The line after a question is its yes branch, the one after that
      // its no branch.
      manager->lineCounter += manager->line.noticeNarration != 0 && manager->result == 0 ? 2 : 1;
      manager->sceneState = kDirectionReadLine;
      break;
    case kDirectionFriendshipList:
    case kDirectionMeritList: {
      // The list takes the pad once its caption stands.
      CUIWindow* list = manager->sceneState == kDirectionFriendshipList
                            ? static_cast<CUIWindow*>(&manager->friendshipList)
                            : static_cast<CUIWindow*>(&manager->meritList);
      if (manager->narration.state == kUiShown) manager->SetInputChild(list);
      break;
    }
    case kDirectionEnd:
      manager->busy = 0;
      manager->sceneState = kDirectionIdle;
      manager->SetFocusWindow(false);
      break;
    default: break;
  }
}

void ExecuteDirectionStep(const DirectionLine& line, CStrategyDirectionMgr* manager,
                          const DirectionSceneRequest& request) {
  if (manager == nullptr) return;
  // A line that shows nothing the manager can wait on is done once run.
  manager->sceneState = kDirectionLineDone;
  if (line.music >= 0 && line.music <= kLastMusic) PlayBgm(line.music, 1, nullptr, kDirectionMusicVolume);
  if (line.speechA != 0 || line.speechB != 0) ShowTalk(manager, line, request);
  if (line.narration != 0 || line.noticeNarration != 0) {
    if (line.sound >= 0 && line.sound <= kLastSound) (void)PlaySe(line.sound, nullptr, 0, 1.0f, 0.0f, 0.0f);
    ShowMessage(manager, line, request);
  }
  const uint8_t* panels = line.panels;
  if (panels[kPanelLandMap] != 0) ShowLandMap(manager, line, request, false);
  if (panels[kPanelWeapon] != 0) ShowWeapon(manager, request.weapon);
  if (panels[kPanelEquipItem] != 0) {
    manager->equipItemPanel.item = request.equipItem;
    manager->shownEquipItem = request.equipItem;
    OpenPanel(&manager->equipItemPanel);
  }
  if (panels[kPanelStratagem] != 0) {
    manager->stratagemPanel.stratagem = request.stratagem;
    manager->shownStratagem = request.stratagem;
    manager->stratagemWord = 0;
    manager->stratagemPanel.active = 1;
  }
  if (panels[kPanelStill] != 0) OpenPanel(&manager->stillWindow);
  if (panels[kPanelBattleSummary] != 0) OpenPanel(&manager->battleSummary);
  if (panels[kPanelFriendshipList] != 0) {
    OpenResultList(manager, &manager->friendshipList, line, request, kDirectionFriendshipList);
  }
  if (panels[kPanelMeritList] != 0) OpenResultList(manager, &manager->meritList, line, request, kDirectionMeritList);
  if (panels[kPanelIncome] != 0) ShowIncome(manager);
  if (panels[kPanelLandMapSecond] != 0) ShowLandMap(manager, line, request, true);
  if (panels[kPanelOfficerCheck] != 0) OpenOfficerCheck(manager);
}

const char* GetDirectionText(const DirectionLine& line, const DirectionSceneRequest& request, char* buffer,
                             uint32_t size) {
  if (buffer == nullptr || size == 0) return "";
  buffer[0] = '\0';
  if (line.message < 0 || line.message > kLastDirectionText) return buffer;
  const char* format = GetSystemText(line.message + kDirectionTextBase);
  char placeholders[kDirectionPlaceholderSlots][kPlaceholderBytes];
  int32_t count = 0;
  const DirectionTables* tables = GetDirectionServices().tables();
  if (tables != nullptr && line.speaker != kDirectionNoPlaceholders) {
    for (int32_t slot = 0; slot < kDirectionPlaceholderSlots; ++slot) {
      const int32_t code = GetDirectionPlaceholder(*tables, line.speaker, slot);
      if (code < 0) continue;
      placeholders[count][0] = '\0';
      GetDirectionServices().formatPlaceholder(code, request, placeholders[count], kPlaceholderBytes);
      placeholders[count][kPlaceholderBytes - 1] = '\0';
      ++count;
    }
  }
  const char* values[kDirectionPlaceholderSlots];
  for (int32_t i = 0; i < count; ++i) values[i] = placeholders[i];
  return FillDirectionText(format, values, count, buffer, size);
}

const char* FormatEventDescription(int32_t entry, int32_t group, char* buffer, uint32_t size,
                                   const DirectionSceneRequest& context) {
  if (buffer == nullptr || size == 0) return "";
  buffer[0] = '\0';
  const DirectionTables* tables = GetDirectionServices().tables();
  if (tables == nullptr || tables->scenes == nullptr || group < 0 || group >= kDirectionTableScenes || entry < 0 ||
      entry >= kDirectionSceneLines) {
    return buffer;
  }
  const DirectionSceneLine& raw = tables->scenes->lines[group][entry];
  DirectionLine line;
  line.message = raw.message;
  line.speaker = raw.speaker;
  return GetDirectionText(line, context, buffer, size);
}

const char* FillDirectionText(const char* format, const char* const* values, int32_t count, char* buffer,
                              uint32_t size) {
  if (buffer == nullptr || size == 0) return "";
  // The text comes from the tables: only its "%s" take the values, so it
  // can never make the formatter read what it was not given.
  (void)FormatTextWithTexts(buffer, size, format, values, count);
  return buffer;
}

// ------------------------------------------- the shared manager and the resource display

CStrategyDirectionMgr* GetStrategyDirectionMgr() { return g_manager; }

bool IsDirectionScenePlaying() { return g_manager != nullptr && g_manager->busy != 0; }

int32_t GetDirectionSceneResult() { return g_manager != nullptr ? g_manager->result : 0; }

void ResetResourceDisplay() { std::memset(g_resourceChange, 0, sizeof(g_resourceChange)); }

void ShowResourceChange(int32_t first, int32_t second, int32_t third) {
  g_resourceChange[0] = first;
  g_resourceChange[1] = second;
  g_resourceChange[2] = third;
}

void GetResourceChange(int32_t out[3]) {
  for (int32_t i = 0; i < 3; ++i) out[i] = g_resourceChange[i];
}
