#pragma once
// The land officer windows: the officers standing in one land, ten a page,
// ordered by position, under a header that names the land, marks it as an
// influence's capital or its holder's residence and shows the page number
// between two swaying arrows once there is more than one page.
//
// The windows take no input of their own. The owner sets `land` (or calls
// ShowLand), refills the list and turns its pages on its own buttons; the
// list is a snapshot of the refill, so officers who move later stay
// listed until the next refill.
//
// CKingdomLandBushouWin is the land step's window of the realm commands;
// CUiDominyEiyuuKingdomListWinDerived the same window in the hero land
// select; CKingdomLandBushouAnotherWin adds a second header row with the
// land's officer counts and moves the lines down by it.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kLandOfficerLines = 10;
inline constexpr int32_t kLandOfficerRoom = 2103;
// blinkCounter runs over three arrow periods.
inline constexpr int32_t kLandOfficerBlinkTicks = 180;
// The page buttons' sound.
inline constexpr int32_t kLandOfficerPageSound = 1;

// The header's primitives in draw order.
struct LandOfficerHeaderPrims {
  CPrimStretch9 plate;
  CPrimFont landName;
  CPrimSprt landMark;
  CPrimFont pageNumber;
  CPrimFont pageSeparator;
  CPrimFont pageCount;
  CPrimSprt leftArrow;
  CPrimSprt rightArrow;
};

// One officer line: a plate of three frames, the name and the position
// pictogram.
struct LandOfficerLinePrims {
  CPrimStretch9 plate[3];
  CPrimFont name;
  CPrimSprt position;
};

// The second header row of the two-row variant.
struct LandOfficerCountPrims {
  CPrimStretch9 plate;
  CPrimFont caption;
  CPrimFont influenceLabel;
  CPrimFont influenceCount;
  CPrimFont freeLabel;
  CPrimFont freeCount;
};

// The number of pages of `count` officers: 1 for 0 or 1, else
// (count - 1) div 10 + 1.
int32_t GetLandOfficerPageCount(int32_t count);

class CKingdomLandBushouWin : public CDominyWindowBase {
 public:
  // Built without the instant byte: Activate and Deactivate animate.
  CKingdomLandBushouWin() { ResetList(); }
  ~CKingdomLandBushouWin() override;
  CKingdomLandBushouWin(const CKingdomLandBushouWin&) = delete;
  CKingdomLandBushouWin& operator=(const CKingdomLandBushouWin&) = delete;

  // Set-up, clear and the list windows' rebuild all empty the window as
  // the constructor does.
  void SetUp() override { ResetList(); }
  void Reset() override { ResetList(); }
  void Rebuild() override { ResetList(); }
  // blinkCounter advanced by the frame's ticks, mod 180.
  void OnUpdate() override;
  // The header, then the ten lines of the current page.
  void DrawContents() override;

  // The officers in play standing in `land`, clamped to 0..23 (so a land
  // of -1 lists land 0's), with a person, in officer-index order, then
  // stably sorted by position (emperor first, officers without influence
  // last); page 0.
  void Refill();
  // `land` becomes `shown` (-1 for anything outside 0..23) and the list
  // is refilled when that changed it; true when it refilled.
  bool ShowLand(int32_t shown);
  // With more than ten officers: the page before (the last page from page
  // 0) or after (page 0 from the last page), with the page sound. With ten
  // or fewer: nothing, silently.
  void PrevLandOfficerPage();
  void NextLandOfficerPage();

  int32_t PageCount() const { return GetLandOfficerPageCount(count); }
  // The officer on line `line` (0..9) of the current page; -1 past the
  // list or for a line outside 0..9.
  int32_t LineOfficer(int32_t line) const;

  LandOfficerHeaderPrims header;
  LandOfficerLinePrims lines[kLandOfficerLines];
  // The listed officers in display order, -1 beyond `count`.
  int32_t officers[kLandOfficerRoom];
  int32_t land = -1;
  int32_t blinkCounter = 0;
  int32_t page = 0;
  int32_t count = 0;

 protected:
  // The land name, the mark and the page indicator at `origin`.
  void DrawLandOfficerHeader(Point2D origin);
  // The ten lines, the first at `firstLine`, 38 apart.
  void DrawLandOfficerLines(Point2D firstLine);
  void QueueHeaderAndLines();

 private:
  void ResetList();
  void TurnPage(int32_t step);
};

// The hero land select's officer list: the land step's window as it is.
class CUiDominyEiyuuKingdomListWinDerived : public CKingdomLandBushouWin {};

// The land information window's officer list: a second plate below the
// header with the officers of the holder's influence and those without an
// influence in the land; the lines start 32 lower.
class CKingdomLandBushouAnotherWin : public CKingdomLandBushouWin {
 public:
  ~CKingdomLandBushouAnotherWin() override;
  void DrawContents() override;

  LandOfficerCountPrims counts;

 private:
  void DrawLandOfficerHeaderTwoRows(Point2D origin);
};
