#pragma once
// A view's name-plate work area: the names, officer markers and gauges
// that float over the actors of one view (through its label layer), the
// player's own marker, and the 40 label records. The actor model's
// per-frame step places each visible actor's plate (PlaceNamePlate); the
// HUD's layer draw queues them (hud_layer_draw.h); the reset is the HUD's
// (hud_reset.h).

#include <cstdint>

#include "game/battle/hud/overhead_labels.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kNamePlateLabels = 40;
inline constexpr int32_t kNamePlateSlots = 6;
// A label slot is switched off once it has been up this many frames.
inline constexpr int32_t kNamePlateSlotFrames = 15;
// Master rows that get a plate.
inline constexpr int32_t kNamePlateRows = 2360;
// Person ids with a name of their own.
inline constexpr int32_t kNamePlatePersons = 2270;

struct NamePlateLabel {
  int32_t id = -1;
  int32_t value = 0;
  // Per slot: active byte and its age in frames.
  uint8_t active[kNamePlateSlots] = {};
  int32_t age[kNamePlateSlots] = {};
  uint8_t closing = 0;
};

struct NamePlateWorkArea {
  LabelLayer labelLayer;
  CPrimSprt marker;
  int32_t view = 0;
  uint8_t splitView = 0;
  // The player marker was placed this frame.
  uint8_t markerShown = 0;
  uint8_t markerSuppressed = 0;
  // The plates' two counters.
  int32_t listLengths[2] = {};
  int32_t update = 0;
  int32_t head = 0;
  // The name display mode (0..2) and the second option byte (0 or 1).
  int32_t options[2] = {};
  NamePlateLabel labels[kNamePlateLabels];
};

// What the actor model hands over for one actor's plate.
struct NamePlateActor {
  int32_t row = -1;           // master row, 0..2359
  float head[3] = {};         // the head's world position
  int32_t plateTimer = 0;
  int32_t person = -1;        // the actor's person id
  bool rowShown = false;      // the master row is marked shown
  int32_t rowPerson = -1;     // the row's own person id
  int32_t colour = 0;         // the name's label colour
  bool officer = false;
  bool officerTest = false;   // the row passes the officer test
  bool suppressed = false;
  int32_t markerValues[2] = {};
  bool rowHidden = false;     // the row's hide byte
  bool hasGauge = false;
  int32_t gaugeStyle = 0;
  int32_t gaugeMaximum = 0;
  int32_t gaugeCurrent = 0;
  int32_t gaugeKey = -1;
  int32_t unit = 150;
};

// The plate's alpha for display mode `mode` and plate timer `t`.
uint8_t NamePlateAlpha(int32_t mode, int32_t t);
// Where a world point lands in the area's view (1280 x 720 layout, the
// view's half with two views); false behind the camera.
bool ProjectNamePlatePoint(const NamePlateWorkArea& area, const float m[4][4], const float point[3], LabelPoint* out);
// The actor's plate through the view's camera matrix `m` (row vectors).
void PlaceNamePlate(NamePlateWorkArea* area, const NamePlateActor& actor, const float m[4][4]);
// The same with the camera of the area's view; nothing without one.
void PlaceNamePlateInView(NamePlateWorkArea* area, const NamePlateActor& actor);
// After the frame's draw: the label counts 0 and no marker placed.
void EndNamePlateFrame(NamePlateWorkArea* area);
