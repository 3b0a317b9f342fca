#pragma once
// CViewModuleGallery (view kinds 4, 5, 12 and 13): the camera of the
// model-viewer scenes (gallery, dictionary, edit screens), which show one
// model, actor 0 of the scene. The user tilts the camera with the viewer
// stick, zooms with two buttons and toggles a fixed distance; the screens
// steer it through view-target parameter records they copy in and through
// forwarders that switch input on and off. Kind 12 blends its distance
// towards a new record over 30 frames; kind 5 frames the edit model from
// 1,700 away; kinds 5 and 13 put back the camera they found when they
// leave. The model's yaw is the screens' to apply (GetGalleryYaw).

#include <cstdint>

#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_helpers.h"

struct ViewModuleSlots;

// Eight floats, then 64 bytes of identifiers; copied whole.
struct ViewTargetParams {
  float kept = 0.0f;
  float modelHeight = 0.0f;   // kind 13 lowers eye and target by half of it
  float yawDegrees = 0.0f;    // absolute, or a delta in kind 12
  float pitchDegrees = 0.0f;
  float defaultDistance = 1000.0f;
  float maxDistance = 1500.0f;
  float minDistance = 400.0f;
  float liftSpan = 30.0f;     // the target's lift at close distances
  uint8_t ids[64];

  ViewTargetParams();
};
static_assert(sizeof(ViewTargetParams) == 96);

void CopyViewTargetParams(ViewTargetParams* dst, const ViewTargetParams& src);

class CViewModuleGallery final : public CViewModuleBase {
 public:
  // Sets the active byte: Apply waits for the first Update.
  void Update() override { active = 1; }
  void Apply() override;
  void Commit() override;
  void Enter(uint8_t keepCamera) override;
  void Leave() override;

  // Kind 12: absolute angles from the next record, or (relative) the next
  // record's deltas added while both angles lie within 5 degrees. Other
  // kinds: the angles of the current record. Always: the current record's
  // default distance and the fixed-distance toggle off.
  void UpdateAngles(bool absolute, bool relative);
  // The height the camera frames the model at (before the 140 floor of the
  // kinds other than 12).
  float GetGalleryFocusHeight() const;
  // How far a close zoom lifts the target: 0 at the default distance or
  // beyond, up to the lift span at the minimum.
  float GetZoomLift() const;

  ViewTargetParams next{};
  ViewTargetParams current{};
  float pitch = 0.0f;
  float yaw = 0.0f;
  float distance = 1000.0f;
  float blend = 1.0f;
  uint8_t active = 0;
  uint8_t fixedDistance = 0;
  uint8_t toggleEnabled = 1;
  uint8_t zoomEnabled = 1;
  uint8_t inputEnabled = 0;
};

// The viewer stick's reading of an axis word (0..255, centre 127): 0 within
// 67 of the centre, then 1 - cos of the normalised deflection, times the
// scale, with the deflection's sign (127 - word).
float ReadViewerStick(int32_t axisWord, float scale);

// Slot 0's gallery viewer in kind 13, 12, 5 or 4, continuing from the
// camera; other kinds are not gallery kinds and write nothing.
void RequestGalleryView(ViewModuleSlots* slots, int32_t kind);
// The viewer a model scene opens with: kind 12 in mode 1, else 4.
void RequestGallerySceneView(ViewModuleSlots* slots, int32_t sceneMode);

// Forwarders to slot 0's gallery module; nothing in the kinds named.
// The current record (kinds 4, 5, 12, 13).
void SetViewModuleTargetParams(const ViewTargetParams& params);
// The next record, restarting the 30-frame distance blend (kind 12).
void SetGalleryNextParams(const ViewTargetParams& params);
// Input on or off (kinds 4 and 12).
void SetGalleryInputEnabled(bool on);
// Zoom off (kind 12).
void DisableGalleryZoom();
// The fixed-distance toggle allowed (kind 4); kind 12 can only forbid it.
void SetGalleryToggleEnabled(bool on);
// The edit viewer's (kind 12) three control bytes: input, zoom and the
// fixed-distance toggle, as the edit lists set them when they put a model
// on show. Nothing in other kinds.
void SetEditViewerControls(bool input, bool zoom, bool toggle);
// CViewModuleGallery::UpdateAngles (kinds 4 and 12).
void UpdateGalleryAngles(bool absolute, bool relative);
// Queries: the current record (kinds 4, 5, 12, 13; else null), the yaw
// (else 0) and the fixed-distance toggle (kinds 4 and 12; else false).
const ViewTargetParams* GetGalleryTargetParams();
float GetGalleryYaw();
bool IsGalleryFixedDistance();
