#pragma once
// The confession answer's window: the list of the officers who have
// confessed to the player, with the profile and the face of the officer
// under the cursor. Deciding an officer asks for confirmation; the owner
// polls `finished` and, with `accepted`, reads the chosen officer from the
// list's current item. Cancel calls the window's own listener first.
//
// Sections: the list line, the window.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/battle/confess_bushou_face_window.h"
#include "game/realm/battle/dominy_bushou_info.h"
#include "game/realm/realm_list_predicates.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kKokuhakuListCapacity = 2103;
inline constexpr int32_t kKokuhakuListLines = 8;
// The question asked before the answer goes out (one name argument).
inline constexpr int32_t kKokuhakuConfirmText = 2293;
inline constexpr int32_t kKokuhakuHelpOwner = 17;
// The frame's answer that confirms the chosen officer.
inline constexpr int32_t kKokuhakuAnswerYes = 2;
inline constexpr int32_t kKokuhakuQuestionBytes = 512;

// --------------------------------------------------------------- the list line

// One officer: the position icon (mark sheet entry 6 + position 0..9) at
// (x + 61, y + 6) and the name at (x + 144, y + 14), 24 x 24, colour 5 on
// a refused line, else 0 on the cursor line and 4 on the others. Nothing
// for an officer outside 0..2102.
struct KokuhakuLinePrims {
  CPrimFont name;
  CPrimSprt positionIcon;
  CPrimSprt second;
};

class CUiLineKokuhakuResponse : public CUiLineTmpl<BUSHOU_ID> {
 public:
  ~CUiLineKokuhakuResponse() override = default;
  void Draw() override;

  KokuhakuLinePrims prims;
};

using CKokuhakuResponseFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsKokuhakuBushou, 0, 0, 1>>;
using CKokuhakuResponseListMVC =
    CListMVCTmpl<kKokuhakuListCapacity, kKokuhakuListLines, CUiLineKokuhakuResponse, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<36>, CKokuhakuResponseFiltering, CSortingManagerTmpl<>>;
using CKokuhakuResponseListWindow = CListWindow<CKokuhakuResponseListMVC, BUSHOU_ID>;

// ------------------------------------------------------------------ the window

class CDominyKokuhakuResponseCtrlWindow : public CCtrlWindow {
 public:
  CDominyKokuhakuResponseCtrlWindow() = default;
  ~CDominyKokuhakuResponseCtrlWindow() override;
  CDominyKokuhakuResponseCtrlWindow(const CDominyKokuhakuResponseCtrlWindow&) = delete;
  CDominyKokuhakuResponseCtrlWindow& operator=(const CDominyKokuhakuResponseCtrlWindow&) = delete;

  // The list (focused), the profile and the face set up, placed and made
  // children; finished and accepted cleared.
  void SetUp() override;
  // Opening: list, profile and face opened (kinds 1, 2, 0) on the list's
  // current officer, help owner 17. Closing: kinds 14, 15, 13.
  void Open(int32_t open, int32_t a, int32_t b) override;

  // 1 asks the question (only with a current frame), 2 calls the listener
  // and finishes without an answer, 13..16 follow the cursor.
  void OnResponseListCode(int32_t code);
  // The question's answer: 2 finishes accepted; any other leaves the
  // window running with the list in the player's hands again.
  void AnswerConfirmation(int32_t answer);
  // The frame's message callback (object = the window).
  static void OnConfirmAnswer(void* window);

  // The officer under the list's cursor; -1 on an empty list.
  int32_t CurrentOfficer() const { return static_cast<int32_t>(list.GetCurrentItem()); }

  CKokuhakuResponseListWindow list;
  CDominyBushouInfo profile;
  CDominyConfessBushouFaceWindow face;
  CPrimSprt sprite;
  uint8_t finished = 0;
  uint8_t accepted = 0;
  // The question stays here while the message window shows it.
  char question[kKokuhakuQuestionBytes] = {};

 private:
  void FollowCursor();
};
