#pragma once
// CDominyCommandAppointMinionSel: the followers of a member post holder.
// The slot list shows him (slot 0) and the nine officers following him;
// decide on slot 1..9 opens the influence's officer list to fill the
// slot, pad bit 20 sends the slot's officer back to the ruler, and
// cancel or pad bit 3 ends the window (its callback pair; `resultFlag` 1
// after cancel, 0 after pad bit 3). The changes go through the minion
// rules of game/realm/prefect_appointment.h.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/realm/realm_command_routines.h"
#include "game/realm/screens/dominy_command_appointment_bushou_sel.h"
#include "game/realm/screens/dominy_command_appointment_position_sel.h"
#include "game/ui/dominy_window.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/window.h"

inline constexpr int32_t kMinionHelpText = 2640;
inline constexpr int32_t kMinionHelpChoose = 260;
inline constexpr int32_t kMinionHelpSlots = 261;

class CDominyCommandAppointMinionSlotSel : public CDominyWindowBase {
 public:
  CDominyCommandAppointMinionSlotSel() : CDominyWindowBase(false) {}

  void OnUpdate() override;
  void DrawContents() override;
  // Slots 1..9 only.
  bool OnDecide() override { return cursorSlot >= 1 && cursorSlot < kMinionSlotCount; }
  bool OnCancel() override { return true; }
  // One slot; round the ends only on a fresh press.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  // A fresh press on slot 1..9 holding an officer.
  bool OnPadBit20(bool fresh) override;
  bool OnPadBit3() override { return true; }

  // The officer of the cursor slot, -1 none.
  int32_t CursorOfficer() const;

  MinionSlots slots = {};
  int32_t cursorSlot = 0;
  int32_t frameCounter = 0;
  AppointmentPostRowPrims rowPrims[kMinionSlotCount];
};

class CDominyCommandAppointMinionSel : public CCtrlWindow {
 public:
  // Slot 14: slot list and officer list set up, added and placed; the
  // detail panel beside them.
  void SetUp() override;
  // The member post holder whose followers are shown.
  void SetSuperior(int32_t officer);
  // Slot 9: with `open`, the officer list offers the player's
  // influence's plain officers again, the slot list opens with the input,
  // the help line says 2640. Without, the slot list closes.
  void Open(int32_t open, int32_t, int32_t) override;

  // The slot list's events: 1 the officer list for the slot, 2 and 11
  // the end, 3 the slot's officer back to the ruler, 13 and 14 the
  // detail follows the cursor.
  void OnSlotEvent(int32_t code);
  // The officer list's events: 1 the officer fills the cursor slot, 2
  // back to the slots, 13..16 the detail follows the cursor.
  void OnCandidateEvent(int32_t code);

  AppointmentDetail detail;
  CSubStrKeyHelpMessageWindow* help = nullptr;
  CDominyCommandAppointMinionSlotSel slotSel;
  CUiAppointmentInfluenceBushouListDerivedWin list;

 private:
  void BackToSlots();
};
