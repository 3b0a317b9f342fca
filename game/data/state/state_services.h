#pragma once
// StateServices: everything the game-state library asks of the layers
// above it (the application shell, the battle, the realm, the screens and
// the sound managers), in one set. The shell installs the set once at
// start-up (InstallGameServices) and removes it at shutdown; tests install
// fakes through ScopedServices (tests/support/scoped_services.h).
//
// Sections: the application shell, the battle, the realm, the screens, the
// sound managers; the installed set.
//
// Every member starts as a do-nothing answer: the "nothing" or failure the
// rules meet while its owner does not exist. A table member starts with
// every entry null, and the wrappers over it (battle_data_hook.h, ...)
// treat a null entry, or a member set to null, the same way. Each member
// says who fills it in production; "awaits" names an owner not built yet,
// so the member keeps its default in the running program.

#include <cstdint>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/battle_data_hook.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/edit_group_hook.h"
#include "game/data/state/edit_screen_work_block.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/info_menu_hook.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/list_model_hook.h"
#include "game/data/state/position_value_hook.h"
#include "game/data/state/realm_data_hook.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/slot_setting_hook.h"
#include "game/data/state/sound_settings_hook.h"
#include "game/data/state/weapon_id_lookup_hook.h"

// Where the 17 default texts of a new game's progress data come from: the
// system text of a row, or null for none.
using ProgressTextSource = const char* (*)(int32_t row);
// The three initial resources of a new force, in thousandths by resource
// type 0..2; false while the game parameters are not loaded.
using InitialResourceSource = bool (*)(int32_t thousandths[3]);
// A battle unit's equipment item number; false when there is no such unit.
using BattleUnitEquipReader = bool (*)(int32_t unit, uint32_t* itemNumber);
using CharacterSettingQuery = int32_t (*)();

struct StateServices {
  // ------------------------------------------------- the application shell
  // The running-mode word of the main object. Production: the shell.
  // Default: no mode runs; the rules read the progress data.
  RunningModeQuery runningMode = [] { return kRunningModeNone; };
  // The sound settings block's volumes. Production: the shell's settings.
  // Default: none; the option record's bytes are the only copy.
  SoundSettingsHook soundSettings{};
  // The graphics setting "Character" (0 most detail .. 2). Production: the
  // shell's settings block, made with its defaults on first use. Default:
  // the settings' default, 1.
  CharacterSettingQuery characterSetting = [] { return int32_t{1}; };
  // The default texts of a new game. Production: the shell hands over the
  // system text table. Default: every text empty.
  ProgressTextSource progressText = [](int32_t) -> const char* { return nullptr; };
  // Where the texture holders load from. Production: the shell gives the
  // archive's file reader (readData); the texture loader awaits the
  // graphics device. Default: nothing loads, as for a missing file.
  LinkTexSetSources textureHolders{};
  // Achievement events. Production: the shell's UnlockAchievementFlag.
  // Default: reports go nowhere.
  AchievementHook achievement = [](int32_t) {};
  // The achievement block's active byte. Production: the shell's
  // achievement block. Default: the block does not exist.
  AchievementActiveHook achievementActive{};
  // The edit mode's work block. Production: the shell's edit table, while
  // it exists. Default: the block does not exist.
  EditWorkBlockQuery editWorkBlock = [](EditWorkBlockView*) { return false; };
  // The edit screens' work block. Production: the shell's edit table,
  // while it exists. Default: no substitute weapon, no created officer, no
  // model value.
  EditScreenWorkBlockView editScreenWorkBlock{};
  // Applying an edit group again. Awaits the edit-mode shell. Default: no
  // group can be applied.
  EditGroupReapply editGroupReapply = [](int32_t) { return false; };

  // ------------------------------------------------------------- the battle
  // The battle data block and the HUD's unit operations. Awaits the battle.
  // Default: no battle exists.
  BattleDataServices battleData{};
  // The battle request. Awaits the battle data. Default: no request.
  BattleRequestQuery battleRequest = [](BattleRequestView*) { return false; };
  // The game-mode state's flag words. Production: TestGameModeFlags.
  // Default: no flag set.
  GameModeFlagsTest gameModeFlags = [](uint32_t, uint32_t) { return false; };
  // The checked copy of a slot setting. Production: the battle data's
  // CopyCheckedSlotSetting. Default: nothing can be copied.
  SlotSettingCopyHook slotSettingCopy = [](const int32_t*, int32_t*) { return false; };
  // A battle unit's equipment item. Awaits the battle data. Default: no
  // units.
  BattleUnitEquipReader battleUnitEquip = [](int32_t, uint32_t*) { return false; };
  // Value and stat additions by position and level. Awaits the battle
  // preparation. Default: no answer.
  PositionValueQuery positionValue = [](int32_t, int32_t, PositionValueInfo*) { return false; };
  // The HUD's skill notice lists. Awaits the battle HUD. Default: notices
  // are dropped.
  NoticeListHook noticeList{};
  // The initialisers of the battle snapshot's parts, by
  // BATTLE_SNAPSHOT_PART_ID. Await the battle data, the actors and the
  // stage. Default: none; a part without one stays cleared.
  BattleSnapshotPartInit battleSnapshotParts[BATTLE_SNAPSHOT_PART_COUNT]{};

  // -------------------------------------------------------------- the realm
  // The realm's officer lists, stratagem bytes, base level and the officer
  // records' costume and flag bytes. Awaits the realm turn code. Default:
  // no realm data.
  RealmDataServices realmData{};
  // The realm's weapon index. Awaits the realm. Default: no weapon matches.
  WeaponIdLookup weaponIdLookup = [](int32_t, int32_t, int32_t) { return -1; };
  // The initial resources of a new force. Production: the realm's
  // ReadNewInfluencePurse (game/realm/player_purse.h), rows 162..164 of
  // the realm parameter table. Default: not loaded; a new force starts
  // without resources.
  InitialResourceSource initialResources = [](int32_t*) { return false; };

  // ------------------------------------------------------------ the screens
  // The list model's sort of officer ids. Production:
  // SortOfficerIdsInListOrder (game/realm/realm_officer_orderings.h).
  // Default: nothing can be sorted.
  OfficerIdSort officerIdSort = [](int32_t*, int32_t, OFFICER_ORDER_ID) { return false; };
  // The info menu window's two entries. Production: the info menu's
  // ReadInfoMenuEntries (InstallInfoMenu), kept by the shell. Default: no
  // window.
  InfoMenuEntryQuery infoMenu = [](InfoMenuEntries*) { return false; };

  // ----------------------------------------------------- the sound managers
  // Whether an additional-content music track is present. Awaits its
  // wiring to the music manager. Default: no additional-content music.
  BgmTrackQuery bgmTrack = [](int32_t) { return false; };
};

// ------------------------------------------------------- the installed set

// The set in place: the installed one, else the defaults.
const StateServices& GetStateServices();
// Installs `services` (null: back to the defaults). The set is not copied:
// it must stay alive until another is installed. Installed on the main
// thread; read from any thread.
void InstallStateServices(const StateServices* services);
