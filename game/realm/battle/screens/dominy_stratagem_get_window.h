#pragma once
// CDominyStratagemGetWindow: the announcement of a newly obtained
// stratagem: its detail panel under the acquisition banner. The
// life-title control asks for one through
// RealmServices::createStratagemGetWindow (the window answers
// IStratagemGetWindow); InstallStratagemGetWindow puts this class there.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/realm/battle/stratagem_detail.h"
#include "game/realm/screens/stratagem_get_window.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kStratagemGetSound = 17;
inline constexpr int32_t kStratagemGetStyle = 9;
inline constexpr int32_t kStratagemGetBannerEntry = 4190;
inline constexpr float kStratagemGetBannerDx = 168.0f;
inline constexpr float kStratagemGetBannerDy = -65.0f;

class CDominyStratagemGetWindow : public CDominyWindowBase, public IStratagemGetWindow {
 public:
  CDominyStratagemGetWindow();

  // Slot 16: the acquisition sound (17), on every activation.
  void OnActivate() override;
  // Slot 19: the stratagem's detail panel, its picture in the slot its
  // style names, under the acquisition banner 168 right of and 65 above
  // the origin.
  void DrawContents() override;
  // Slot 24: the decide is the confirmation the owner waits for.
  bool OnDecide() override { return true; }

  void SetStratagem(int32_t id) { getStratagem = id; }
  void SetStyle9() { infoStyle = kStratagemGetStyle; }

  // IStratagemGetWindow.
  CUIWindow* Window() override { return this; }
  void Place(float px, float py) override;
  void SetListener(void* target, DominyEventHandler handler) override;
  void Show(int32_t stratagem) override;
  void Close() override;
  bool IsShown() const override { return CDominyWindowBase::IsShown(); }

  int32_t getStratagem = -1;
  uint8_t flag = 0;
  int32_t infoStyle = kStratagemGetStyle;
  CPrimSprt banner;
  StratagemDetailPrims detail;
};

// Makes the realm's life-title control ask for this window (keeps the
// other members of the realm's services in place).
void InstallStratagemGetWindow();
