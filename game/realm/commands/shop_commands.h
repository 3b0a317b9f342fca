#pragma once
// The commands that open a screen of their own: the shops
// (CDominyCmdPlant), the facility build (CDominyCmdBuildPlant), the move
// to another land (CDominyCmdImmigration) and the appointment window
// (CDominyCmdAppointment). Each ends (`ended`) once its window or message
// is closed; only the facility and the appointment pay and apply their
// definition row (ResolveCommand), the move happens in immigration's own
// Resolve.
//
// Sections: the shops, the facility, immigration, the appointment.
//
// Without a current frame the shops end at once and immigration and the
// appointment finish at once.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/realm/dominy_cmd_base.h"
#include "game/realm/screens/dominy_command_appointment_ctrl_window.h"
#include "game/realm/shops/shop_windows.h"
#include "game/realm/strategy/land_map.h"

inline constexpr int32_t kCommandKindBuildPlant = 7;
inline constexpr int32_t kCommandKindPlant = 8;
inline constexpr int32_t kCommandKindImmigration = 9;
inline constexpr int32_t kCommandKindAppointment = 17;

// The messages of a shop that has nothing to offer (system text rows).
inline constexpr int32_t kWeaponShopEmptyText = 2294;
inline constexpr int32_t kEquipItemShopEmptyText = 2295;
inline constexpr int32_t kStratagemShopEmptyText = 2296;
// The background picture kinds while a window is open.
inline constexpr int32_t kWeaponShopPicture = 29;
inline constexpr int32_t kEquipItemShopPicture = 26;
inline constexpr int32_t kStratagemShopPicture = 0;
inline constexpr int32_t kTradeShopPicture = 27;
inline constexpr int32_t kAppointmentPicture = 10;
// Where immigration's land map stands; its notice is a realm caption.
inline constexpr float kImmigrationMapX = 364.0f;
inline constexpr float kImmigrationMapY = 100.0f;

// ------------------------------------------------------------------ the shops
// Command 58 the weapon shop, 59 the equipment items, 60 the stratagems,
// 61 the trade shop; any other id ends at once. A shop with nothing to
// offer (IsShopStocked) shows its message instead and ends when it is
// confirmed. Purchases are the shops' own: resolving pays nothing and
// applies nothing.
class CDominyCmdPlant : public CDominyCmdBase {
 public:
  CDominyCmdPlant() : CDominyCmdBase(kCommandKindPlant) {}
  void Execute() override;
  void Resolve() override {}

  // The shop of the command, null for another id.
  CRealmShopWindow* ShopOf(int32_t id);

  CTradeShopCtrlWindow tradeShop;
  CUiStratagemBuyWin stratagemShop;
  CUiEquipItemBuyWin equipItemShop;
  CWeaponShopWin weaponShop;
  uint8_t shopFlag = 0;
};
// A shop's close callback (object = the command): ended, the background
// picture back and the shop taken off the frame.
void FinishPlantShop(void* command);
// The empty shop's message callback: ended.
void FinishEmptyShop(void* command);

// --------------------------------------------------------------- the facility
// Builds facility kind `facilityKind` into slot `facilitySlot` of land
// `facilityLand` (BuildFacility) and asks for the standard notice.
class CDominyCmdBuildPlant : public CDominyCmdBase {
 public:
  CDominyCmdBuildPlant() : CDominyCmdBase(kCommandKindBuildPlant) {}
  void Execute() override;

  // Each stores only a value in range (kind 0..7, land 0..23, slot 0..1,
  // influence 0..39) and ignores any other.
  void SetFacilityKind(int32_t kind);
  void SetFacilityLand(int32_t land);
  void SetFacilitySlot(int32_t slot);
  void SetFacilityInfluence(int32_t influence);

  int32_t facilityKind = -1;
  int32_t facilityLand = -1;
  int32_t facilitySlot = -1;
  int32_t facilityInfluence = -1;
};

// ----------------------------------------------------------------- immigration
// Shows the land of step 0 on the land map with the command's success
// notice below it; once the notice is confirmed the map closes and the
// command ends. Resolving moves the player's officer to that land
// (MoveOfficerToLand: a band ruler takes the whole band); it pays nothing
// and applies no effect of the row.
class CDominyCmdImmigration : public CDominyCmdBase {
 public:
  CDominyCmdImmigration() : CDominyCmdBase(kCommandKindImmigration) {}
  void Execute() override;
  void Resolve() override;

  CLandMap landMap;
  int32_t land = -1;
};
// The notice's callback (object = the command): the map deactivated and
// taken off the frame when it is there; ended.
void FinishImmigration(void* command);

// -------------------------------------------------------------- the appointment
// Opens the appointment window for the player's influence, with the
// window's first snapshot taken of it; resolving is the row's
// (ResolveCommand).
class CDominyCmdAppointment : public CDominyCmdBase {
 public:
  CDominyCmdAppointment() : CDominyCmdBase(kCommandKindAppointment) {}
  void Execute() override;

  CDominyCommandAppointmentCtrlWindow appointmentWindow;
};
// The window's callback (object = the command): ended, and cancelled when
// the window was cancelled (else the background picture back); the window
// closed and taken off the frame, the shared message state cleared.
void FinishAppointment(void* command);
