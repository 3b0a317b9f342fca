#pragma once
// The modes: CGameflow and the ten modes that the main loop creates, runs
// and destroys one after another. A mode's Run builds its screens, runs
// each with RunFrame and writes the index of the mode that comes next
// (RunFrame itself writes 1 on a soft reset and -1 on quit; a mode's own
// writes come after and may override them).
//
// Sections: mode indices, the classes, the screen runners, shared state.

#include <cstdint>

class CFrame;
struct GameSystem;

// ------------------------------------------------------------ mode indices ---

enum MODE_ID : int32_t {
  kModeEnd = -1,
  kModeOpening = 0,
  kModeTitle = 1,
  kModeMainMenu = 2,
  kModeDominy = 3,
  kModeFree = 4,
  kModeEdit = 5,
  kModeOnlineJoin = 6,
  kModeGallery = 7,
  kModeDictionary = 8,
  kModeOption = 9,
  // The main menu's "nothing chosen yet"; runs nothing.
  kModeNone = 10,
};

// ------------------------------------------------------------- the classes ---

class CGameflow {
 public:
  CGameflow() = default;
  virtual ~CGameflow() = default;
  virtual void Run() = 0;

  int32_t nextModeIndex = kModeEnd;
};

class COpening : public CGameflow {
 public:
  void Run() override;
};
class CTitle : public CGameflow {
 public:
  void Run() override;
};
class CMainMenu : public CGameflow {
 public:
  void Run() override;
};
class CDominy : public CGameflow {
 public:
  void Run() override;
  int32_t stepIndex = 0;
  // The archive file of the picture the notice step shows; -1 none (the
  // notice then ends at once).
  int32_t stillNoticePicture = -1;
};
class CFree : public CGameflow {
 public:
  void Run() override;
  int32_t stepIndex = 0;
};
class CEdit : public CGameflow {
 public:
  void Run() override;
};
// What the online lobby's screens chose, held by the mode's run step and
// shared with the lobby's control window.
struct OnlineJoinRequest {
  int32_t officer = 0;       // created officer 0..849
  int32_t matchingKind = 3;  // matching menu entry 0..2; 3 none
  int32_t rule = 0;          // matching settings row 0: 0..5
  int32_t option = 1;        // matching settings row 1: 0..1
  int32_t room = -1;         // room list index, -1 none
};
static_assert(sizeof(OnlineJoinRequest) == 20);

class COnlineJoin : public CGameflow {
 public:
  void Run() override;
  OnlineJoinRequest request;
};
class CGallery : public CGameflow {
 public:
  void Run() override;
};
class CDictionary : public CGameflow {
 public:
  void Run() override;
};
class COption : public CGameflow {
 public:
  void Run() override;
};

// The mode of index 0..9 on the program heap, null for another index or
// when the heap has no room. DestroyMode returns it.
CGameflow* CreateMode(int32_t index);
void DestroyMode(CGameflow* mode);

// ----------------------------------------------------------- screen runners ---

// Movies 0, 1 and 2 while each ends by itself; the first opening since
// start-up cannot be skipped and has soft reset off.
void PlayOpeningMovies();
// 0 to the main menu, 2 back to the opening, 3 anything else.
int32_t RunTitleFrame();
void RunMainMenuFrame(CGameflow* mode);
// The battle chosen for a test play in the edit screen's words, or -1.
int32_t GetEditTestPlayBattle(const int32_t* words, int32_t selection);

// ------------------------------------------------------------- shared state ---

struct FrontEndState {
  int32_t openingCounter = 0;  // 0 movies, 1 attract battle
  uint8_t firstOpening = 1;
  int32_t mainMenuSelection = 0;  // remembered between visits
  // 1 when the realm mode starts from a loaded game, 0 for a new one.
  uint8_t continueFromSave = 0;
};
FrontEndState& GetFrontEndState();

// Runs the screen to its end and destroys it; the result code, or -1 when
// no screen was given.
int32_t RunAndDestroyScreen(GameSystem* system, CFrame* frame);
