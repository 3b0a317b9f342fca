#pragma once
// HudServices: what the battle HUD asks of code above it (the battle
// scene's player records, the info menu) or of owners not built yet, and
// the element operations of the notice banner and the timer window, whose
// code lives beside the HUD's own (and is their default). Every other
// member starts as the answer the HUD meets while its owner does not
// exist: a null operation is skipped.
// The battle scene installs the player record queries and the talk lines'
// voice and picture while a battle scene lives (InstallBattleHudServices,
// game/battle/scene); tests install fakes through ScopedServices
// (tests/support/scoped_services.h).

#include <cstdint>

#include "game/battle/hud/action_palette.h"
#include "game/battle/hud/battle_timer_window.h"
#include "game/battle/hud/hud_draw.h"
#include "game/battle/hud/hud_update.h"
#include "game/battle/hud/notice_queue.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_module_slots.h"
#include "sound/managers/se_manager.h"
#include "game/battle/hud/overhead_labels.h"
#include "game/ui/prim.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

class CInfoMap;
class CSceneMain;
struct SpriteSheetRecord;
struct InfoMapPlayerMarker;
struct InfoMapTileTable;
struct InfoMapTexturePass;
struct MiniMapObjectiveLayer;
struct PrimColor;
struct RadarViewValues;
struct MovingObjectList;
struct RadarObjective;

// A member of a side set-up entry as the portrait load reads it.
struct HudTeamMember {
  int32_t portrait = -1;   // 0..127; anything else has none
  int32_t frameKind = 0;   // 0..17 picks its HUD sheet B frame entry
};

// What the mini-map picture is chosen from.
struct HudMiniMapPictureWords {
  int32_t modePicture = -1;    // the game-mode state's map picture word
  int32_t landPicture = -1;    // the battle land record's picture number
  int32_t recordPicture = -1;  // the picture word kept in the map record
};

// The mini-map picture's layout record for one or two views.
struct HudMiniMapLayout {
  float scaleX = 0.0f;  // 0 reads as 1.0
  float scaleY = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// What the weapon plate of a player's status panel shows: the weapon ids
// (the current one and the other of the pair), their weapon types and the
// officer's own type (-1 none each).
struct HudWeaponPlate {
  int32_t current = -1;
  int32_t spare = -1;
  int32_t currentType = -1;
  int32_t spareType = -1;
  int32_t ownType = -1;
  int32_t levels[2] = {};
};

// The notice banner's and the timer window's operations: the elements'
// own code, which tests replace to watch the table drive them.
struct HudElementOps {
  CNoticeWin* (*createNoticeWin)(int32_t player) = &CreateNoticeWin;
  void (*destroyNoticeWin)(CNoticeWin* banner) = &DestroyNoticeWin;
  // The banner's draw (its slot 2) and late draw (its slot 3).
  void (*drawNoticeWin)(CNoticeWin* banner) = &DrawNoticeWin;
  void (*lateDrawNoticeWin)(CNoticeWin* banner) = &DrawNoticeWinLate;
  // The banner's per-frame update (its slot 1).
  void (*updateNoticeWin)(CNoticeWin* banner) = &UpdateNoticeWin;
  // Both views' banners' queues freed and their countdowns 0.
  void (*resetNoticeQueues)(CNoticeWin* const (&banners)[kNoticeViews]) = &ResetNoticeQueues;

  BattleTimerWindow* (*createTimerWindow)() = &CreateBattleTimerWindow;
  void (*destroyTimerWindow)(BattleTimerWindow* window) = &DestroyBattleTimerWindow;
  void (*resetTimerWindow)(BattleTimerWindow* window) = &ResetBattleTimerWindow;
  // The balance gauge shown or not by the battle's kind.
  void (*applyTimerBattleKind)(BattleTimerWindow* window, int32_t battleKind) = &ApplyBattleKindToTimerWindow;
  void (*drawTimerWindow)(BattleTimerWindow* window) = &DrawBattleTimerWindow;
  void (*updateTimerWindow)(BattleTimerWindow* window) = &UpdateBattleTimerWindow;
};

// What the battle map window asks of the battle maps' owner and of the
// battle scene, beside the members it shares with the mini-maps (the map
// picture, the busy test, map mode 1, the bases' placement, the objective
// layers). Each null member reads as "nothing there": without its tile
// table the window stays asleep.
struct InfoMapOps {
  // The system sounds of the cursor: 1 moved, 3 decided, 5 cancelled (or
  // the third button).
  bool (*playCursorSe)() = &PlayUiSe1;
  bool (*playDecideSe)() = &PlayUiSe3;
  bool (*playCancelSe)() = &PlayUiSe5;
  // The stage's tile table of the map record; null none.
  const InfoMapTileTable* (*tileTable)() = nullptr;
  // The battle data's map-layout word.
  int32_t (*layoutWord)() = nullptr;
  // The window's layers refreshed from the battle data (the step's).
  void (*refreshLayers)(CInfoMap* window) = nullptr;
  // The base layer refreshed (every body draw).
  void (*refreshBaseLayer)(CInfoMap* window) = nullptr;
  // The objective and player layers filled for a marker layout, or
  // (`markers` false) their counts cleared. The window fills its own group
  // icons, pings and alerts first.
  void (*fillMarkerLayers)(CInfoMap* window, bool markers) = nullptr;
  // The objective, label, text, legend and pair layers pushed for the
  // window's layout, after the window's own icon lists and before its pings
  // and alerts; `nodeState` keeps the marker lists back.
  void (*pushMarkerLayers)(CInfoMap* window, bool nodeState) = nullptr;
  // What the map texture pass takes of the battle's map record: its region
  // overlay and rotated-object counts and the map texture's colour target.
  // False without a map record or map texture: no pass. Awaits the battle
  // maps' owner (the map record and its texture): no texture pass.
  bool (*mapTexture)(InfoMapTexturePass* out) = nullptr;
  // The battle's region mask (bit i shows region overlay i); the window's
  // step copies it. Awaits the battle data's region mask: no overlay
  // shown.
  uint32_t (*regionMask)() = nullptr;
  // Map marker `marker` (0..63): whether it is active, and whether its
  // bound object is in this frame's object table and answers its
  // visibility test (asked with 2). False for neither. Awaits the battle
  // data's marker records and the frame block's object table: no marker
  // overlay shown.
  bool (*markerShown)(int32_t marker, bool* active) = nullptr;
  // Object `object` of the scene's object list when it exists and is not
  // hidden: its position (x, z) and heading. False otherwise. Awaits the
  // battle scene's object list: no object icon shown.
  bool (*rotatedObject)(int32_t object, float* x, float* z, float* heading) = nullptr;
  // Player 0 or 1's marker: with `armyMarker` from the player record's
  // army (when it is below 250 and its side 0 or 1), else from the player's
  // actor (unit below 150), also answering whether the route node under it
  // has state 2 and whether its army has a target. False for none.
  bool (*playerMarker)(int32_t player, bool armyMarker, InfoMapPlayerMarker* out, bool* onStateTwoNode,
                       bool* armyHasTarget) = nullptr;
};

// The talk lines' and name plates' reach into the voice manager, the
// battle records and the talk queue's owners. Null until their code
// joins; a null query answers "nothing" (no voice, no picture, no flags).
// The battle scene installs the voice channel, the voice requests, the
// speaker's voice and its picture (InstallBattleTalkServices).
struct HudTalkOps {
  // The voice channel: bit 1 of its state (starting or busy), its stream
  // finished (status bit 0 set and past its limit), and its requests: a
  // line's voice (id, bank 0..2, pitch in octaves) and the stop.
  bool (*voiceChannelBusy)() = nullptr;
  bool (*voiceFinished)() = nullptr;
  void (*startVoice)(int32_t voiceId, int32_t bank, float pitch) = nullptr;
  void (*markVoiceStop)() = nullptr;
  // The person id of officer master row `row`; -1 none. The battle scene
  // installs the master rows' person word.
  int32_t (*rowPerson)(int32_t row) = nullptr;
  // The voice pitch and bank of master row `row` when it plays an edit
  // officer (asked only for rows whose person is one).
  bool (*personVoice)(int32_t row, float* pitch, int32_t* bank) = nullptr;
  // Flag word A of army `army` (0..249).
  uint32_t (*armyFlagsA)(int32_t army) = nullptr;
  // Asks for row `row`'s character resources when it needs them; true once
  // they are ready.
  bool (*speakerResourcesReady)(int32_t row) = nullptr;
  // The event and demo layer holds the talk back (a waiting line's voice
  // counter then stands still). Production: IsDemoType12OrKind014
  // (InstallDemoSystem).
  bool (*talkPaused)() = nullptr;
  // The end hook of a finished or dropped line.
  void (*lineEnded)(int32_t side) = nullptr;
  // Unit `unit` (0..149) may call now: length word below 600, side below
  // 2, the expected actor id and no lock word.
  bool (*unitMayCall)(int32_t unit, int32_t actorId) = nullptr;
  void (*requestUnitVoice)(int32_t unit, int32_t voice) = nullptr;
  // The voice-picture table's picture of voice `voiceId` (-1 without the
  // table) and the picture file of (speaker row, picture); -1 none.
  int32_t (*voicePicture)(int32_t voiceId) = nullptr;
  int32_t (*pictureFile)(int32_t row, int32_t picture) = nullptr;
  // The six packed cell coordinates of the text context's cell entry.
  bool (*subtitleCells)(int32_t entry, uint16_t out[6]) = nullptr;
  // Entry `entry` of the UI texture list, which the subtitle cells draw
  // from; null without the list.
  const hxgl::S_DX9_GD_TEX_SLOT* (*uiTexture)(int32_t entry) = nullptr;
  // A window last set up by the other message kind draws through its code.
  void (*drawMessageWindow)(int32_t side) = nullptr;
  // Entry `index` of the label colour table and its outline entry; without
  // the table labels are opaque black.
  bool (*labelColours)(int32_t index, PrimColor* main, PrimColor* outline) = nullptr;
  // The officer marker of a plate at `at` (view `view`) with the actor's
  // two marker values; `shown` clear for a hidden row.
  void (*drawOfficerMarker)(int32_t view, LabelPoint at, int32_t value0, int32_t value1, bool shown) = nullptr;
  // The unit (0..149) of view `view`'s player; 150 none.
  int32_t (*playerUnit)(int32_t view) = nullptr;
  // The reference point of player `player`'s character model that its
  // pop-ups rise from.
  bool (*popupAnchor)(int32_t player, float out[3]) = nullptr;
  // The HUD glyph sheet's records of the pop-ups.
  bool (*popupGlyphSheet)(const SpriteSheetRecord** records, int32_t* count) = nullptr;
};

// The per-frame HUD update's steps and the action rule's questions that
// lie with other owners (hud_update.h). Each null member is skipped, and a
// null question makes an action not usable.
struct ActionRowRule;
struct MiniMap;
struct MiniMapManager;
struct NumberBox;
struct ResultBoxes;
struct StatusPanel;
struct UnitPanel;
struct HudUpdateOps {
  // View `view`'s status panel values from its player's records: the
  // panel's own step (hud_update.h).
  void (*statusPanelValues)(int32_t view, StatusPanel* panel) = &UpdateStatusPanelValues;
  // The unit panel's step from the view's player's unit. Awaits the unit
  // records' reader.
  void (*unitPanelStep)(int32_t view, UnitPanel* panel) = nullptr;
  // Player 0 or 1's second score word (the count display's). Awaits the
  // player panels' owner: no count shown.
  int32_t (*playerSecondScore)(int32_t player) = nullptr;
  // View `view`'s action palette with its icon effects: the palette's own
  // step (action_palette.h).
  void (*actionPalette)(int32_t view) = &UpdateViewActionPalette;
  // View `view`'s base info in its number box: the box's own step
  // (hud_update.h).
  void (*baseInfoPanel)(int32_t view, NumberBox* box) = &UpdateBaseInfoPanel;
  // The mini-map manager's marker step, after it took the battle's switch
  // bits as its target word. Awaits the markers' owner.
  void (*hudTargets)(MiniMapManager* manager) = nullptr;
  // View `view`'s mini-map player data: the mini-map's own step
  // (hud_update.h).
  void (*miniMapPlayer)(int32_t view, MiniMap* map) = &UpdateMiniMapPlayer;
  // The result boxes' step. Awaits the player panels' owner.
  void (*resultBoxesStep)(ResultBoxes* boxes) = nullptr;

  // The action rule's questions. Action slot `slot` of set-up entry
  // `entry`: its row's rule; false none. The battle scene installs the
  // entry's army, the army's position, flags and side, and the base owner
  // and control of the route node under a position (the battle records);
  // the rows, the action value, the area tests, the node action areas, the
  // positive-control flag and the stage conditions await their owners.
  bool (*actionRow)(int32_t entry, int32_t slot, ActionRowRule* out) = nullptr;
  // The army of set-up entry `entry` (250 none) and its position.
  int32_t (*entryArmy)(int32_t entry) = nullptr;
  bool (*armyPosition)(int32_t army, float out[3]) = nullptr;
  int32_t (*armyActionValue)(int32_t army) = nullptr;
  uint32_t (*armyFlags)(int32_t army) = nullptr;
  // The army's side 0 or 1; -1 none.
  int32_t (*armySide)(int32_t army) = nullptr;
  // The army's area test over `range` world units.
  bool (*armyAreaTest)(int32_t army, float range) = nullptr;
  // The army stands inside a route node's action area.
  bool (*armyInNodeActionArea)(int32_t army) = nullptr;
  // The owning side of the base of the route node at `position`; -1 no
  // base.
  int32_t (*nodeBaseOwner)(const float position[3]) = nullptr;
  // The control value of the route node at `position`.
  int32_t (*nodeControl)(const float position[3]) = nullptr;
  bool (*sidePositiveControl)(int32_t side) = nullptr;
  // The conditions that read the stage, the cells and the other armies
  // (kinds 2, 3, 6, 8, 9, 11, 12, 13 and 14).
  bool (*armyCondition)(int32_t kind, int32_t army, const float position[3]) = nullptr;

  // What view `view`'s player's records answer for its action palette;
  // false (or null) while the view has no player: the palette is hidden.
  // The battle scene installs it.
  bool (*actionPaletteSource)(int32_t view, ActionPaletteSource* out) = nullptr;
  // What view `view`'s player's records answer for its status panel;
  // false (or null) while the view has no player: the panel keeps its
  // values. The battle scene installs it.
  bool (*statusPanelSource)(int32_t view, StatusPanelSource* out) = nullptr;
  // The base under view `view`'s player; false none. The battle scene
  // installs it.
  bool (*baseUnderPlayer)(int32_t view, HudBaseInfo* out) = nullptr;
  // What view `view`'s player answers for its mini-map, `eventCamera` set
  // when the event camera's place is asked for; false none: the mini-map
  // keeps its mode and its players' places. The battle scene installs the
  // places and the zone; the map button, the option, the map record's mode
  // word, the camera's yaw, the event camera's place and the army's targets
  // await their owners.
  bool (*miniMapPlayerSource)(int32_t view, bool eventCamera, HudMiniMapPlayer* out) = nullptr;
};

// The sets of the battle colour table (HudServices::battleColour).
inline constexpr int32_t kBattleSideColours = 0;
inline constexpr int32_t kBattlePlayerColours = 1;
inline constexpr int32_t kBattleRouteNodeColours = 2;

struct HudServices {
  // Camera slot `slot` (0 or 1) holds the circling view module (view kind
  // 8); such a view gets no HUD.
  bool (*circlingView)(int32_t slot) = &IsGoRoundViewActive;
  // Either camera slot's hide byte (the slot covers the whole picture):
  // the HUD then keeps one view.
  bool (*cameraSlotHidden)() = &IsAnyCameraFullHeight;
  // The in-battle info menu is open. Awaits the info menu: never open.
  bool (*infoMenuOpen)() = [] { return false; };
  // The side set-up entry (0..41) of player 0 or 1's record; -1 none. The
  // battle scene installs it.
  int32_t (*playerSetupEntry)(int32_t player) = [](int32_t) { return -1; };
  // Player 0 or 1's first score word. The battle scene installs it.
  int32_t (*playerScore)(int32_t player) = [](int32_t) { return 0; };
  // Player 0 or 1's defeat count. The battle scene installs it.
  int32_t (*playerDefeatCount)(int32_t player) = [](int32_t) { return 0; };
  // Player 0 or 1's current run of hits (its record's combo count). The
  // battle scene installs it; absent: no run, no combo display.
  int32_t (*playerComboCount)(int32_t player) = nullptr;
  // The three count-down words of the battle's stratagems (-1 or 0 none).
  // The battle scene installs the sides' gathering seconds; false: nothing
  // counts down.
  bool (*stratagemCountDowns)(int32_t out[3]) = nullptr;
  // The KO counters' digit strip (ten digits side by side in one record)
  // and its texture context. Awaits the font object's digit entry: the KO
  // counters step but are not drawn.
  bool (*koDigitSheet)(SpriteSheetRecord* out, const hxgl::CDX9TexContext** texture) = nullptr;
  // Entry `index` of the HUD colour table (entry 18 + i colours the fill
  // of gauge bar colour i); false without the table. Awaits the battle
  // scene's colour table: callers use their own defaults.
  bool (*hudColour)(int32_t index, PrimColor* out) = nullptr;
  // The battle colour table: in set kBattleSideColours entry `index` is a
  // side colour (by the side's colour index; + 3 for army leaders, + 6 for
  // special units), in kBattlePlayerColours the colour of player `index`,
  // in kBattleRouteNodeColours control colour A..D (0..3). False without
  // the table: the maps and the radar then use opaque black. The battle
  // scene installs the side colours (GetBattleMapColour, while the UI
  // colours are loaded); the player and route-node sets await their table.
  bool (*battleColour)(int32_t set, int32_t index, PrimColor* out) = nullptr;
  // The HUD colour generator's next colour. Awaits its owner: opaque
  // white.
  bool (*nextHudColour)(PrimColor* out) = nullptr;
  // The HUD scale. Awaits the battle scene's: 1.0.
  float (*hudScale)() = nullptr;
  // The battle's second colour. Awaits its owner: opaque white.
  bool (*battleSecondColour)(PrimColor* out) = nullptr;
  // Player 0 or 1's radar values of the frame. The battle scene installs
  // the player's place; the camera's yaw, the map scroll and the options'
  // choice of mode wait for the views' and the options' owners (north-up
  // map mode, no scroll). False (a player without a unit or actor): the
  // radar stays where it was without the player's marker. Null leaves the
  // radar as it was.
  bool (*radarView)(int32_t player, RadarViewValues* out) = nullptr;
  // The battle's moving-object list 0 (the radar's turned marks) or 1 (its
  // squares); null none. Awaits the battle scene's moving objects: no
  // moving object on the radar.
  const MovingObjectList* (*movingObjects)(int32_t list) = nullptr;
  // Player 0 or 1's current mission as its radar draws the area (with the
  // battle's area sizes, radius setting and picture scale); false none.
  // Awaits the player missions' owner: no objective area.
  bool (*radarObjective)(int32_t player, RadarObjective* out) = nullptr;
  // Entry `i` of list 0 or 1 of the battle's marker table: its position
  // (world x, z); false past the list's end. Awaits the marker table's
  // owner: no other markers on the radar.
  bool (*radarMarker)(int32_t list, int32_t i, float* x, float* z) = nullptr;
  // Side 0 or 1 has an influence number 0..48 and a side kind below 3: its
  // route nodes show their control on the radar. Awaits the sides'
  // influence and kind words: no route node drawn.
  bool (*radarSideShown)(int32_t side) = nullptr;
  // The battle's mode byte (1 lets a held radar go). Awaits the battle
  // mode record: 0.
  int32_t (*battleModeByte)() = nullptr;
  // Player 0 or 1's weapon plate values. Production: the player record's
  // two weapon slots with their weapon types and the officer's own type
  // (the battle scene); the weapons' level values stay 0.
  bool (*playerWeaponPlate)(int32_t player, HudWeaponPlate* out) = nullptr;
  // Player 0 or 1's value of its actor's status module that the
  // three-slot strip shows (0 none). Awaits the actor status module's
  // value: none.
  int32_t (*playerStatusValue)(int32_t player) = nullptr;
  // Member `member` (0..5) of side set-up entry `entry`. Awaits the side
  // set-up entries' member records: no members, no portraits.
  bool (*teamMember)(int32_t entry, int32_t member, HudTeamMember* out) = nullptr;
  // Hangs a member's portrait and its frame (a HUD sheet B entry) on the
  // member's effect slot. Awaits the effect managers.
  void (*attachMemberPortrait)(int32_t entry, int32_t member, hxgl::CDX9TexContext* portrait,
                               const SpriteSheetRecord* frame) = nullptr;
  // The words the mini-map picture is chosen from (ChooseMiniMapPicture,
  // hud_reset.h). Awaits the game-mode state's picture word, the land
  // records' and the map record's picture numbers: no choice is made.
  bool (*miniMapPictureWords)(HudMiniMapPictureWords* out) = nullptr;
  // The mini-map picture selection reset and `picture` (0..299, -1 none)
  // applied. Awaits the mini-map picture's owner.
  void (*applyMiniMapPicture)(int32_t picture) = nullptr;
  // The mini-map picture is loaded and ready (its texture context, its
  // texture and ready byte), with its layout for one or two views. Awaits
  // the mini-map picture's owner: no picture, no map drawn or reset.
  bool (*miniMapPicture)(bool twoViews, HudMiniMapLayout* out) = nullptr;
  // Objective layer `layer` (0, 1) of the battle map record. Awaits the map
  // record's objective layers: no objectives on the map.
  bool (*objectiveLayer)(int32_t layer, MiniMapObjectiveLayer* out) = nullptr;
  // The colour index of side `side`. Null: the side record's own (which
  // the objective targets always read).
  int32_t (*sideColourIndex)(int32_t side) = nullptr;
  // Entry `index` of the user interface's colour table. The battle scene
  // installs the battle map colours while the UI colours are loaded;
  // false (and null): opaque white.
  bool (*uiColour)(int32_t index, PrimColor* out) = nullptr;
  // Group `group`'s AI record asks for attention (state flag bit 1, the
  // group is engaged): its dot blinks. The battle scene installs it; null:
  // no blinking.
  bool (*groupBlinking)(int32_t group) = nullptr;
  // The group player 0 or 1 leads (600 none). The battle scene installs it
  // from the player block; until then no group is skipped.
  int32_t (*playerGroup)(int32_t player) = nullptr;
  // The application is busy (the maps then neither draw nor take marks).
  // The battle scene installs its busy test (TestAppBusyState); null:
  // never busy.
  bool (*appBusy)() = nullptr;
  // The battle data's map-mode word is 1: the mini-maps are not drawn.
  // Awaits the battle data's map mode: never 1.
  bool (*battleMapModeOne)() = nullptr;
  // The battle's base placement step (it sets the bases on the ground)
  // answers true: the mini-maps wait for it. Awaits the battle scene's
  // step: never.
  bool (*placingBases)() = nullptr;
  // The world point the focus sprite of view `view` follows: the event
  // camera's point or the view's player actor. The battle scene installs
  // the player actor's; the event camera's awaits its owner. False: no
  // focus sprite.
  bool (*focusPoint)(int32_t view, bool eventCamera, float out[3]) = nullptr;
  // The name-plate option bytes of the HUD settings (first 0..2, second 0
  // or 1). Awaits the HUD settings: both 0.
  void (*namePlateOptions)(int32_t out[2]) = nullptr;

  // The steps of the battle scene's late step that lie with other owners;
  // each null one is skipped (BattleSceneLateStep, hud_draw.h). The demo
  // event frame's playing late step runs the player sides and the player
  // marker too (CDemoEventFrame::LateUpdatePlaying).
  // The mode's shared per-frame effect and actor step. The battle scene
  // installs ReleaseModeSharedResources (game/app/scene_common.h).
  void (*sharedEffectStep)() = nullptr;
  // The player sides' per-frame update (cameras, effects, actors). Awaits
  // the shell's player sides.
  void (*updatePlayerSides)() = nullptr;
  // The current frame's HUD-off byte. Awaits the event layer: never off.
  bool (*hudOff)() = nullptr;
  // The event and demo layer's step. Awaits the event scenes.
  void (*eventDemoStep)() = nullptr;
  // The player sides' screen markers. Awaits the views' markers.
  void (*drawScreenMarkers)() = nullptr;
  // The player marker. Awaits its owner.
  void (*drawPlayerMarker)() = nullptr;
  // The current stage set's swappable models whose owners asked for a
  // reload get it queued (RefreshCurStageObjectOwners, hud_draw.h).
  void (*refreshStageObjectOwners)() = &RefreshCurStageObjectOwners;

  // ---- the start targets (the battle begin step's ShowStartTargets)
  // The target display setting (0 hide, 1 blink, 2 keep; other values
  // read as 0). Awaits the HUD settings: 0.
  int32_t (*targetDisplaySetting)() = nullptr;
  // Army `army` (0..249) marked as a start target on the target part and
  // the mini-map. Awaits the target part's army marks; absent: unmarked.
  void (*markTargetArmy)(int32_t army) = nullptr;
  // The mini-map's target point at (x, z). Awaits the mini-map's target
  // point; absent: the mini-map shows none.
  void (*miniMapTargetPoint)(float x, float z) = nullptr;

  HudElementOps elements;
  InfoMapOps infoMap;
  HudTalkOps talk;
  HudUpdateOps update;

  // Unit `unit` (0..149) as the mini-map's unit view shows it: false when
  // it fails its hidden test (no actor stands for it); else its position
  // (world x and z). Awaits the battle scene's actors: no unit shown.
  bool (*unitMapPoint)(int32_t unit, float* x, float* z) = nullptr;

  // The action icons' screen effects (action_palette.h).
  HudIconEffectOps iconEffects;
};

// The set in place: the installed one, else the defaults.
const HudServices& GetHudServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallHudServices(const HudServices* services);
