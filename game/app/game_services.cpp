#include "game/app/game_services.h"
#include "game/app/ui_colour_tables.h"

// Sections: the shell's own answers, the sets, installing and removing.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/engine_core_services.h"
#include "engine/core/frame_timer.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/scene.h"
#include "engine/scene/terrain/terrain_services.h"
#include "game/actor/action/action_services.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/act_data.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/actor/status/status_services.h"
#include "game/data/state/item_record.h"
#include "game/data/state/officer_record.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_prim_draw.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/actor/kinds/act_kind_table.h"
#include "game/actor/effect/player_tether_effects.h"
#include "game/actor/effect/weapon_signal_effects.h"
#include "game/actor/pairs/actor_enclosures.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/app/achievements.h"
#include "game/app/auto_fetch.h"
#include "game/app/brightness.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/display_modes.h"
#include "game/app/edit_selection.h"
#include "game/app/effect_services_shell.h"
#include "game/app/stage_view_answers_shell.h"
#include "game/app/mode_services.h"
#include "game/app/edit_systems.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/app/pad_devices.h"
#include "game/app/platform_utilities.h"
#include "game/app/save_requests.h"
#include "game/app/scene_main.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/portrait_camera.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_release.h"
#include "game/app/shell_statics.h"
#include "game/app/stage_owner_services.h"
#include "game/app/startup_chain.h"
#include "game/app/texture_quality.h"
#include "game/app/win_save_manager.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_services.h"
#include "game/effect/stage_effect_manager.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/deferred/height_fog_shader_ex.h"
#include "game/render/deferred/ocean_area_texture.h"
#include "game/render/light/light_manager.h"
#include "game/render/light/light_services.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/deferred/render_utilities.h"
#include "game/render/deferred/sky_and_clouds.h"
#include "game/render/posteffect/hdr_params.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/view/view_module_arms_operate.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/actor/core/actor_removal.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_record_copies.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_events.h"
#include "game/stage/gimmick/gimmick_gust.h"
#include "game/stage/gimmick/gimmick_param_file.h"
#include "game/stage/gimmick/gimmick_ship_basic.h"
#include "game/stage/gimmick/gimmick_ladder.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/gimmick/stage_gimmick_queries.h"
#include "game/stage/gimmick/stage_flags.h"
#include "game/stage/stage_ground_sounds.h"
#include "game/stage/stage_maps.h"
#include "game/stage/stage_material_shading.h"
#include "game/stage/stage_object_submit.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_env_requests.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_support.h"
#include "game/stage/stage_swappable_model.h"
#include "game/stage/stage_wall_sweep.h"
#include "game/stage/stage_walls.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/archive_services.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/save/save_services.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/battle_item_effects.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/character_record.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/state_services.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_effects.h"
#include "game/realm/command_selection_rules.h"
#include "game/realm/event_actor_slots.h"
#include "game/realm/events/event_placeholder_subjects.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_officer_orderings.h"
#include "game/realm/realm_services.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shadow_caster_list.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/screen_message.h"
#include "game/ui/loading_windows.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_services.h"
#include "game/render/view/view_services.h"
#include "sound/managers/sound_managers_services.h"

namespace {

// ---------------------------------------------------- the shell's own answers

// Read by loader and worker threads while the main thread installs.
std::atomic<GameSystem*> g_system{nullptr};

bool IsQuitRequestedByShell() {
  GameSystem* system = g_system.load(std::memory_order_acquire);
  return system != nullptr && system->IsQuitting();
}

int32_t GetShellRunningMode() {
  GameSystem* system = g_system.load(std::memory_order_acquire);
  return system != nullptr ? system->runningModeIndex.load(std::memory_order_relaxed) : kRunningModeNone;
}

// The character of the actor's slot names the edit officer whose voice rate
// it speaks at; a slot outside the character table or an officer index
// above 2,102 names none.
float GetActorOfficerVoiceRate(int32_t actorIndex) {
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), ResolveActorSlotId(actorIndex));
  if (row == nullptr) return 1.0f;
  return GetVoiceRateOfOfficer(row->officer);
}

std::atomic<int32_t>* VolumeField(int32_t channel) {
  GameSettings& settings = GetGameSettings();
  switch (channel) {
    case 0: return &settings.bgmVolume;
    case 1: return &settings.seVolume;
    case 2: return &settings.voiceVolume;
    default: return nullptr;
  }
}

int32_t GetSettingsVolume(int32_t channel) {
  std::atomic<int32_t>* field = VolumeField(channel);
  return field != nullptr ? field->load(std::memory_order_relaxed) : kSoundVolumeMax;
}

void SetSettingsVolume(int32_t channel, int32_t value) {
  if (std::atomic<int32_t>* field = VolumeField(channel)) field->store(value, std::memory_order_relaxed);
}

int32_t ReadVsync() { return GetGameSettings().vsync.load(std::memory_order_relaxed); }
int32_t ReadTextureSetting() { return GetGameSettings().texture.load(std::memory_order_relaxed); }

// The texture holders' data areas are filled from whole archive files.
int32_t ReadArchiveFileInto(int32_t fileId, void* destination, uint32_t capacity) {
  const uint32_t size = GetLinkDataFileSize(fileId);
  if (size == 0 || size > capacity) return -1;
  return LoadLinkDataFile(fileId, destination, 0, 0) != nullptr ? static_cast<int32_t>(size) : -1;
}

// The render manager's camera view in `slot`, null without the manager or
// for a slot outside its range.
const CView* CameraSlot(int64_t slot) {
  const RenderMgr* manager = GetRenderMgr();
  if (manager == nullptr || slot < 0 || slot >= kCameraSlotCount) return nullptr;
  return &manager->cameraSlots[slot];
}

// A camera slot's eye; false without the slot.
bool CameraSlotEye(int32_t slot, hxgl::S_VECTOR4* out) {
  const CView* view = CameraSlot(slot);
  if (view == nullptr || out == nullptr) return false;
  *out = view->params.eye;
  return true;
}

// The same eye as floats: x, y, z, and w = 1 when `count` is 4.
bool CameraSlotEyeFloats(int64_t slot, float* out, int32_t count) {
  const CView* view = CameraSlot(slot);
  if (view == nullptr || out == nullptr) return false;
  const hxgl::S_VECTOR4& eye = view->params.eye;
  out[0] = eye.x;
  out[1] = eye.y;
  out[2] = eye.z;
  if (count == 4) out[3] = 1.0f;
  return true;
}

// Camera slot 0 or 1 as the actors' player queries read it in the camera
// mode: the point the slot looks at, its angles (pitch, yaw, roll; the
// second is the facing) and the yaw as the facing. The copy is refreshed
// on every call, on the thread that moves the cameras, so a caller reads
// the slot as it stands.
const ActorCameraSlot* ActorCameraSlotOf(int32_t player) {
  static ActorCameraSlot copies[kCameraSlotCount];
  const CView* view = CameraSlot(player);
  if (view == nullptr) return nullptr;
  ActorCameraSlot& copy = copies[player];
  copy.position = view->params.target;
  copy.rotation = hxgl::S_VECTOR4{view->orientation[0], view->orientation[1], view->orientation[2], 0.0f};
  copy.facing = view->orientation[1];
  return &copy;
}

// The stage layout's placement map (one bit per 250-unit square) marks the
// square under x and z. A point that is not a number counts as blocked, so
// no effect is placed there; far points read the map's edge.
bool IsEffectSquareBlocked(float x, float z) {
  if (!std::isfinite(x) || !std::isfinite(z)) return true;
  const auto square = [](float v) {
    constexpr float kSquare = 250.0f;
    constexpr float kFar = 1.0e8f;
    return static_cast<int32_t>(std::max(-kFar, std::min(v, kFar)) / kSquare);
  };
  return TestStageBitMap0(square(z), square(x));
}

// The object type table is the item table: 83 records of ten 16-bit words
// (the record's in-memory layout is its saved one).
bool ObjectTypeWords(int32_t type, int16_t out[10]) {
  static_assert(sizeof(ItemRecord) == 10 * sizeof(int16_t));
  ItemTable* table = GetItemTable();
  const ItemRecord* record = table != nullptr ? GetItemRecord(table, type) : nullptr;
  if (record == nullptr || out == nullptr) return false;
  std::memcpy(out, record, sizeof(ItemRecord));
  return true;
}

// The object type an item or dropped weapon is saved under: its item
// record number, when that record names an item (effect kind 0..23) or a
// weapon (0..4,943); -1 for any other actor or record.
int32_t SavedObjectType(CActDataBase* actor) {
  constexpr int32_t kFirstItemKind = 122;
  constexpr int32_t kLastItemKind = 126;
  CActModuleStatusBase* status = actor != nullptr ? actor->GetStatus() : nullptr;
  if (status == nullptr || status->kind < kFirstItemKind || status->kind > kLastItemKind) return -1;
  const int32_t type = static_cast<CActModuleStatusItem*>(status)->itemId;
  ItemTable* table = GetItemTable();
  const ItemRecord* record = table != nullptr ? GetItemRecord(table, type) : nullptr;
  if (record == nullptr) return -1;
  const bool item = record->effectKind >= 0 && record->effectKind <= 23;
  const bool weapon = record->weapon >= 0 && record->weapon <= 4943;
  return item || weapon ? type : -1;
}

// An actor's point as the sound layer takes it.
hxsl::Vec4 SoundPoint(const hxgl::S_VECTOR4& point) { return hxsl::Vec4{point.x, point.y, point.z, point.w}; }

GimmickServices g_gimmick;

// An officer's banner design is the signed byte at 106 of its 212-byte
// record, the live state block's third style byte (negative: none); -1 for
// an id that names no officer or before the table exists.
int32_t OfficerBannerDesign(int32_t officer) {
  static_assert(offsetof(OfficerRecord, live) + offsetof(OfficerStateBlock, styles) + 2 == 106);
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  return record != nullptr ? record->live.styles[2] : -1;
}

// A part's effect slot started on the stage effect manager: on the part
// (its placement local to it) when the part is the owner, else in the
// world; the caller's position and angles replace the slot's.
int32_t StartPartStageEffect(const StageObjectEntry* part, int32_t slot, int32_t ownerId,
                             const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* rotation) {
  int32_t kind = -1;
  hxgl::S_VECTOR4 at{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 angles{};
  const bool onPart = ownerId >= 0;
  if (!GetEntryEffectSpec(part, slot, &kind, &at, &angles, onPart)) return -1;
  if (position != nullptr) at = *position;
  if (rotation != nullptr) angles = *rotation;
  return Effect::AddStageEffect(angles, at, kind, onPart ? ownerId : -1);
}

// The active stage set's gimmick parameter file; null without a set.
const GimmickParamFile* ActiveGimmickParams() {
  const StageGimmickSet* set = GetCurStageSetSlot7();
  return set != nullptr ? &set->paramFile : nullptr;
}

// A water gimmick's high level is the float its link id has in the
// parameter file.
bool WaterHighLevelOfLink(int32_t linkId, float* out) {
  const GimmickParamFile* params = ActiveGimmickParams();
  if (params == nullptr || out == nullptr || linkId < 0) return false;
  const uint32_t key = static_cast<uint32_t>(linkId);
  if (FindGimmickParam(params, key, GIMMICK_PARAM_FLOAT).data == nullptr) return false;
  *out = GetGimmickParamFloat(params, key);
  return true;
}

// A gust's width and length are the first two floats of its parameter
// number's vector in the parameter file; a number without one keeps the
// gust's empty default box.
bool GustParametersOfRow(int32_t parameterNumber, float* width, float* length) {
  const GimmickParamFile* params = ActiveGimmickParams();
  if (params == nullptr || width == nullptr || length == nullptr || parameterNumber < 0) return false;
  const uint32_t key = static_cast<uint32_t>(parameterNumber);
  if (FindGimmickParam(params, key, GIMMICK_PARAM_VECTOR).data == nullptr) return false;
  const hxgl::S_VECTOR4 row = GetGimmickParamVector(params, key);
  *width = row.x;
  *length = row.y;
  return true;
}

// A gimmick's recorded path is the parameter file's track A of its key; a
// track whose first key is missing is no path. The key's hold bit is the
// attack flag the ships and traps strike on.
bool SampleRecordedPath(int32_t key, float time, GimmickPathSample* out) {
  const GimmickParamFile* params = ActiveGimmickParams();
  if (params == nullptr || out == nullptr || key < 0) return false;
  const uint32_t number = static_cast<uint32_t>(key);
  constexpr uint8_t kKeyExists = 0x1;
  if ((GetGimmickTrackKey(params, number, GIMMICK_PARAM_TRACK_A, 0).flags & kKeyExists) == 0) return false;
  bool attack = false;
  out->ended = SampleGimmickTrackA(params, number, &out->position, &out->angles, &attack, time);
  out->attack = attack;
  return true;
}

// What the stage gimmicks ask of the world: the camera slots and their
// view modules, the render queue, the stage's drawing distances, the
// actors, the battle's unit records, the game-mode flags, the sound
// managers, the game effect managers (the stage effect table and the
// one-shot effects), the players' ground objects, the stage settings' sea
// direction (the ships' rocking) and the gimmick parameter file (the
// recorded paths and the water's high levels), the current screen's
// preview flag and the officers' banner designs. The renderer's visibility
// bits, the attack behind a hit and the attack actors, the actors' action
// events, the battle map's passages, the battle objects, the burnt models,
// the stage's ramp and gust tables, the carrying-ship ray, the sides' banners,
// the banner colours and the water heights keep their defaults until their owners exist; the
// demo events come from the demo system and the players' links and item
// drops from the battle scene (gimmick_services.h).
void InstallGimmickServicesOfShell() {
  g_gimmick = GetGimmickServices();
  g_gimmick.startStageEffect = &StartPartStageEffect;
  g_gimmick.stopStageEffect = [](int32_t handle) { (void)Effect::StopStageEffect(handle); };
  g_gimmick.playEffectAt = [](int32_t effect, const hxgl::S_MATRIX44* matrix) {
    if (matrix != nullptr) (void)Effect::PlayEffectAt(effect, *matrix);
  };
  // The ground a player's actor stands on is the collision surface its
  // heights last met, whose owner is a stage part's object id.
  g_gimmick.playerGroundObjectId = &GetPlayerGroundSurfaceId;
  // The ships rock as far as the rocking table's row of the stage
  // settings' sea direction.
  g_gimmick.shipRockingAngle = [] { return ShipRockingDegrees(GetStageSeaDirectionIndex()); };
  g_gimmick.waterHighLevel = &WaterHighLevelOfLink;
  g_gimmick.gustParameters = &GustParametersOfRow;
  g_gimmick.sampleGimmickPath = &SampleRecordedPath;
  g_gimmick.cameraPosition = &CameraSlotEye;
  g_gimmick.secondCameraInUse = [] { return IsSplitViewActive(1); };
  g_gimmick.drawDistance = [](int32_t lodClass) {
    const StageObjectSet* set = GetCurStageSetSlot6();
    if (set == nullptr || lodClass < 0 || lodClass >= kStageLodClassCount) return 0.0f;
    return set->distances[lodClass];
  };
  // Camera slot 0's module shakes for the frames at the strength.
  g_gimmick.shakeCamera = [](int32_t kind, int32_t frames, float strength) {
    if (!HasViewModule(0)) return false;
    StartViewModuleShake(0, kind, static_cast<float>(frames), strength);
    return true;
  };
  g_gimmick.renderWriteIndex = []() -> int32_t {
    const RenderQueue* queue = GetRenderQueue();
    return queue != nullptr ? static_cast<int32_t>(queue->GetWriteIndex()) : -1;
  };
  // Actors 0..149 are the battle's units; the mounts and other actors
  // (150..299) reach their units through a map that does not exist yet,
  // so they answer none.
  g_gimmick.actorUnit = [](int32_t actor, GimmickActorFacts* out) {
    if (out == nullptr || actor < 0 || actor >= kBattleUnits) return false;
    const BattleUnitRecord* unit = GetUnitRecord(actor);
    if (unit == nullptr) return false;
    out->side = unit->side;
    out->unitFlags = unit->flags;
    return true;
  };
  g_gimmick.actorPosition = [](int32_t actor, hxgl::S_VECTOR4* out) {
    if (out == nullptr || ActorAt(actor) == nullptr) return false;
    *out = *GetActorPosition(actor);
    return true;
  };
  g_gimmick.boundActorPosition = [](int32_t player, hxgl::S_VECTOR4* out) {
    if (out == nullptr || ActorAt(GetPlayerActorIndex(player)) == nullptr) return false;
    *out = *GetBoundActorPosition(player);
    return true;
  };
  g_gimmick.gameModeFlags = &TestGameModeFlags;
  g_gimmick.isActorHandleAlive = [](int32_t handle) { return IsActorHandleAlive(static_cast<uint32_t>(handle)); };
  // A handle is the actor's generation over its 24-bit index; the removal
  // is queued, as the gimmicks ask for it in the middle of the stage step.
  g_gimmick.removeActor = [](int32_t handle) {
    const uint32_t alive = static_cast<uint32_t>(handle);
    if (IsActorHandleAlive(alive)) DeleteActorAt(static_cast<int32_t>(alive & 0xFFFFFFu), false);
  };
  // The sounds: the plain sound at full volume; the SE manager's request
  // with the caller's volume, factor and priority; the battle's positional
  // sound (silent while the battle sound is halted); the SE manager's
  // positional sound for the hit sounds (factor by id, priority 60, heard
  // whether or not a battle runs); and the handle operations.
  g_gimmick.playSe = [](int32_t sound) {
    int32_t handle = 0;
    return PlaySe(sound, &handle, 0, 1.0f, 0.0f, 0.0f) ? handle : 0;
  };
  g_gimmick.playManagedSe = [](int32_t sound, float volume, float factor, int32_t priority) {
    CSEManager* manager = GetSeManager();
    if (manager == nullptr) return 0;
    int32_t handle = 0;
    SeRequest request;
    request.id = sound;
    request.volume = volume;
    request.factor = factor;
    request.priority = priority;
    request.outHandle = &handle;
    return manager->Play(request) ? handle : 0;
  };
  g_gimmick.playPositionalSe = [](int32_t sound, const hxgl::S_VECTOR4* position, float volume, int32_t) {
    int32_t handle = 0;
    if (position == nullptr) return 0;
    return PlayBattleSeAt(&handle, sound, SoundPoint(*position), volume, 0.0f) ? handle : 0;
  };
  g_gimmick.playSeAt = [](int32_t sound, const hxgl::S_VECTOR4* position) {
    if (position != nullptr) PlayPositionalSe(sound, nullptr, SoundPoint(*position), 1.0f, 0.0f);
  };
  g_gimmick.isSoundPlaying = &IsSePlaying;
  g_gimmick.setSoundPosition = [](int32_t handle, const hxgl::S_VECTOR4* position) {
    if (position != nullptr) SetSePosition(handle, SoundPoint(*position));
  };
  g_gimmick.stopSound = [](int32_t handle) { StopSe(handle); };
  // The single banner stays in its place on a screen that shows models
  // without a stage (the current screen's preview flag).
  g_gimmick.previewMode = &IsStagePreviewScreen;
  g_gimmick.officerBannerDesign = &OfficerBannerDesign;
  InstallGimmickServices(&g_gimmick);
}

// What the battle sound manager reads of the shell, the camera slots, the
// actors and the game data; every answer is made when asked, so a battle
// that set these owners up after the install is seen.
void InstallBattleSoundQueries(BattleSoundQueries* q) {
  // The flag a 3D scene's set-up raises in its screen's flag word.
  q->inBattle = [] { return IsCurrentFrameFlag(kSceneFrameFlags); };
  // The slot's eye and target, and the angles its view module left.
  q->cameraSlot = [](int32_t slot, BattleCameraSlot* out) {
    const CView* view = CameraSlot(slot);
    if (view == nullptr || out == nullptr) return false;
    out->firstPoint = SoundPoint(view->params.eye);
    out->secondPoint = SoundPoint(view->params.target);
    out->pitch = view->orientation[0];
    out->yaw = view->orientation[1];
    out->roll = view->orientation[2];
    return true;
  };
  // Kind 3 (the siege-weapon camera) in its phase 2, following a target.
  q->cameraKind3Mode2 = [] { return IsOperatedWeaponTracking(); };
  q->actorPosition = [](int32_t actor, hxsl::Vec4* out) {
    if (ActorAt(actor) == nullptr || out == nullptr) return false;
    *out = SoundPoint(*GetActorPosition(actor));
    return true;
  };
  q->actorLinkedIndex = [](int32_t actor) {
    int32_t linked = -1;
    return GetActorLinkedIndex(actor, &linked) ? linked : actor;
  };
  q->actorMotion = &GetUnitActorMotionId;
  q->actorMotionTime = &GetActorSoundValue;
  q->actorActionEvent = &QueryActorActionState;
  // An edit officer's voice bank is the voice the officer editor chose,
  // kept in the model word of the record's look block (its master row's
  // voice bank), not remapped. Not through the voice setting: the record's
  // only other voice byte (103) is the pitch, which would then pick the
  // voice table's column.
  q->editOfficerVoiceType = [](int32_t edit) {
    return GetEditOfficerVoiceId(kCreatedCharacterFirst + edit, false, false);
  };
  q->editOfficerVoiceValue = [](int32_t edit) { return GetEditOfficerVoiceValue(edit, false); };
  // The third 16-bit word of a loaded stage's information record.
  q->stageDefaultMusic = [](int32_t stage) {
    const StageInfoRecord* record = GetStageInfoRecord(GetStageInfoTable(), stage);
    return IsStageValid(record) ? GetStageField(record, STAGE_VALUE2) : -1;
  };
  // The ground's and the cell's features' sounds of the active layout. The
  // stage variant, which picks three of the feature sounds, is the set
  // loading's; until it is known here no variant is applied.
  q->stageSeForCell = &GetStageSeAtCell;
  q->neighbourFeatureSe = [](int32_t x, int32_t z, int32_t n) { return GetStageLayerSeAtCell(x, z, n, -1); };
  // The active layout's sound lines and points. The points' night swap
  // needs the stage's time controller, which the settings do not keep
  // yet, so the points sound as filed.
  q->nearestGroundFeature = [](const hxsl::Vec4& position, int32_t n, float* distance, hxsl::Vec4* point) {
    const hxgl::S_VECTOR4 asked{position.x, position.y, position.z, position.w};
    hxgl::S_VECTOR4 nearest{};
    const int32_t se = FindNearestStageSoundLineInActiveLayout(distance, &asked, n, &nearest);
    if (se >= 0 && point != nullptr) *point = SoundPoint(nearest);
    return se;
  };
  q->soundPointCount = &GetStageSoundPointCount;
  q->soundPoint = [](int32_t n, hxsl::Vec4* position) {
    hxgl::S_VECTOR4 found{};
    const int32_t se = GetStageSoundPointInActiveLayout(&found, n);
    if (se >= 0 && position != nullptr) *position = SoundPoint(found);
    return se;
  };
}

// --------------------------------------------------------------- the sets

// Built on each install; the libraries keep pointers to them until
// RemoveGameServices.
EngineCoreServices g_engineCore;
ArchiveServices g_archive;
TablesServices g_tables;
StateServices g_state;
SaveServices g_save;
SoundManagersServices g_sound;
UiServices g_ui;
GameModeServices g_gameMode;
RenderFrameServices g_renderFrame;
hxgl::TerrainServices g_terrain;
LightServices g_light;
ViewServices g_view;
ActorServices g_actor;
RealmServices g_realm;
StageServices g_stage;
Effect::EffectServices g_effect;
// The modes' set: the one in place when installed (the screens' libraries
// install theirs before the shell starts) with the shell's members added;
// removal puts that one back.
ModeServices g_mode;
const ModeServices* g_modeBefore = nullptr;

// The main object's current screen, or null.
CFrame* ShellCurrentFrame() {
  GameSystem* system = g_system.load(std::memory_order_acquire);
  return system != nullptr ? system->currentFrame.load(std::memory_order_acquire) : nullptr;
}

// A view pass attaches the render manager's scene for the render-queue
// block being drawn: the renderer's light context takes the view's light
// set of that block, the camera is the one given or the view's own of the
// block, and with lights the view's first light record rides along as the
// scene's light block. The device is the render manager's: its scene is
// the one the actor models resolve their nodes against.
bool AttachActorViewScene(hxgl::CDX9GraphicsDevice*, const void* camera, int32_t view, bool withLights,
                          uint32_t frame) {
  RenderMgr* manager = GetRenderMgr();
  const RenderQueue* queue = GetRenderQueue();
  if (manager == nullptr || manager->scene == nullptr || manager->sceneContext == nullptr || queue == nullptr ||
      view < 0 || view >= static_cast<int32_t>(kRenderQueueViews)) {
    return false;
  }
  const uint32_t block = frame % kRenderQueueBlocks;
  const auto v = static_cast<uint32_t>(view);
  const hxgl::S_CAMERA* cameraBlock =
      camera != nullptr ? static_cast<const hxgl::S_CAMERA*>(camera) : &queue->GetCamera(block, v).params;
  const ViewLightRecord* lights = withLights ? &GetFrameLightBlock(block)->viewLightRecords[v][0] : nullptr;
  static_assert(sizeof(ViewLightRecord) == sizeof hxgl::CScene::matrixBlock);
  ApplyLightSetToRenderer(v, block);
  return hxgl::AttachSceneContext(manager->scene, cameraBlock, reinterpret_cast<const float*>(lights),
                                  manager->sceneContext);
}

}  // namespace

// ---------------------------------------------------- installing and removing

void FillLoadingWindowModeServices(ModeServices* services) {
  // A window that cannot be made leaves the loads without one: they wait
  // for no window then.
  services->allocFrontWorkArea = [] { (void)CreateLoadingWindow(); };
}

void InstallGameServices(GameSystem* system) {
  g_system.store(system, std::memory_order_release);

  g_engineCore = EngineCoreServices{};
  g_engineCore.pads = GetShellPadDevices();
  g_engineCore.openSystemMessage = &OpenFrameSystemMessage;
  g_engineCore.vsyncSetting = &ReadVsync;
  g_engineCore.textureSetting = &ReadTextureSetting;
  g_engineCore.firstMeter = &system->frameRateMeters[0];
  g_engineCore.secondMeter = &system->frameRateMeters[1];
  g_engineCore.engineEvent = &OnEngineEvent;

  g_archive = ArchiveServices{};
  g_archive.quitRequested = &IsQuitRequestedByShell;
  g_archive.fileReadAnnounce = &CountAnnouncedFileRead;
  g_archive.redirect = GetDlcRedirect();

  g_tables = TablesServices{};
  g_tables.dlcText = &GetDlcTableText;
  g_tables.officerPerson = &GetRootOfficerPerson;
  FillEditOfficerTablesServices(&g_tables);

  // The info menu and the realm's residence, above the shell, install their
  // entries and weapon lookup before this runs.
  const InfoMenuEntryQuery infoMenuEntries = GetStateServices().infoMenu;
  const WeaponIdLookup weaponIdLookup = GetStateServices().weaponIdLookup;
  g_state = StateServices{};
  g_state.infoMenu = infoMenuEntries;
  g_state.weaponIdLookup = weaponIdLookup;
  g_state.runningMode = &GetShellRunningMode;
  g_state.soundSettings = SoundSettingsHook{&GetSettingsVolume, &SetSettingsVolume};
  // The battle request's unit limit follows the graphics setting.
  g_state.characterSetting = [] { return GetGameSettings().character.load(std::memory_order_relaxed); };
  // The game state's default texts come from the system text table; in
  // place before InitGameState, whose reset writes them.
  g_state.progressText = &GetSystemText;
  // The texture holders' textures: a whole archive file read as a "GT1G"
  // container at the texture quality settings (null while there is no
  // graphics device).
  g_state.textureHolders = LinkTexSetSources{&LoadTextureFromMemory, &ReadArchiveFileInto};
  g_state.bgmTrack = &IsBgmTrackAvailable;
  g_state.achievement = &UnlockAchievementFlag;
  g_state.achievementActive = AchievementActiveHook{&GetAchievementActiveByte, &SetAchievementActiveByte};
  // The game-mode record is read by the battle AI thread without a lock:
  // it is built here, on the main thread, before any worker starts.
  GetGameModeState();
  g_state.gameModeFlags = &TestGameModeFlags;
  g_state.slotSettingCopy = &CopyCheckedSlotSetting;
  // The actor core fills its part of a new battle snapshot in its empty
  // state (no objects, no added states, records reset).
  g_state.battleSnapshotParts[BATTLE_SNAPSHOT_PART_ACTOR] = &InitActorSnapshotPart;
  // The realm answers the officer lists the game data's rules ask for.
  FillRealmDataServices(&g_state.realmData);
  // The officer picks fill a cast or a group in the list screens' order.
  g_state.officerIdSort = &SortOfficerIdsInListOrder;
  // A new force starts with the purse of the realm parameter rows.
  g_state.initialResources = &ReadNewInfluencePurse;
  if (GetEditTable() != nullptr) InstallEditTableServices();

  g_save = SaveServices{};
  g_save.shell = GetShellSaveServices();
  // The frame loop turns the loaded brightness option into the gamma ramp
  // on its next pass.
  g_save.systemDataLoaded = [] {
    if (GetSystemOptionRecord() != nullptr) ApplyBrightnessSetting();
  };
  if (GetWinSaveManager() != nullptr) g_save.layer = GetWinSaveManager();

  g_sound = SoundManagersServices{};
  g_sound.isItemRegistered = &IsServedDlcItemRegistered;
  g_sound.optionVolume = &GetSettingsVolume;
  g_sound.gameModeFlags = &TestGameModeFlags;
  g_sound.dlcFilePath = DlcFilePath;
  g_sound.setDlcProgress = [](float value) { GetDlcRegistry().SetProgress(value); };
  g_sound.editOfficerVoiceValue = &GetEditOfficerVoiceValue;
  g_sound.markBgmHeard = [](int32_t n) { MarkBgmHeard(GetGameProgressData(), n); };
  // The battle sound's view of the game-mode state, the main object, the
  // camera slots, the actors and the character, stage and edit data. The
  // players' units and positions are the battle scene's (it installs them
  // over this set while a battle runs); the rest wait for their owners
  // (battle_sound_queries.h names them).
  g_sound.battle.stageNumber = [] {
    GameModeState* state = GetGameModeState();
    return state != nullptr ? state->stageId.load(std::memory_order_relaxed) : -1;
  };
  g_sound.battle.modeFrameCounter = [] {
    GameModeState* state = GetGameModeState();
    return state != nullptr ? state->frameCounter.load(std::memory_order_relaxed) : 0u;
  };
  g_sound.battle.setModeFlagB = [](int32_t pair, uint32_t b) {
    GameModeState* state = GetGameModeState();
    if (state == nullptr) return;
    (pair == 0 ? state->flagsB : state->setRequestB).fetch_or(b, std::memory_order_relaxed);
  };
  InstallBattleSoundQueries(&g_sound.battle);

  // The game mode's set: the stage's collision surfaces; the rest waits for
  // its owner (the battle scene), which only fills members.
  g_gameMode = GameModeServices{};
  g_gameMode.collisionHitGroupAt = [](const hxgl::S_VECTOR4* point) {
    int32_t group = kStageNoHitGroup;
    GetCollisionHeightAt(point, nullptr, &group);
    return group;
  };
  g_renderFrame = RenderFrameServices{};
  g_renderFrame.overlay = GetDrawList();
  g_renderFrame.float16Targets = [] { return IsFloat16TargetSupported(GetDeviceContext()); };
  g_renderFrame.postEffectLevel = &GetPostEffectSetting;
  g_renderFrame.qualityValue = &GetQualityTableValue;
  g_renderFrame.renderSize = [](int32_t* width, int32_t* height) {
    *width = GetScreenWidth();
    *height = GetRenderHeight();
  };
  g_renderFrame.resolutionScale = &GetResolutionScale;
  g_renderFrame.currentScreenFlag = &IsCurrentFrameFlag;
  g_renderFrame.shadowSetting = [] { return GetGameSettings().shadow.load(std::memory_order_relaxed); };
  // The shadow channel's casters of a view: the actors' (their submission
  // writes the scene's block, the one the shadow views collect into) and
  // the light it fits the cascades to, the view's first directional light.
  g_renderFrame.collectShadowCasters = [](uint32_t view, ShadowSubmissionBlock* block) {
    if (block == &GetSceneShadowSubmissionBlock()) SubmitActorShadowCasters(GetActorManager(), static_cast<int32_t>(view));
    // Then the stage's shadow items of the parts the view submitted.
    SubmitViewShadowItems(GetCurStageSetSlot6(), static_cast<int32_t>(view), block);
  };
  // The stage casters' nodes are the stage's; the actors' node builder
  // waits for the actor model, so their casters add nothing yet.
  g_renderFrame.addShadowCasterNode = [](CSceneCoordinatorTemplate* coordinator, const ShadowSubmission& caster,
                                         uint32_t) {
    // A stage item outside the shadow classes the map takes is submitted
    // with skip set and drawn into no map.
    const int32_t kind = caster.Kind();
    return (kind == kShadowCasterStage || kind == kShadowCasterStageCloth) && caster.skip == 0 &&
           AddStageObject(coordinator, caster.caster, kind);
  };
  // The stage objects' shader values before their meshes are drawn.
  g_renderFrame.applyStageObjectShaderValues = &ApplyStageObjectShaderValues;
  g_renderFrame.applyStageClothShaderValues = &ApplyStageClothShaderValues;
  g_renderFrame.dropSceneShadowMapper = &DropRenderSceneShadowMapper;
  g_renderFrame.shadowLightDirection = [](uint32_t view, float out[4]) {
    const LightManager* lights = GetLightManager();
    if (lights == nullptr || view >= kFrameLightViews) return false;
    const DirectionalLightSet& set = lights->state.out.directional;
    if (set.count[view] == 0) return false;
    for (int i = 0; i < 4; ++i) out[i] = set.lights[view][0].direction[i];
    return true;
  };

  InstallEngineCoreServices(&g_engineCore);
  InstallArchiveServices(&g_archive);
  InstallTablesServices(&g_tables);
  InstallStateServices(&g_state);
  InstallSaveServices(&g_save);
  g_ui = GetUiServices();
  g_ui.currentFocusSlot = &GetCurrentFrameFocusSlot;
  g_ui.screenSize = []() { return UiScreenSize{GetScreenWidth(), GetScreenHeight(), GetRenderHeight()}; };
  g_ui.createTexContext = [](const void* data, uint32_t size) { return CreateFilteredTexContext(data, size); };
  g_ui.picturesThroughRenderQueue = []() {
    GameSystem* system = g_system.load(std::memory_order_acquire);
    CFrame* frame = system != nullptr ? system->currentFrame.load(std::memory_order_acquire) : nullptr;
    return frame != nullptr && frame->IsStepAsync();
  };
  // The table of file 9 holds the layout records; it is kept as words.
  g_ui.layoutTable = []() { return reinterpret_cast<const int32_t*>(GetUiColourTable()); };
  g_ui.textColours = []() -> const uint32_t* {
    const uint32_t* table = GetTextColourTable();
    return table != nullptr ? table + kTextColourBlock : nullptr;
  };

  InstallSoundManagersServices(&g_sound);
  // Any sound id, not the system range alone: menu windows may name sounds
  // of their own up to id 7,559.
  g_ui.playSystemSe = [](int32_t id, float volume) { PlaySe(id, nullptr, 0, volume, 0.0f, 0.0f); };
  g_ui.currentMessageOwner = []() {
    CFrame* frame = CurrentFrame();
    return frame != nullptr ? UiMessageOwner{&frame->owned, &frame->messageOwnerId} : UiMessageOwner{};
  };
  g_ui.setCurrentMessageOwner = &SetCurFrameMessageOwner;
  g_ui.releaseCurrentMessage = [](bool immediate) { ReleaseCurFrameMessage(immediate); };
  g_ui.detachFrameWindow = [](CWindow* window) {
    if (CFrame* frame = CurrentFrame()) frame->DetachWindow(window);
  };
  g_ui.attachFrameWindow = [](CWindow* window) {
    CFrame* frame = CurrentFrame();
    return frame != nullptr && frame->AttachWindow(window) < kFrameWindowSlots;
  };
  g_ui.officerPosition = &GetOfficerPosition;
  g_ui.currentScreenFlag = &IsCurrentFrameFlag;
  // The software keyboard edits its text through the gallery's functions;
  // its candidate table is not carried over yet.
  FillKeyboardServices(&g_ui.keyboard);
  g_ui.openFrameQuestion = [](const char* text, int32_t kind, int32_t pad) {
    if (CurrentFrame() == nullptr) return false;
    OpenFrameMessage(text, kind, pad, nullptr);
    return true;
  };
  g_ui.openFrameNotice = [](const char* text, int32_t pad) {
    return OpenFrameMessageAndWait(text, 0, pad, nullptr) == 0;
  };
  g_ui.openFrameNoticeAt = [](const char* text, int32_t pad, const FrameRect* place) {
    return OpenFrameMessageAndWait(text, 0, pad, place) == 0;
  };
  g_ui.setFrameMessageCallback = &SetCurFrameMessageCallback;
  g_ui.frameMessageAnswer = &GetCurFrameMessageResult;
  g_ui.dropFrameMessageCallbacks = &DropCurFrameCallbacksOf;
  // The strategy-type menu offers the types of the realm's command
  // definitions that the player may use; a battle request still waiting
  // to be taken over holds the loading window's input back.
  g_ui.commandStrategyType = [](int32_t row) {
    const WorkRecord220* definition = GetCommandDefinition(row);
    return definition != nullptr ? ReadCommandDefinition(definition).category : -1;
  };
  g_ui.isCommandAvailable = &IsCommandAvailable;
  g_ui.battleRequestHoldsLoading = [] { return GetBattleRequest()->pendingFlag != 0; };
  InstallUiServices(&g_ui);
  // The residence turn starts the exchange fetches of the user-storage
  // manager. The libraries above the shell install their members first
  // (the info menu's player information pages), so those are kept.
  g_realm = GetRealmServices();
  g_realm.triggerOfficerFetch = &TriggerOfficerFetch;
  g_realm.triggerArmyFetch = &TriggerArmyFetch;
  g_realm.applyCommandEffect = &ApplyCommandEffect;
  g_realm.buildRealmEditWorkTable = &RebuildRealmEditWorkOfficers;
  g_realm.buildEditWorkTable = &RebuildEditWorkOfficers;
  g_realm.resolveEventActors = &ResolveEventActors;
  g_realm.resolveActorCode = &ResolveEventActorCode;
  // A strategy event's message or scene starts with no shared message left
  // standing. The realm's screens show it through the frames' record (the
  // help line that CFrame::SetMessageOwner opens); the edit screens'
  // screen message is the same message on their screens, so it goes too.
  g_realm.clearSharedMessageState = [] {
    if (GuideBar* panel = GetGuideBar()) panel->state = kUiHidden;
    GetScreenMessageState()->state = kScreenMessageHidden;
  };
  InstallRealmServices(&g_realm);
  InstallGameModeServices(&g_gameMode);
  FillStageRenderFrameServices(&g_renderFrame);
  InstallRenderFrameServices(&g_renderFrame);
  // A terrain file's height map is read into the engine's height field.
  g_terrain = hxgl::TerrainServices{};
  g_terrain.readHeightMap = &CreateHeightMapCallback;
  hxgl::InstallTerrainServices(&g_terrain);

  // The stage's environment step reads the split view, the game-mode flag
  // word and the views' cameras, and the water surface's area texture
  // goes to the ocean; the flash lights, the thunder and the water
  // surface's shared maps wait for their owners' answers
  // (stage_services.h).
  g_stage = GetStageServices();
  g_stage.secondViewActive = [] { return IsSplitViewActive(1); };
  g_stage.gameModeFlags = [] {
    const GameModeState* state = GetGameModeState();
    return state != nullptr ? state->flagsA.load(std::memory_order_relaxed) : 0u;
  };
  g_stage.viewCameraPosition = [](int32_t view, float out[4]) { return CameraSlotEyeFloats(view, out, 4); };
  g_stage.playerInBlowingGust = [] { return IsPlayerInActiveGust(GetCurStageSetSlot7()); };
  g_stage.viewCameraAngles = [](int32_t view, float* pitch, float* yaw) {
    const CView* slot = CameraSlot(view);
    if (slot == nullptr || pitch == nullptr || yaw == nullptr) return false;
    *pitch = slot->orientation[0];
    *yaw = slot->orientation[1];
    return true;
  };
  // A terrain's third shader takes the deferred lighting's light inputs
  // once its pattern maps are bound; clearing them again waits for the
  // manager's single-shader undo.
  g_stage.bindTerrainDeferredInputs = [](hxgl::CShader* shader) {
    if (CDeferredLightingMgr* manager = GetDeferredLightingMgr()) manager->BindLightInputs(shader);
  };
  g_stage.setOceanAreaTexture = [](hxgl::COcean* ocean, hxgl::CDX9TexContext* context, int32_t index,
                                   const float values[4]) {
    if (values == nullptr) return;
    SetOceanAreaTexture(ocean, context, index, values[0], values[1], values[2], values[3]);
  };
  g_stage.createHeightFogShader = [](const void* bytes, uint32_t size) { return CreateHeightFogShader(bytes, size); };
  g_stage.computeSunRotation = &ComputeSunRotation;
  g_stage.placeCloudPlane = &PlaceCloudPlane;
  // The gimmick set's gimmicks are the gimmick library's: the stage steps,
  // restarts and releases them through it; the saved gimmick states wait
  // for the battle save that keeps their block.
  g_stage.restartGimmicks = [] { StartStageGimmicks(GetCurStageSetSlot7()); };
  g_stage.createFilteredTexContext = [](const void* bytes, uint32_t size) {
    return CreateFilteredTexContext(bytes, size);
  };
  g_stage.updateGimmickSet = &UpdateGimmickSet;
  g_stage.startEffectGimmicksForSetSwitch = &StartEffectGimmicksForSetSwitch;
  g_stage.deliverGimmickEvents = &ClearGimmickQueues;
  g_stage.releaseGimmickSet = &ReleaseStageGimmicks;
  g_stage.loadGimmickParams = [](StageGimmickSet* set, const uint8_t* bytes, uint32_t size,
                                 hxgl::IMemoryAllocator* allocator) {
    return set != nullptr && LoadGimmickParamFile(&set->paramFile, bytes, size, allocator) == GIMMICK_PARAM_OK;
  };
  // The banner officer's design on the flag-bearing objects is the
  // gimmick library's (its base flags carry the colours).
  g_stage.applyObjectFlagDesign = &ApplyObjectFlagDesign;
  // The layout's occluder sets follow the render manager's camera slots.
  g_stage.viewCamera = [](int32_t view) -> const hxgl::S_CAMERA* {
    const CView* slot = CameraSlot(view);
    return slot != nullptr ? &slot->params : nullptr;
  };
  // The swappable models' last use is dated by the current screen's
  // picture count (0 without a screen).
  g_stage.screenFrameCount = []() -> uint32_t {
    GameSystem* system = g_system.load(std::memory_order_acquire);
    CFrame* frame = system != nullptr ? system->currentFrame.load(std::memory_order_acquire) : nullptr;
    return frame != nullptr ? static_cast<uint32_t>(frame->GetPictureCount()) : 0u;
  };
  // A stage model load request's read step: the model read from the
  // stage archive into the model table's record its completion finishes.
  g_stage.loadStageModel = &ReloadSwappableModel;
  // The views' ambient effects are the weather effect manager's.
  FillStageWeatherServices(&g_stage);
  // The players' actors, the bases' holders, the parts' collision, the
  // deferred sun light and the area effects' effect objects.
  FillStageOwnerServices(&g_stage);
  InstallStageServices(&g_stage);
  InstallGimmickServicesOfShell();

  // The effects defer their operations while a 3D scene frame runs and
  // date their releases by its picture count. The set in place is copied:
  // the event scenes' member (demoEventType) is installed before this.
  g_effect = Effect::GetEffectServices();
  g_effect.sceneFrameCurrent = [] {
    const CFrame* frame = ShellCurrentFrame();
    return frame != nullptr && (frame->flags & kSceneFrameFlags) != 0;
  };
  g_effect.frameStepCounter = [](uint64_t* out) {
    CFrame* frame = ShellCurrentFrame();
    if (frame == nullptr) return false;
    *out = frame->GetPictureCount();
    return true;
  };
  // Effects are stepped and drawn with the camera of their view's slot
  // and limited by their distance to the nearest one.
  FillShellEffectServices(&g_effect);
  // The stage effects sit on the stage's objects with the light manager's
  // lights and the battle sound manager's sounds.
  FillStageEffectServices(&g_effect);
  // The battle presentation's cameras, lights, blur and sounds.
  FillBattleFxEffectServices(&g_effect);
  FillStageGroundEffectServices(&g_effect);
  Effect::InstallEffectServices(&g_effect);

  // The scene releases' steps on the effect root; the scenes set up, blend
  // and release the battle presentation. The set in place keeps the
  // members installed above the shell.
  if (const ModeServices* current = &GetModeServices(); current != &g_mode) {
    g_modeBefore = current;
    g_mode = *current;
  }
  FillEffectRootModeServices(&g_mode);
  FillBattleFxModeServices(&g_mode);
  FillLoadingWindowModeServices(&g_mode);
  // The menu model scene's one picture request step a frame, for the
  // block being written; the draw preparation then posts its load.
  g_mode.stepPictureRequests = [](uint32_t block) { (void)StepPictureRequests(GetPictureRequests(), block); };
  // Then the portrait's model for the same block; the portrait pass draws it.
  g_mode.stepPortraitCamera = [](uint32_t block) { StepCloseUpModel(GetPortraitCamera(), block); };
  InstallModeServices(&g_mode);

  // The light manager steps on the thread that moves the cameras, so it
  // reads the render manager's camera slots as they stand.
  g_light = LightServices{};
  g_light.splitViewActive = [] { return IsSplitViewActive(1); };
  g_light.viewEye = [](uint32_t view, float out[3]) { return CameraSlotEyeFloats(view, out, 3); };
  g_light.viewCameraMatrix = [](uint32_t view, hxgl::S_MATRIX44* out) {
    const CView* slot = CameraSlot(view);
    if (slot == nullptr) return false;
    *out = slot->params.view;
    return true;
  };
  g_light.rendererLightContext = [] {
    const RenderMgr* manager = GetRenderMgr();
    return manager != nullptr ? manager->sceneContext : nullptr;
  };
  // A light whose surroundings lie wholly outside the view's special area
  // (a building's inside) is not drawn for that view.
  g_light.stageObjectsAround = [](uint32_t view, const float position[3]) {
    const hxgl::S_VECTOR4 point{position[0], position[1], position[2], 1.0f};
    return FindStageObjectsAround(&point, GetStageViewEnvironment(static_cast<int32_t>(view)));
  };
  FillStageFrustumLightServices(&g_light);
  InstallLightServices(&g_light);

  // The camera views read the followed character through the actor
  // queries, and the stage through the same answers the actors get.
  g_view = GetViewServices();
  g_view.boundActorPosition = [](int32_t player) { return *GetBoundActorPosition(player); };
  g_view.boundActorRotation = [](int32_t player) { return *GetBoundActorRotation(player); };
  g_view.actorAnchorPoint = [](int32_t player) { return *GetPlayerActorAnchorPoint(player); };
  g_view.actorInputState = [](int32_t player) -> uint32_t {
    CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
    return actor != nullptr ? static_cast<uint32_t>(actor->GetInput()->GetInputWord()) : 0u;
  };
  g_view.playerModelState = &IsPlayerActorModelReady;
  g_view.hideActor = [](int32_t player, uint32_t bits) {
    if (CActDataBase* actor = ActorAt(GetPlayerActorIndex(player))) actor->GetStatus()->SetFlags(bits, 0);
  };
  g_view.terrainHeightAt = [](const hxgl::S_VECTOR4* p) { return GetActorServices().terrainHeightAt(p); };
  g_view.stageGridHeightAt = [](const hxgl::S_VECTOR4* p) { return GetActorServices().stageGridHeightAt(p); };
  g_view.topCollisionHeightAt = [](const hxgl::S_VECTOR4* p) { return GetActorServices().topCollisionHeightAt(p); };
  // The camera walls of the active stage layout; without a stage (or, for
  // the sphere, off a battle stage) they meet nothing.
  g_view.traceCameraWalls = &TraceActiveStageCameraWalls;
  g_view.sweepCameraSphere = &SweepActiveStageCameraSphere;
  // The siege-weapon camera aims along the arms behaviour's target point;
  // the motion camera and the close-ups switch their view's post-effect
  // technique while the post effects are built and restart the view's eye
  // adaptation when they leave it.
  g_view.weaponAimPoint = [](int32_t player) { return GetPlayerArmsTarget(player); };
  g_view.postEffectsBuilt = [] {
    const CPostEffectManager* manager = GetPostEffectManager();
    return manager != nullptr && manager->built != 0;
  };
  g_view.viewActiveTechnique = [](int32_t view) -> int32_t {
    const CPostEffectManager* manager = GetPostEffectManager();
    if (manager == nullptr || view < 0 || view >= static_cast<int32_t>(kPostEffectViews)) return 0;
    return static_cast<int32_t>(manager->pfx.activeTechnique[view]);
  };
  g_view.setViewActiveTechnique = [](int32_t view, int32_t technique) {
    CPostEffectManager* manager = GetPostEffectManager();
    if (manager == nullptr || view < 0 || view >= static_cast<int32_t>(kPostEffectViews)) return;
    manager->pfx.activeTechnique[view] = static_cast<uint32_t>(technique);
  };
  g_view.resetViewAdaptation = &ResetViewAdaptation;
  g_view.modelDisplayKind = [] { return GetModelDisplayKind(GetModelDispMgr()); };
  g_view.modelDisplayMode = []() -> int32_t {
    const CModelDispMgr* record = GetModelDispMgr();
    return record != nullptr ? record->cameraMode : 0;
  };
  // The Motion camera plays the battle presentation's camera motions.
  FillBattleFxViewServices(&g_view);
  FillActorModelViewServices(&g_view);
  InstallViewServices(&g_view);

  g_actor = GetActorServices();
  InstallActorKinds(&g_actor);
  // The actors' action effects go to the effect root's action manager.
  FillActorEffectServices(&g_actor);
  // The current screen's picture count dates the actors' resource releases
  // and the stream allocators' moves; 0 without a screen.
  g_actor.sharedFrameCounter = []() -> uint64_t {
    GameSystem* system = g_system.load(std::memory_order_acquire);
    CFrame* frame = system != nullptr ? system->currentFrame.load(std::memory_order_acquire) : nullptr;
    return frame != nullptr ? frame->GetPictureCount() : 0;
  };
  // The current screen's flags choose the gallery and edit-screen actor
  // modes when a scene's actor system is set up.
  g_actor.isCurrentFrameFlag = &IsCurrentFrameFlag;
  // The damage-rate tables of a campaign battle: the current set-up's
  // type is 0..11.
  g_actor.unitKindFlag = [] { return IsBattleTypeBelow12(GetBattleSetup()); };
  // Edit officers, soldiers and horses: the actor core's types are the
  // edit table's kinds 0..2.
  g_actor.isEditSlotUsed = [](int32_t type, int32_t slot) {
    return type >= EDIT_KIND_OFFICER && type <= EDIT_KIND_HORSE && IsEditRecordInUse(slot, type);
  };
  // The selected edit officer is the first word of the shared edit
  // selection record.
  g_actor.selectedEditNumber = &GetSelectedEditOfficer;
  // An edit actor's character record is its edit officer's; the record
  // flag is the officer's body variant bit.
  g_actor.characterRecordFlag = [](int32_t record) {
    const EditOfficerRecord* officer = GetEditTableOfficer(record);
    return officer != nullptr && IsEditOfficerBodyVariant(&officer->data);
  };
  g_actor.isDlcItemRegistered = [](uint32_t item) { return GetDlcRegistry().IsItemRegistered(item); };
  // The horse (vehicle) records are the game state's 280 animal records.
  g_actor.horseRecordFlags = [](int32_t horse, uint8_t* out) {
    const AnimalTable* table = GetAnimalTable();
    const AnimalRecord* record = table != nullptr ? GetAnimalRecord(table, horse) : nullptr;
    if (record == nullptr) return false;
    *out = record->flags;
    return true;
  };
  // The animal table's type code is the entry type the gallery's column
  // test reads (IsEntryColumnEnabled).
  g_actor.animalEntryType = [](int32_t entry, int16_t* type) {
    const AnimalTable* table = GetAnimalTable();
    const AnimalRecord* record = table != nullptr ? GetAnimalRecord(table, entry) : nullptr;
    if (record == nullptr || type == nullptr) return false;
    *type = record->typeCode;
    return true;
  };
  g_actor.isFloat16TargetSupported = [] { return IsFloat16TargetSupported(GetDeviceContext()); };
  g_actor.createFilteredTexContext = [](const void* bytes, uint32_t size) {
    return CreateFilteredTexContext(bytes, size);
  };
  g_actor.actorDrawRuns = &InstallActorDrawRuns;
  g_actor.stopLoopingSound = &StopSeHandle;
  g_actor.releaseLoopingSound = [](uint32_t handle) { ReleaseSeHandle(handle); };
  g_actor.loadVoiceBank = &AcquireVoiceTypeBank;
  g_actor.releaseVoiceBank = [](int32_t voiceId) { ReleaseVoiceTypeBank(voiceId); };
  // The actors' battle sounds go through the battle sound manager, which
  // places them for the listener and refuses them while the battle's
  // sound is halted or off; without a manager nothing plays.
  // A unit voice: the callers' mode is the voice's volume (1, full).
  g_actor.playUnitVoice = [](int32_t voice, int32_t parameter, int32_t mode) {
    PlayUnitVoice(voice, parameter, static_cast<float>(mode));
  };
  // An action sound (the 839-entry action table) at the actor's point for
  // its index, fire and forget.
  g_actor.playActionSe = [](int32_t sound, const hxgl::S_VECTOR4* point, int32_t actorIndex, float volume) {
    if (point != nullptr) PlayActionSe(SoundPoint(*point), sound, actorIndex, nullptr, volume);
  };
  // The same action sound kept by its handle so that it can follow the
  // actor (moveSound) and be stopped; 0 when nothing plays.
  g_actor.startActionSe = [](int32_t sound, const hxgl::S_VECTOR4* point, int32_t key) -> uint32_t {
    if (point == nullptr) return 0;
    int32_t handle = 0;
    if (!PlayActionSe(SoundPoint(*point), sound, key, &handle, 1.0f)) return 0;
    return static_cast<uint32_t>(handle);
  };
  // A sound effect id at a point (the battle's positional sound), full
  // volume, its handle kept by the caller.
  g_actor.playPositionalSe = [](int32_t sound, const hxgl::S_VECTOR4* point, uint32_t* handle) {
    if (point == nullptr) return false;
    int32_t played = 0;
    if (!PlayBattleSeAt(&played, sound, SoundPoint(*point), 1.0f, 0.0f)) return false;
    if (handle != nullptr) *handle = static_cast<uint32_t>(played);
    return true;
  };
  // The screen sound and the battle's own sound by id are both the
  // manager's plain (not positional) sound at full volume.
  g_actor.playScreenSe = [](int32_t sound) { PlayBattleSe(sound, 1.0f, 0.0f); };
  g_actor.playBattleSe = [](int32_t sound) { PlayBattleSe(sound, 1.0f, 0.0f); };
  // A running sound moves with the sound-effect manager's own position
  // call, as the actor moves.
  g_actor.moveSound = [](uint32_t handle, const hxgl::S_VECTOR4* point) {
    if (point != nullptr) SetSePosition(static_cast<int32_t>(handle), SoundPoint(*point));
  };
  // The models reserve their per-frame blocks in the memory of the render
  // queue's block being written, never in one the drawer may be reading:
  // any other block is refused.
  g_actor.renderFrameCounter = []() -> uint32_t {
    RenderQueue* queue = GetRenderQueue();
    return queue == nullptr ? 0 : queue->GetWriteIndex();
  };
  g_actor.renderFrameBlock = [](uint32_t frame) -> FrameArena* {
    RenderQueue* queue = GetRenderQueue();
    if (queue == nullptr || frame % kRenderQueueBlocks != queue->GetWriteIndex()) return nullptr;
    return queue->GetWriteFrameMemory();
  };
  // An item a character touches is taken when the game data's item rule
  // carries it out for the character's unit.
  g_actor.applyItemEffect = &ApplyItemEffect;
  // The voice of the officer behind an actor: the character of its slot
  // names an edit officer; another character speaks at 1.0.
  g_actor.officerVoiceRate = &GetActorOfficerVoiceRate;
  // The stage layout's wall grid and the active stage number.
  g_actor.stageGridSegmentBlocked = &IsActiveStageSegmentBlocked;
  g_actor.isCurStageId110To139 = &IsCurStageId110To139;
  g_actor.stageSurfaceType = [](const hxgl::S_VECTOR4* point) -> int32_t {
    const StageLayout* layout = GetCurStageSetSlot0();
    return layout != nullptr ? GetCellMaterialAt(layout, point) : -1;
  };
  // The stage's height answers; without a stage they are those of flat
  // open ground (the whole 128,000-unit square is inside, at height 0,
  // with no ceiling).
  g_actor.isInsideStageArea = &IsInsideStageArea;
  g_actor.queueGimmickContact = &QueueFrameGimmickContact;
  // The officers' ladders and the player's operable gimmick are the active
  // stage set's.
  g_actor.nearestLadder = [](const hxgl::S_VECTOR4* point, bool activeOnly, ActorLadderEntry* out) {
    StageLadderAnchor found;
    if (out == nullptr || !FindNearestLadderEntry(point, GetCurStageSetSlot7(), activeOnly, &found)) return false;
    out->bottom = found.bottom;
    out->top = found.top;
    out->axis = found.axis;
    out->ladder = found.ladder;
    return true;
  };
  g_actor.nearOperableGimmick = [](const hxgl::S_VECTOR4* point, ActorNearGimmick* out) {
    return out != nullptr &&
           FindOperableGimmickNear(GetCurStageSetSlot7(), point, &out->position, &out->index, &out->value);
  };
  g_actor.stageGimmickPosition = [](int32_t n, hxgl::S_VECTOR4* out) {
    return out != nullptr && GetStageActionSequenceCentre(GetCurStageSetSlot7(), n, out);
  };
  g_actor.setSideViewRequest = [](int32_t side, int32_t request, uint8_t flag) {
    if (ViewModuleSlots* slots = GetViewModuleSlots()) RequestViewModule(slots, side, request, flag);
  };
  g_actor.ladderState = [](int32_t n) -> int32_t {
    const CGimmickLadder* ladder = GetStageLadder(GetCurStageSetSlot7(), n);
    return ladder != nullptr ? ladder->state : -1;
  };
  g_actor.ladderUsers = [](int32_t n) { return GetStageLadderUsers(GetCurStageSetSlot7(), n); };
  g_actor.changeLadderUsers = [](int32_t n, int32_t delta) {
    for (; delta > 0; --delta) AddStageLadderUser(GetCurStageSetSlot7(), n);
    for (; delta < 0; ++delta) RemoveStageLadderUser(GetCurStageSetSlot7(), n);
  };
  g_actor.stageWallHit = [](const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, uint32_t mask,
                            hxgl::S_VECTOR4* hit, hxgl::S_VECTOR4* normal) {
    int32_t edge = 0;
    return TraceStageWalls(mask, GetCurStageSetSlot0(), from, to, hit, normal, &edge);
  };
  g_actor.queueGimmickTrigger = &QueueFrameGimmickTrigger;
  g_actor.terrainHeightAt = &GetTerrainHeightAt;
  g_actor.collisionHeightAt = [](const hxgl::S_VECTOR4* point) { return GetCollisionHeightAt(point, nullptr, nullptr); };
  g_actor.queryStageZoneAt = &QueryStageZoneAt;
  g_actor.stageBoundaryProbe = &StageBoundaryTest;
  g_actor.topCollisionHeightAt = &GetTopCollisionHeightAt;
  g_actor.stageWalkMapMarked = [](int32_t map, int32_t xCell, int32_t zCell) {
    return map == 0 ? TestStageBitMap1(zCell, xCell) : TestStageBitMap2(zCell, xCell);
  };
  g_actor.deployHeightAt = [](const hxgl::S_VECTOR4* point) {
    int32_t group = -1;
    const float height = DeployHeightQuery(point, &group, false);
    return group < 0 ? -1.0f : height;
  };
  g_actor.stageCellClass = [](const hxgl::S_VECTOR4* point) -> int32_t {
    const StageLayout* layout = GetCurStageSetSlot0();
    return layout != nullptr ? GetCellClassAt(layout, point) : -1;
  };
  g_actor.groundHeightAt = &GetGroundHeightAt;
  g_actor.stageGridHeightAt = [](const hxgl::S_VECTOR4* point) {
    float height = 0.0f;
    GetStageGridHeightAt(point, &height);
    return height;
  };
  // Footsteps follow the ground material of the layout cell (0 without a
  // stage).
  g_actor.groundMaterialAt = [](const hxgl::S_VECTOR4* point) -> int32_t { return GetGroundMaterial(-1, point); };
  // The camera views: the render manager's slots and the view modules
  // driving them.
  g_actor.hasViewModule = &HasViewModule;
  g_actor.isMotionView = &IsMotionViewActive;
  g_actor.viewInputLocked = [](int32_t view, const hxgl::S_VECTOR4* centre, float radius, float range) {
    return IsViewModuleInputLocked(view, centre, radius, range);
  };
  g_actor.viewNearTarget = [](int32_t view, const hxgl::S_VECTOR4* centre, float radius, int32_t actorIndex) {
    return IsViewModuleNearTarget(view, centre, radius, actorIndex);
  };
  g_actor.motionViewState = [](int32_t view) { return IsMotionViewActive(view) ? GetViewModuleSubKind(view) : -1; };
  g_actor.viewTargetId = &GetViewModuleSubKind;
  g_actor.isGalleryViewActive = [] { return IsGalleryViewActive(); };
  g_actor.galleryViewYaw = &GetGalleryYaw;
  g_actor.cameraEye = &CameraSlotEye;
  g_actor.cameraTarget = [](int32_t slot, hxgl::S_VECTOR4* out) {
    const CView* view = CameraSlot(slot);
    if (view == nullptr || out == nullptr) return false;
    *out = view->params.target;
    return true;
  };
  g_actor.cameraSlot = &ActorCameraSlotOf;
  g_actor.cameraStickMatrix = [](int32_t slot) -> const hxgl::S_MATRIX44* {
    const CView* view = CameraSlot(slot);
    return view != nullptr ? &view->inverseView : nullptr;
  };
  // The timed effects place no effect point on a square the stage layout
  // closes; the battle snapshot and the object spawn read the item table.
  g_actor.isEffectCellBlocked = &IsEffectSquareBlocked;
  g_actor.objectTypeWords = &ObjectTypeWords;
  // The actor shader entries bind the active stage set's environment map
  // context and its pattern map's entry 0 at frame value 1.0.
  g_actor.stageSetTextureContext = []() -> hxgl::CDX9TexContext* {
    const StageEnvMap* map = GetCurStageSetSlot2();
    return map != nullptr ? map->context : nullptr;
  };
  g_actor.applyStagePattern = &ApplyPatternMapIndex0;
  g_actor.savedObjectType = &SavedObjectType;
  // An actor is hidden from a view by the stage's special area around it
  // and by the layout's occluder of that view.
  g_actor.findStageObjectsAround = [](const hxgl::S_VECTOR4* centre, int32_t view) {
    return FindStageObjectsAround(centre, GetStageViewEnvironment(view));
  };
  g_actor.stageOcclusionTest = &StageOcclusionTest;
  g_actor.splitViewOn = [] {
    const RenderMgr* manager = GetRenderMgr();
    return manager != nullptr && manager->splitView != 0;
  };
  g_actor.shadowSubmissionBlock = []() -> ShadowSubmissionBlock* { return &GetSceneShadowSubmissionBlock(); };
  // ---- the actors' scene, stage and render questions
  // The actor models' node ids resolve against the render manager's scene.
  g_actor.actorNodeRegistry = &RenderScene;
  // A frame lasts the current rate's ticks; before a rate is set, one.
  g_actor.frameStepCount = []() -> uint32_t { return static_cast<uint32_t>(std::max(GetCurrentTicksPerFrame(), 1)); };
  // A ridden mount's burst limit is the unsigned word at byte 14 of its
  // 48-byte animal record.
  g_actor.vehicleBurstThreshold = [](int32_t vehicle) -> int32_t {
    const AnimalTable* table = GetAnimalTable();
    const AnimalRecord* record = table != nullptr ? GetAnimalRecord(table, vehicle) : nullptr;
    return record != nullptr ? static_cast<int32_t>(record->stats[3]) : -1;
  };
  static_assert(offsetof(AnimalRecord, stats) + 3 * sizeof(uint16_t) == 14);
  // The stage's weather is view 0's ambient kind; the actors' offset pass
  // (drawing thread) reads the view's kind of the settings being drawn and
  // hands the drawn block's light to the deferred lighting.
  g_actor.stageWeatherMode = []() -> int32_t {
    const StageSettings* settings = GetCurStageSetSlot4();
    return settings != nullptr ? LoadViewAmbientKind(*settings, 0) : -1;
  };
  g_actor.stageSetViewMode = [](int32_t view) -> int32_t {
    const StageSettings* settings = GetDrawStageSetSlot4();
    return settings != nullptr && view >= 0 && view < kStageViewCount ? LoadViewAmbientKind(*settings, view) : -1;
  };
  g_actor.submitViewLightToDeferred = &SubmitDrawnViewLightToDeferred;
  // Shader mode 1's shade vector is the rim colour the deferred lighting
  // sets on the shader being drawn with.
  g_actor.setDeferredShaderVector = [](hxgl::CShader* shader, const hxgl::S_VECTOR4& value) {
    DeferredSetRimColour(shader, &value.x);
  };
  // Shader mode 1's dirt row and textures go to the deferred lighting,
  // whose own dirt shaders are the ones drawing actors in that mode.
  g_actor.deferredDirtHook = [](hxgl::CShader* shader, const CActMainModelObject*, const hxgl::S_VECTOR4& dirt,
                                const void* tileTexture, const void* maskTexture) {
    DeferredSetType1ShaderParams(shader, &dirt.x, tileTexture, maskTexture);
  };
  // A view pass attaches the render manager's scene for the block being
  // drawn and ends by undoing that attach.
  g_actor.attachViewScene = &AttachActorViewScene;
  g_actor.detachViewScene = [] { hxgl::DetachSceneContext(RenderScene()); };
  // The surface id under a point is the group of the collision object the
  // height cast hits.
  g_actor.collisionSurfaceAt = [](const hxgl::S_VECTOR4* point) -> int32_t {
    int32_t group = -1;
    if (point != nullptr) GetCollisionHeightAt(point, nullptr, &group);
    return group;
  };
  // The second view is drawn while split view is on and slot 0 does not
  // cover the whole render height.
  g_actor.secondViewShown = [] { return IsSplitViewActive(1); };
  // The rim light's direction: eye to target of the view's camera as the
  // render queue's block captured it.
  g_actor.viewCameraDirection = [](int32_t view, uint32_t frame, hxgl::S_VECTOR4* out) {
    const RenderQueue* queue = GetRenderQueue();
    if (queue == nullptr || out == nullptr || view < 0 || view >= static_cast<int32_t>(kRenderQueueViews)) return false;
    const hxgl::S_CAMERA& camera = queue->GetCamera(frame, static_cast<uint32_t>(view)).params;
    const float x = camera.target.x - camera.eye.x;
    const float y = camera.target.y - camera.eye.y;
    const float z = camera.target.z - camera.eye.z;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f)) return false;
    *out = hxgl::S_VECTOR4{x / length, y / length, z / length, 0.0f};
    return true;
  };
  FillStageFrustumActorServices(&g_actor);
  InstallActorResourceServices(&g_actor);
  InstallActorActionServices(&g_actor);
  InstallActorStatusServices(&g_actor);
  InstallActorCollisionServices(&g_actor);
  InstallActorPairServices(&g_actor);
  InstallActorEnclosureServices(&g_actor);
  InstallPlayerTetherServices(&g_actor);
  InstallWeaponSignalEffectServices(&g_actor);
  InstallActorServices(&g_actor);
}

void InstallEditTableServices() {
  g_state.editWorkBlock = &DescribeEditTable;
  g_state.editScreenWorkBlock = GetEditTableScreenView();
}

void RemoveEditTableServices() {
  const StateServices defaults{};
  g_state.editWorkBlock = defaults.editWorkBlock;
  g_state.editScreenWorkBlock = defaults.editScreenWorkBlock;
}

void InstallSaveRequestLayer(ISaveRequestLayer* layer) {
  g_save.layer = layer != nullptr ? layer : SaveServices{}.layer;
}

void RemoveGameServices() {
  if (&GetModeServices() == &g_mode) InstallModeServices(g_modeBefore);
  g_modeBefore = nullptr;
  Effect::InstallEffectServices(nullptr);
  InstallActorServices(nullptr);
  InstallViewServices(nullptr);
  InstallLightServices(nullptr);
  InstallRealmServices(nullptr);
  InstallUiServices(nullptr);
  InstallRenderFrameServices(nullptr);
  hxgl::InstallTerrainServices(nullptr);
  InstallGimmickServices(nullptr);
  InstallStageServices(nullptr);
  InstallGameModeServices(nullptr);
  InstallSoundManagersServices(nullptr);
  InstallSaveServices(nullptr);
  InstallStateServices(nullptr);
  InstallTablesServices(nullptr);
  InstallArchiveServices(nullptr);
  InstallEngineCoreServices(nullptr);
  g_system.store(nullptr, std::memory_order_release);
}
