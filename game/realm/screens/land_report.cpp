#include "game/realm/screens/land_report.h"

#include "engine/core/format_text.h"
#include "game/app/frame.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/land_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/damage_prediction_window.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/screens/realm_captions.h"
#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/land_map.h"

namespace {

constexpr uint32_t kLandReportTextBytes = 1024;

LandReportWindow* Self(void* window) { return static_cast<LandReportWindow*>(window); }

int32_t EntryLand(const LandReportList& report) {
  if (report.current < 0 || report.current >= kLandReportEntries) return -1;
  const int32_t land = report.entries.lands[report.current];
  return IsRealmLand(land) ? land : -1;
}

// The owner hears of the end once: a stray confirmation after it ends
// the report again but must not tell the owner twice.
void EndLandReport(LandReportWindow* window) {
  const bool wasRunning = window->running != 0;
  window->running = 0;
  if (wasRunning && window->onEnd != nullptr) window->onEnd(window->endTarget);
}

// Steps 3 to 6 of an entry that is a land: its message shown with the
// confirmation going to the next entry, the map and the panel turned to
// the land.
void ShowLandReportEntry(LandReportWindow* window, int32_t land) {
  LandReportList& report = window->report;
  const int32_t value = report.entries.levels[report.current];
  const uint32_t threshold = static_cast<uint32_t>(GetParameterAInt(kLandReportThresholdRow));
  char text[kLandReportTextBytes];
  FormatLandReportText(land, value, threshold, text, sizeof(text));
  CFrame* frame = CurrentFrame();
  // Without a frame no message waits and no confirmation runs the next
  // entry: the report would never end.
  if (frame == nullptr) {
    EndLandReport(window);
    return;
  }
  FrameRect place;
  PlaceCaption(frame, text, &place);
  frame->OpenMessageAndWait(text, 0, 0, &place);
  SetCurFrameMessageCallback(window, &ShowNextLandReport);
  report.shown = 1;
  report.highlightMask = RealmLandBit(land);
  if (window->landMap != nullptr) window->landMap->view.glowLands = report.highlightMask;
  FocusReportLand(window, land, value);
}

}  // namespace

void StartLandReport(LandReportWindow* window) {
  if (window == nullptr) return;
  window->running = 1;
  if (!PrepareLandReport(&window->report.entries)) {
    EndLandReport(window);
    return;
  }
  (void)BeginLandReport(window);
}

bool BeginLandReport(LandReportWindow* window) {
  if (window == nullptr) return false;
  window->running = 1;
  window->report.current = 0;
  const int32_t land = EntryLand(window->report);
  if (land < 0) {
    EndLandReport(window);
    return false;
  }
  ShowLandReportEntry(window, land);
  return window->running != 0;
}

void ShowNextLandReport(void* object) {
  LandReportWindow* window = Self(object);
  if (window == nullptr) return;
  // A confirmation after the last entry leaves the index past the list;
  // a further one must not walk on.
  if (window->report.current < kLandReportEntries) ++window->report.current;
  const int32_t land = EntryLand(window->report);
  if (land < 0) {
    EndLandReport(window);
    return;
  }
  ShowLandReportEntry(window, land);
}

const char* FormatLandReportText(int32_t land, int32_t value, uint32_t threshold, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return "";
  const char* name = GetLandName(land);
  const char* names[2] = {name, name};
  const bool weak = static_cast<uint32_t>(value) < threshold;
  const char* format = GetSystemText(weak ? kLandReportWeakText : kLandReportStrongText);
  // Only the text's "%s" take the name, so a text from the tables never
  // makes the formatter read what it was not given.
  (void)FormatTextWithTexts(buffer, size, format, names, weak ? 1 : 2);
  return buffer;
}

void FocusReportLand(LandReportWindow* window, int32_t land, int32_t value) {
  if (window == nullptr) return;
  const LandRecord* record = GetLandRecord(land);
  if (record == nullptr) return;
  window->focusedLand = land;
  // Byte 0 of the land's bytes is its development level.
  window->focusedDevelopment = record->bytes[0];
  window->focusedValue = value;
  if (window->prediction != nullptr) {
    window->prediction->SetValueA(window->focusedDevelopment);
    window->prediction->SetValueB(value);
  }
  if (window->landInfo != nullptr) window->landInfo->SetLand(land);
}
