#pragma once
// The services of every library below the shell, installed in one place.
//
// A library that must call upward declares one services struct
// (engine_core_services.h, archive_services.h, tables_services.h,
// state_services.h, save_services.h, sound_managers_services.h,
// game_mode_services.h, render_frame_services.h) whose
// members start as do-nothing answers. InstallGameServices fills in every
// member whose owner exists in this program and installs each set;
// RemoveGameServices puts the defaults back. A member whose owner is not
// built yet keeps its default; the start-up services test lists those.

struct GameSystem;

// Installs every library's services, answering from `system` where the
// shell's own state is asked (the quit flag, the running mode, the
// frame-rate meters). Run by InitSubsystems before the file system comes
// up; `system` must live until RemoveGameServices. The screens' installers
// run before it (the demo system's among them), so the sets they also
// write (realm, UI, stage, gimmick, view, actor, effect) keep the members
// already in place and only the shell's own are written over them.
void InstallGameServices(GameSystem* system);
void RemoveGameServices();

// The loading window the residence and battle begin steps make through the
// modes' set (ModeServices::allocFrontWorkArea): made once and kept, so the
// scene's load phases find it to show. InstallGameServices fills it in.
struct ModeServices;
void FillLoadingWindowModeServices(ModeServices* services);

// The edit table's two views of the game data (the StateServices members
// editWorkBlock and editScreenWorkBlock) are in the state set while the
// table exists: CreateEditTable installs them, DestroyEditTable puts the
// defaults back. InstallGameServices installs them too when it finds the
// table already made.
void InstallEditTableServices();
void RemoveEditTableServices();

// The save set's layer (SaveServices member `layer`) while the shell's save
// file layer exists: start-up installs it once the layer is made, shutdown
// puts the default back (null) before the layer goes. InstallGameServices
// installs it too when it finds the layer already made.
class ISaveRequestLayer;
void InstallSaveRequestLayer(ISaveRequestLayer* layer);
