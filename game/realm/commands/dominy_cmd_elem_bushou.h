#pragma once
// The officer steps of a selection: the player chooses one officer from a
// list of every officer, filtered by the step's mode, its options and the
// previous step's choice, with up to three information panels beside it.
// CDominyCmdElemBushou (step kind 3), CDominyCmdElemBushouFriendShip (16)
// and CDominyCmdElemBushouCost (17) share that design through
// CDominyCmdElemOfficerBase and differ in their list, their filters, the
// modes they know and, for the cost step, the cost written with the
// choice.
//
// Sections: the shared step, the three steps.
//
// Modes (the step argument): -1 every officer the options let through; 0
// the player's influence; 1 outside it; 2 the player and those he
// commands; 3 as 0 with the officers above the player refused; 4 as 0
// with the player's circle refused; 5 and 6 (the officer step) the
// confession and adopted-brother candidates; 7 the officers of the land
// chosen before.
//
// Options (bits of the step descriptor): 4 lets free officers in; 5
// leaves the rulers out; 7 takes the influence or land chosen in the step
// before; 8 leaves the three posts out; 9 lets the player in; 10 leaves
// common officers and lieutenants out.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/battle/dominy_bushou_heal_info.h"
#include "game/realm/commands/command_officer_lists.h"
#include "game/realm/commands/dominy_cmd_elem_base.h"
#include "game/realm/screens/influence_info_panel.h"
#include "game/realm/screens/officer_detail_panel.h"
#include "game/realm/strategy/land_map.h"

inline constexpr int32_t kOfficerStepClassKind = 3;
// Panel kinds of the officer steps.
inline constexpr int32_t kPanelOfficerDetail = 2;
inline constexpr int32_t kPanelLandMap = 3;
inline constexpr int32_t kPanelInfluence = 4;
inline constexpr int32_t kPanelOfficerHeal = 5;
// Reasons shown on a refused line.
inline constexpr int32_t kOfficerRefusedAbove = 2366;
inline constexpr int32_t kOfficerRefusedCircle = 2371;
inline constexpr int32_t kOfficerRefusedCost = 1018;

// ---------------------------------------------------------- the shared step

class CDominyCmdElemOfficerBase : public CDominyCmdElemBase {
 public:
  explicit CDominyCmdElemOfficerBase(int32_t mode);
  // Gives the detail panel back to the services that made it.
  ~CDominyCmdElemOfficerBase() override;

  // The list, the two land maps, the influence panel, the detail panel and
  // the heal panel registered and placed.
  void SetUp() override;
  // The filters by the options, the previous step and the mode; the list
  // rebuilt and its first line taken as the choice.
  void Enter() override;
  // The choice stored again; the list opened and focused with its panels,
  // or, for an empty list, the empty-list message and back.
  void Activate() override;

  CDominyWindowBase* StepListWindow() override { return ListWindow(); }
  // The line under the cursor becomes the chosen officer and the officer
  // of the step's element result; the detail panel (for an officer) and
  // the heal panel follow it.
  void StoreChoice() override;
  int32_t RefusalText() const override;
  void ShowPanel(bool show) override;
  // RefreshStepPanels.
  void RefreshPanels() override;
  // The panels counted; the land filter and the influence filter's lands
  // marked on both maps; the influence panel filled.
  void RefreshStepPanels();

  // The list window's events.
  virtual void OnListEvent(int32_t code);

  // --- what each officer step answers
  virtual CDominyWindowBase* ListWindow() = 0;
  virtual CUiListBase* ListData() const = 0;
  // The number of filters of its list (11 or 13).
  virtual int32_t FilterCount() const = 0;
  // The filters and the disable predicate that only this step class sets,
  // after the shared modes (the officer step's modes 5 and 6, the cost
  // step's cost predicate).
  virtual void ApplyClassRules() {}
  // The list's panel button (pad bit 20) switched on or off.
  virtual void EnablePanelButton(bool on) = 0;

  // Filter n (1-based) on or off with its reject value; its parameter.
  void SetFilter(int32_t n, bool enabled, uint8_t rejectValue = 0);
  // Filter n on or off, its reject value kept.
  void SetFilterEnabled(int32_t n, bool enabled);
  void SetFilterParameter(int32_t n, int32_t value);
  CFilter* Filter(int32_t n) const;
  // The officer under the list's cursor; -1 on an empty list.
  int32_t CursorOfficer() const;

  int32_t landFilter = -1;
  int32_t chosenOfficer = -1;
  int32_t influenceFilter = -1;
  int32_t officerMode;
  CCommandSelLandMap landMap;
  CDominyInfluenceInfo influencePanel;
  CCommandSelLandMap secondLandMap;
  // The info menu's officer detail panel, null without it, and its
  // release.
  IOfficerDetailPanel* detail = nullptr;
  void (*releaseDetail)(IOfficerDetailPanel* panel) = nullptr;
  // Follows the chosen officer; the change of the injury value it shows
  // is the command's to set (0 until then).
  CDominyBushouHealInfo healPanel;

 private:
  void ApplySharedModes();
  void MarkLand(int32_t land);
  // The windows of panel kind `kind`, shown or hidden.
  void ShowPanelKind(int32_t kind, bool show);
};

// -------------------------------------------------------- the three steps

class CDominyCmdElemBushou : public CDominyCmdElemOfficerBase {
 public:
  class CDominyCommandSelBushouWindowEnable3KAKU : public COfficerStepListWindow<CDominyCommandSelBushouWindow> {};

  explicit CDominyCmdElemBushou(int32_t mode) : CDominyCmdElemOfficerBase(mode) {}

  // Filters 12 and 13 off before the shared rules.
  void Enter() override;
  CDominyWindowBase* ListWindow() override { return &list; }
  CUiListBase* ListData() const override { return list.Data(); }
  int32_t FilterCount() const override { return kOfficerFilterAdoptedBrother; }
  void ApplyClassRules() override;
  void EnablePanelButton(bool on) override { list.padBit20Enabled = on ? 1 : 0; }

  CDominyCommandSelBushouWindowEnable3KAKU list;
};

class CDominyCmdElemBushouFriendShip : public CDominyCmdElemOfficerBase {
 public:
  class CDominyCommandSelBushouJintokuWindowEnable3Kaku
      : public COfficerStepListWindow<CListWindow<CVirtueAndFriendshipListMVC>> {};

  explicit CDominyCmdElemBushouFriendShip(int32_t mode) : CDominyCmdElemOfficerBase(mode) {}

  CDominyWindowBase* ListWindow() override { return &list; }
  CUiListBase* ListData() const override { return list.Data(); }
  int32_t FilterCount() const override { return kOfficerFilterNotCommon; }
  void EnablePanelButton(bool on) override { list.padBit20Enabled = on ? 1 : 0; }

  CDominyCommandSelBushouJintokuWindowEnable3Kaku list;
};

// Commands 1 and 65 price officers by the A cost (parameter row 193) and
// refuse those the player cannot pay; commands 2..5 by the B cost (row
// 192). Every refused line gives system text 1018. A decide also writes
// the selection's cost, with the officer's cost added to amount 2, into
// the step's amounts.
class CDominyCmdElemBushouCost : public CDominyCmdElemOfficerBase {
 public:
  explicit CDominyCmdElemBushouCost(int32_t mode) : CDominyCmdElemOfficerBase(mode) {}

  CDominyWindowBase* ListWindow() override { return &list; }
  CUiListBase* ListData() const override { return list.Data(); }
  int32_t FilterCount() const override { return kOfficerFilterNotCommon; }
  void ApplyClassRules() override;
  int32_t RefusalText() const override { return kOfficerRefusedCost; }
  void OnListEvent(int32_t code) override;
  void EnablePanelButton(bool on) override { list.padBit20Enabled = on ? 1 : 0; }

  CDominyCommandSelBushouCostWindow list;
};
