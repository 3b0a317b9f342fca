#pragma once
// How the battle scene and the info menu hand control to each other: the
// menu's presentation opened and closed, the two-stage close that queues
// the reloads the command windows asked for and waits for them before the
// battle resumes, the forced closes of the battle and its event script, and
// the battle scene's services this library answers.
//
// While the menu is open the pad block's logical-input switches (bindings
// and analog axes) are 0: the pads' logical words and axes stay at rest, so
// the battle takes no pad input while the menus, which read the physical
// trigger words, still do. Every close sets them back to 1.
//
// Every entry takes a null menu as "no menu" and does nothing.

#include <cstdint>

class CFrame;
class CInfoMenuWin;
struct BattleSceneServices;

// The menu becomes one of `frame`'s child windows (nothing when it is one
// already, or without a frame or menu): set up for the battle
// (SetUpInfoMenu), the top menu enabled for pad 0 and, with `twoPads`, pad
// 1.
void AttachInfoMenu(CFrame* frame, bool twoPads);
// At the battle's teardown, after its frame has ended: an open menu closed
// at once, a menu that is `frame`'s child detached and reset; in every case
// the pads' logical input given back to the battle.
void DetachInfoMenu(CFrame* frame);

// Opens (`open`) or closes the menu's presentation. Opening sets the open
// flag, forgets the current command window, brings the battle scene's map
// up (or, when the menu does not share it or the battle is joinable, takes
// it down), opens the top menu with its active cursor, with `guide` asks
// the screen guide for the battle's entry (GetInfoMenuEntryId), with
// `focus` takes the focus, clears the closing flag and reload bytes B and
// D. Closing takes the map down, closes the top menu with its idle cursor;
// with `immediate` clears the open flag at once; with `focus` gives the
// focus up; sets the closing flag.
void PresentInfoMenu(CInfoMenuWin* menu, bool open, bool immediate, bool guide, bool focus);
// The scene's battle map as the top menu has it: brought up when the menu
// shares it with the battle and the battle is not joinable, else taken down.
void PresentInfoMenuBattleMap(const CInfoMenuWin* menu, bool immediate);
// The two-stage close. Stage 0: queue the reloads, stage 1, take the map
// down, close the top menu (the window's Update calls again once the
// reloads are done). Stage 1 or 2: stage 2; with `immediate` the
// presentation closed; the pads given back to the battle.
void CloseInfoMenu(CInfoMenuWin* menu, bool immediate);
// Closes without waiting for reloads: the presentation closed at once, the
// top menu's chain link cleared and the stored volumes applied again (over
// any live preview of the sound settings).
void ForceCloseInfoMenu(CInfoMenuWin* menu, bool immediate);
// Before the battle begins: the join-pending flag cleared, the top menu
// reset and, unless open, the menu opened with the pads' logical input off.
void OpenInfoMenuForPreparation(CInfoMenuWin* menu);
// An event closes an open menu and gives the pads back to the battle.
void CloseInfoMenuForEvent(CInfoMenuWin* menu);
// Run after every battle-scene update: an open menu is closed at once when
// a game-mode state forbids it (masks 0x896e919e, 0xffffd91f) unless
// game-mode flag 0x100 is set.
void CloseInfoMenuIfForbidden(CInfoMenuWin* menu);

// The pause's two menu steps the battle scene runs: entering the menu phase
// (the join-pending flag cleared, the top menu reset and, when the menu is
// not open, the menu opened with the pads' logical input off) and leaving
// it for the join restart (one Update, an open menu closed at once, the
// pads given back).
void OpenInfoMenuForPause(CInfoMenuWin* menu);
void CloseInfoMenuForRestart(CInfoMenuWin* menu);

// Turns the reload-request bytes into background reads on reader 0 and
// clears them; true when anything was queued.
bool QueueInfoMenuReloads(CInfoMenuWin* menu);
// No reload job is queued or running on reader 0.
bool AreInfoMenuReloadsDone();
// The character-resource jobs (reader 0): both ask the character-resource
// loader for its players' refresh.
void LoadInfoMenuCharaRsc();
void ReleaseInfoMenuCharaRsc();

// The tutorial pages the opening menu shows: the page ids the player has
// not seen yet (`seen` answers per page id) for a battle of `kind` (0..12)
// whose set-up lord byte is `lord`, in the order 100, 108, 101, 105, 102,
// at most kInfoMenuTutorialPages of them; returns how many were written.
// A kind-10 battle can qualify for four; the list keeps the first three.
inline constexpr int32_t kInfoMenuTutorialPages = 3;
int32_t CollectInfoMenuTutorialPages(int32_t kind, int32_t lord, bool (*seen)(int32_t page),
                                     int32_t out[kInfoMenuTutorialPages]);

// The battle scene's members this library answers, over the process-wide
// window (GetInfoMenuWin): whether the menu is active, the pre-battle menu
// and its end (closed with the start-battle command), the pause's open and
// the restart's close, and the per-frame forbidden check.
// Also the window's life (made at the battle scene's entry, deleted at the
// battle's teardown) and the event script's close.
void FillInfoMenuBattleServices(BattleSceneServices* services);
// Installs the menu's members over the battle scene's current set, once at
// start-up. The pause opens the menu only when the running frame holds it
// (so its cancel can close it); the pre-battle menu stays off. Also the
// realm's player information pages (RealmServices), over the realm's
// current set; the shell's own realm members are added to it later. And
// the game state's info menu entries (StateServices::infoMenu), which the
// shell keeps when it installs its own state members.
void InstallInfoMenu();
