#pragma once
// The armour selection of the residence's appearance settings: the rules
// of CSelectProtectorWin that stand on their own. The part category the
// armour list shows (process-wide, so the list opens where it was left),
// the colour steps over the five armour parts of an edit officer, the
// backup that a cancel in the list goes back to, the camera targets the
// entrance's buttons and the list show, and the entrance's camera target
// records.
//
// Then the windows: the armour list (the editor's armour lines and index
// over the 200 armour items), the entrance (eleven buttons: a part and a
// colour per armour part, then the completion) and the control that works
// on a copy of the player's officer in the edit work slots 1158..1199,
// previews it in the residence scene (ResidenceSceneOps) and writes it
// back into the officer's edit slot on completion.
//
// Sections: the part category, colours, the backup, camera targets, the
// model change, the entrance input, the armour list, the entrance, the
// control.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/data/state/edit_officer_table.h"
#include "game/modes/edit/edit_bushou_armour.h"
#include "game/realm/screens/protector_scene_command.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

struct EditOfficerData;

// ------------------------------------------------------------ the part category

// Categories 0..4 are the five armour parts (edit attribute kinds 16..20);
// 5 shows all five at once.
inline constexpr int32_t kArmourPartCount = 5;
inline constexpr int32_t kArmourAllParts = 5;

// The category the armour list shows; 5 until a list changes it.
int32_t GetProtectorCategory();
// Stores 0..5; other values change nothing.
void SetProtectorCategory(int32_t category);
// One step down (left) or up (right): 0..5, wrapping between the ends only
// on a fresh press. True when the category changed.
bool StepProtectorCategory(bool up, bool fresh);

// ----------------------------------------------------------------- colours

inline constexpr int32_t kArmourColourCount = 8;
// The colour byte of part 0..4 in the edit officer data (parts 2 and 3
// are stored the other way round).
inline constexpr int32_t kArmourColourBytes[kArmourPartCount] = {51, 52, 54, 53, 55};

// `colour` + `step`, wrapped into 0..7.
int32_t WrapArmourColour(int32_t colour, int32_t step);
// Part 0..4's colour byte (0..255 as stored); -1 for a null officer or
// another part.
int32_t GetArmourPartColour(const EditOfficerData* officer, int32_t part);
// The colour step of the list's category buttons: category 0..4 steps
// that part's colour, category 5 steps `commonColour` and gives it to all
// five parts. False, with nothing changed, for a null officer or another
// category.
bool StepArmourColour(EditOfficerData* officer, int32_t category, int32_t step, int32_t* commonColour);

// ------------------------------------------------------------------ the backup

// The edit slot that holds the work officer's copy while the list is open.
inline constexpr int32_t kArmourBackupSlot = 851;
// The cancel of the list: the work officer goes back to `backup` unless
// it equals it already. True when it was restored.
bool RestoreArmourBackup(EditOfficerData* work, const EditOfficerData* backup);

// ------------------------------------------------------------- camera targets

// Targets in a gender's table of 15.
inline constexpr int32_t kProtectorTargetsPerGender = 15;
inline constexpr int32_t kProtectorTargetList = 1;
inline constexpr int32_t kProtectorTargetWhole = 8;
inline constexpr int32_t kProtectorTargetFirstPart = 10;
// The entrance's item codes: part i is 48 + 2i, its colour 49 + 2i, the
// completion button 58.
inline constexpr int32_t kProtectorFirstItemCode = 48;
inline constexpr int32_t kProtectorCompletionCode = 58;

// The target of the button with item code `code`: a part's and its
// colour's button show the part, anything else the whole officer.
int32_t GetProtectorButtonTarget(int32_t code);
// The target of the list's category: a part, or the list view for all
// parts (and any other category).
int32_t GetProtectorCategoryTarget(int32_t category);

// One camera target record of the camera's gallery view (its fields are
// the camera's): eight floats, then 64 bytes the camera reads as words.
struct ProtectorCameraTarget {
  float values[8];
  int32_t words[16];
};
static_assert(sizeof(ProtectorCameraTarget) == 96);

// Two tables of 15, the first for gender byte 0, the second for the
// others.
struct ProtectorCameraTargets {
  ProtectorCameraTarget records[2][kProtectorTargetsPerGender];
};
static_assert(sizeof(ProtectorCameraTargets) == 2880);

// What the entrance starts with until the residence loads the real ones:
// four zero floats, then 1000, 1500, 400 and 30, the words all -1.
void ResetProtectorCameraTargets(ProtectorCameraTargets* targets);
// The residence's copy of the real ones: archive file 30412 (the layout
// of the light-preset file), its first 30 records over both tables, all or
// none. False, `targets` as they were, when the file cannot be read whole.
inline constexpr int32_t kProtectorTargetFileId = 30412;
bool LoadProtectorCameraTargets(ProtectorCameraTargets* targets);
// Target 0..14 of the table for `gender`; null outside.
const ProtectorCameraTarget* GetProtectorItemSlot(const ProtectorCameraTargets* targets, int32_t gender,
                                                  int32_t target);

// ------------------------------------------------------------ the model change

// Ticks a protector window waits after a model change before it asks the
// character-resource loader, so that quick changes do not each load.
inline constexpr int32_t kProtectorModelDelay = 8;
// The slot the spawn's copy falls back to when the selected officer has no
// following slot in the edit officer table.
inline constexpr int32_t kProtectorLastCopySlot = 1158;

// The slot the spawn copies edit officer `n` into: the following slot, or
// 1,158 for the table's last officer (1,199). -1 for an `n` outside the
// table, which has no officer to copy.
int32_t GetProtectorCopySlot(int32_t n);

// One frame of a pending model change: the counter takes `ticks` until it
// has reached 8; from then on, once the loader is idle, the pending byte
// and the counter are cleared. True on the frame the change ends. Nothing,
// false, when nothing is pending or a pointer is null.
bool StepProtectorModelWait(uint8_t* pending, int32_t* counter, int32_t ticks, bool loaderIdle);

// ---------------------------------------------------------- the entrance input

inline constexpr int32_t kProtectorEntranceButtons = 11;
inline constexpr int32_t kProtectorEntranceCompletion = 10;
inline constexpr uint32_t kProtectorPadUp = 0x10u;
inline constexpr uint32_t kProtectorPadDown = 0x40u;
inline constexpr uint32_t kProtectorPadComplete = 0x08u;
// The entrance's result codes: a part chosen, and the cursor moved off the
// top or the bottom of the button group.
inline constexpr int32_t kProtectorEntranceDecided = 1;
inline constexpr int32_t kProtectorEntranceUp = 13;
inline constexpr int32_t kProtectorEntranceDown = 14;

// What one input step of the entrance asks: the result code (0 none) with
// its part item, the list texture refreshed after a result, the completion
// button focused, and the decide sound.
struct ProtectorEntranceOutcome {
  int32_t resultCode = 0;
  int32_t item = -1;
  bool refreshTexture = false;
  bool focusCompletion = false;
  bool playDecide = false;
};

// The entrance's answer to the pad for the focused button `focused`
// (0..10; anything else is no button). Decide, then up (pressed or
// repeated), then down give a result with item 48 + button; the completion
// button does not decide while a model change is pending. Without a
// result, the completion pad bit (pressed) focuses the completion button
// from another button while neither a change is pending nor the input is
// locked.
ProtectorEntranceOutcome DecideProtectorEntranceInput(int32_t focused, uint32_t trigger, uint32_t repeat,
                                                      uint32_t decideMask, bool pending, bool inputLock);

// ------------------------------------------------------------ the armour list

// The armour item under the list's cursor, published each step while the
// list runs; -1 before any list ran.
int32_t GetProtectorArmourUnderCursor();

// The officer's gender as the list filters it: bit 1 of the first word.
int32_t GetArmourOfficerGender(const EditOfficerData* officer);

class CUiProtectorListWin : public CListWindow<ArmorList, int32_t> {
 public:
  // The list's step, then the item under the cursor published.
  void OnUpdate() override;
  // The lines, then the category marker: a frame over all five part
  // columns, or one column's marker.
  void DrawContents() override;
  // Left and right step the category (0 and 5 wrap only on a fresh
  // press); the category buttons and the zoom key answer a fresh press,
  // pad bits 16 and 17 page, bit 23 is refused and bit 3 keeps.
  bool OnLeft(bool fresh) override { return StepProtectorCategory(false, fresh); }
  bool OnRight(bool fresh) override { return StepProtectorCategory(true, fresh); }
  bool OnPrevCategory(bool fresh) override { return fresh; }
  bool OnNextCategory(bool fresh) override { return fresh; }
  bool OnPadBit16(bool) override;
  bool OnPadBit17(bool) override;
  bool OnPadBit23(bool) override { return false; }
  bool OnPadBit20(bool fresh) override { return fresh; }
  bool OnPadBit3() override { return true; }

  CPrimStretch9 marker;
};

// --------------------------------------------------------------- the entrance

inline constexpr int32_t kProtectorFirstWorkSlot = 1158;
inline constexpr int32_t kProtectorFirstEditPerson = 850;

// Eleven buttons (part i at 2i, its colour at 2i + 1, the completion at
// 10); the control reads its results with their item codes. While busy
// (a preview being built) the input is locked until eight ticks have run
// and the loader is idle.
//
// The buttons are the officer editor's: each part and colour button is
// bound to the value record of its edit item (48 + index, the completion
// 58), filled from the selected edit officer, which the control keeps on
// its work officer. Left and right on a focused part or colour button
// step that record; the entrance's step writes a changed value into the
// work officer and asks for a preview.
class CSelectProtectorEntrance : public CDominyWindowBase {
 public:
  CSelectProtectorEntrance();
  // The chain names members of this window; it goes before they do.
  ~CSelectProtectorEntrance() override;
  CSelectProtectorEntrance(const CSelectProtectorEntrance&) = delete;
  CSelectProtectorEntrance& operator=(const CSelectProtectorEntrance&) = delete;
  // The busy wait (at its end the scene's model wait is ended);
  // otherwise the pad dispatch, with the completion key (pad bit 3)
  // moving the focus to the completion button.
  bool Input() override;
  // Chains the buttons once, stacked at x 76 from y 137, 38 apart, the
  // completion 52 below the last colour button.
  void SetUp() override;
  // State 1, the first preview pending, visible, zoomed, the buttons
  // running and prepared; the focused button is kept.
  void OnActivate() override;
  void OnDeactivate() override;
  // The buttons stepped; a value a part or colour button changed goes into
  // the work officer and asks for a preview. A preview waits for the held
  // side keys to come up (or the completion button), then is built from
  // the work officer.
  void OnUpdate() override;
  // The value records of the ten part and colour buttons from edit items
  // 48..57 of the selected edit officer, the completion's from item 58.
  void PrepareButtons();
  // Button 0..10 of the chain; null outside.
  CButton* Button(int32_t index);
  // The control waits for the loader to close after a completion or a
  // cancel; the entrance then takes no keys and shows no preview.
  bool IsClosing() const;
  void DrawContents() override;
  // Decide records the focused button's item code (the completion is
  // refused while a preview is pending); cancel unless busy; up and down
  // move the focus; the zoom key names a part or colour button.
  bool OnDecide() override;
  bool OnCancel() override { return busy == 0; }
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  bool OnPadBit20(bool fresh) override;
  bool OnPadBit3() override;

  // The item code of the focused button (48..58).
  int32_t FocusedCode() const { return kProtectorFirstItemCode + focused; }

  CPrimStretch9 frame;
  CPrimStretch9 buttonPlates[kProtectorEntranceButtons];
  CButtonManager buttons;
  CEditSelectTButton partButtons[kArmourPartCount];
  CEditColorSelectButton colourButtons[kArmourPartCount];
  CEditCompletionButton completionButton;
  EditParamDesc items[2 * kArmourPartCount];
  EditParamDesc completionItem;
  uint8_t laidOut = 0;
  ProtectorCameraTargets targets;
  int32_t focused = 0;
  int32_t waitCounter = 0;
  uint32_t waitMask = 0;
  uint8_t respawnPending = 0;
  uint8_t busy = 0;
  uint8_t visible = 0;
  uint8_t zoom = 0;
  int32_t state = 2;
  int32_t itemCode = -1;
  // Set by the control: the preview respawn it runs.
  class CSelectProtectorWin* control = nullptr;
};

// ---------------------------------------------------------------- the control

class CSelectProtectorWin : public CCtrlWindow {
 public:
  CSelectProtectorWin() = default;
  // An open control that goes stops being the scene commands' one.
  ~CSelectProtectorWin() override;
  CSelectProtectorWin(const CSelectProtectorWin&) = delete;
  CSelectProtectorWin& operator=(const CSelectProtectorWin&) = delete;
  // The start operation: only for a player-made officer (edit person
  // 850..2049) with an edit record outside the backup slot 851 and the
  // work slots 1158..1199. His edit slot is copied into work slot 1158,
  // the entrance focused and opened, guide 111 shown, the list's gender
  // filter brought to the work officer's. For any other officer false,
  // with nothing changed but the owner's listener called (the owner gets
  // its menu back).
  bool Start();
  void SetUp() override;
  void TearDown() override;
  // The deferred steps: a pending apply or cancel once the loader is idle,
  // the switch wait of the list, a pending preview reload.
  void OnUpdate() override;

  void OnEntranceEvent(int32_t code);
  void OnListEvent(int32_t code);
  // The preview of the work officer rebuilt, with the scene's model wait
  // shown until the preview has loaded; the work moves on to the next
  // work slot, so the shown model and the next one stay apart.
  void RespawnPreview();
  // Unfocused, both parts closed, the preview's pending work dropped and
  // a model wait still up ended.
  void CloseArmourControl();

  // The officer being changed (work slot), the list's backup (slot 851).
  EditOfficerData* WorkOfficer() const;
  EditOfficerData* BackupOfficer() const;
  // Camera target 0..14 of the player's gender's table.
  void ShowCameraTarget(int32_t target);
  // The selected edit officer (the viewer's slot, which the buttons'
  // value records read and write) becomes the work slot.
  void SelectWorkOfficer() const;

  CSelectProtectorEntrance entrance;
  CUiProtectorListWin list;
  CPrimStretch9 listFrame;
  uint8_t listZoom = 0;
  uint8_t reloadPending = 0;
  int32_t waitCounter = 0;
  uint8_t applyPending = 0;
  uint8_t cancelPending = 0;
  int32_t officerRow = -1;
  int32_t editPerson = -1;

  int32_t workSlot = kProtectorFirstWorkSlot;
  // The player's officer (a person 850..2049) while the control is open.
  int32_t person = -1;
  int32_t listGender = -1;
  // The colour all five parts take in category 5; kept between visits.
  int32_t commonColour = 0;
  int32_t cameraTarget = kProtectorTargetWhole;
  uint8_t listOpen = 0;
  // The scene commands the entrance's results run (decide, cancel, zoom,
  // keep, moves), over this control's windows and work slot; its
  // operations are the residence's (MakeProtectorSceneOps).
  ProtectorSceneFrame scene;
  // The model scene's mode: 3 while the entrance is open, 4 while the
  // list is (set by the scene commands), 0 once closed.
  int32_t sceneMode = 0;
};

// The scene commands' operations over the edit work world and the
// residence scene: the slot record is the selected edit officer on the
// open control's work slot, the player's master row his officer index,
// whose edit slot is his own (person - 850, none for the slots the
// selection itself overwrites); the edited look shown goes into that slot
// as the viewer's slot, then into the game state's edit person record; the
// scene's view goes back to the residence's.
ProtectorSceneOps MakeProtectorSceneOps();
