// The editor's named list windows answer the pad as their screens expect:
// which buttons report a code, on a fresh press only or on the repeat too,
// and with which sound (or none). Each case is one input step on pad 0
// through the window's own dispatch, so an override under the wrong
// handler shows as a wrong code.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/modes/edit/edit_army_select_windows.h"
#include "game/modes/edit/edit_bushou_action.h"
#include "game/modes/edit/edit_bushou_armour.h"
#include "game/modes/edit/edit_bushou_voice.h"
#include "tests/game/modes/edit/edit_page_fixture.h"

namespace edit_list_window_answers_test {

constexpr uint32_t Bit(int32_t n) { return 1u << n; }

template <class Word>
void SetUsedBit(Word* word, bool on) {
  *word = static_cast<Word>(on ? *word | 1u : *word & ~1u);
}

struct Press {
  uint32_t bits;
  bool fresh;   // pressed in this frame; false: only the auto-repeat
  int32_t code;   // -1: nothing reported
  int32_t sound;  // -1: silent
};

class EditListWindowAnswersTest : public edit_pages::EditPageTest<2> {
 protected:
  // Runs each press through `window` and checks its code and sound.
  void Expect(CDominyWindowBase* window, const char* name, std::initializer_list<Press> presses) {
    std::vector<int32_t> codes;
    window->eventTarget = &codes;
    window->eventHandler = [](void* target, int32_t code) { static_cast<std::vector<int32_t>*>(target)->push_back(code); };
    for (const Press& p : presses) {
      SCOPED_TRACE(testing::Message() << name << " bits 0x" << std::hex << p.bits << (p.fresh ? " fresh" : " repeat"));
      codes.clear();
      edit_pages::g_sounds.clear();
      pads_->pads[0].pressed = p.fresh ? p.bits : 0;
      pads_->pads[0].repeat = p.fresh ? 0 : p.bits;
      pads_->pads[0].held = p.bits;
      window->Input();
      Keys(0);
      if (p.code >= 0) {
        EXPECT_EQ(codes, std::vector<int32_t>{p.code});
      } else {
        EXPECT_TRUE(codes.empty());
      }
      ExpectSound(p.sound, name);
    }
  }
};

// The move lists and the Ex type list open the move's preview on button
// 20, only when it is pressed: holding it does not reopen it every repeat.
// The voice type list does the same without a sound of its own.
TEST_F(EditListWindowAnswersTest, TheKitListsTakeButton20OnAFreshPressOnly) {
  const std::initializer_list<Press> withSound = {{Bit(20), true, 3, 3}, {Bit(20), false, -1, -1}};
  auto first = std::make_unique<CUiRanbuFstListWin>();
  auto second = std::make_unique<CUiRanbuScdListWin>();
  auto air = std::make_unique<CUiRanbuAirListWin>();
  auto awake = std::make_unique<CUiRanbuAwakeListWin>();
  auto exType = std::make_unique<CUiExTypeListWin>();
  auto voice = std::make_unique<CUiVoiceTypeListWinEnable3KAKU>();
  Expect(first.get(), "first move", withSound);
  Expect(second.get(), "second move", withSound);
  Expect(air.get(), "air move", withSound);
  Expect(awake.get(), "awakening move", withSound);
  Expect(exType.get(), "Ex type", withSound);
  Expect(voice.get(), "voice type", {{Bit(20), true, 3, -1}, {Bit(20), false, -1, -1}});
}

// The army editor's file lists ignore the buttons 23 and 20 (and the
// officer list also 3 and 0): nothing is reported and nothing is heard.
TEST_F(EditListWindowAnswersTest, TheArmyFileListsIgnoreTheirSideButtons) {
  const std::initializer_list<Press> ignored = {{Bit(20), true, -1, -1}, {Bit(23), true, -1, -1},
                                                {Bit(20), false, -1, -1}, {Bit(23), false, -1, -1}};
  auto soldiers = std::make_unique<CUiEditArmySoldierFileSelListWin>();
  auto horses = std::make_unique<CUiEditArmyHorseFileSelListWin>();
  auto flags = std::make_unique<CUiEditArmyFlagFileSelListWin>();
  auto officers = std::make_unique<CUiEditArmyBushouFileSelListWin>();
  Expect(soldiers.get(), "soldiers", ignored);
  Expect(horses.get(), "horses", ignored);
  Expect(flags.get(), "flags", ignored);
  Expect(officers.get(), "officers", ignored);
  Expect(officers.get(), "officers", {{Bit(3), true, -1, -1}, {Bit(0), true, -1, -1}});
}

// The soldier, horse and flag lists take decide on a file in use, with the
// decide sound, and let decide on an unused file pass unheard: nothing is
// refused there, so no refusal sound either.
TEST_F(EditListWindowAnswersTest, TheDesignListsDecideOnAUsedFileWithTheDecideSound) {
  GetEditTableSoldier(3)->word |= 1;
  GetEditTableHorse(3)->look.word |= 1;
  GetEditTableFlag(3)->word |= 1;
  auto soldiers = std::make_unique<CUiEditArmySoldierFileSelListWin>();
  auto horses = std::make_unique<CUiEditArmyHorseFileSelListWin>();
  auto flags = std::make_unique<CUiEditArmyFlagFileSelListWin>();
  const struct {
    const char* name;
    CDominyWindowBase* window;
    CUiListBase* data;
  } lists[] = {{"soldiers", soldiers.get(), soldiers->Data()},
               {"horses", horses.get(), horses->Data()},
               {"flags", flags.get(), flags->Data()}};
  // Not set up, a list shows its item table in id order: position n holds
  // file n.
  for (const auto& list : lists) {
    ASSERT_NE(list.data, nullptr) << list.name;
    list.data->cursor = 3;
    Expect(list.window, list.name, {{GetButtonMaskA(pads_), true, 1, 3}});
    list.data->cursor = 4;
    Expect(list.window, list.name, {{GetButtonMaskA(pads_), true, -1, -1}});
  }
}

// Each opening greys the army editor's lines from the records as they are
// then: a file saved while the list was closed is offered again, one
// emptied is greyed, without the list being set up again.
TEST_F(EditListWindowAnswersTest, TheArmyFileListsGreyTheirLinesFromTheRecordsOnEachOpening) {
  auto soldiers = std::make_unique<CUiEditArmySoldierFileSelListWin>();
  auto horses = std::make_unique<CUiEditArmyHorseFileSelListWin>();
  auto flags = std::make_unique<CUiEditArmyFlagFileSelListWin>();
  auto officers = std::make_unique<CUiEditArmyBushouFileSelListWin>();
  const struct {
    const char* name;
    CDominyWindowBase* window;
    CUiListBase* data;
    void (*setUsed)(bool);  // file 3's in-use bit
  } lists[] = {
      {"soldiers", soldiers.get(), soldiers->Data(), [](bool on) { SetUsedBit(&GetEditTableSoldier(3)->word, on); }},
      {"horses", horses.get(), horses->Data(), [](bool on) { SetUsedBit(&GetEditTableHorse(3)->look.word, on); }},
      {"flags", flags.get(), flags->Data(), [](bool on) { SetUsedBit(&GetEditTableFlag(3)->word, on); }},
      {"officers", officers.get(), officers->Data(),
       [](bool on) { SetUsedBit(&GetEditTableOfficer(3)->data.flags, on); }}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.name);
    ASSERT_NE(list.data, nullptr);
    list.setUsed(true);
    list.window->Activate(kTransitionOpenAtOnce);
    EXPECT_FALSE(TestListBit(*list.data, list.data->disabledBits, 3));
    EXPECT_TRUE(TestListBit(*list.data, list.data->disabledBits, 4)) << "an empty file";
    list.window->Deactivate(kTransitionCloseAtOnce);
    list.setUsed(false);
    list.window->Activate(kTransitionOpenAtOnce);
    EXPECT_TRUE(TestListBit(*list.data, list.data->disabledBits, 3)) << "emptied while closed";
  }
}

// The armour set list: the category keys and button 20 report on a fresh
// press only, button 3 always.
TEST_F(EditListWindowAnswersTest, TheArmourListAnswersItsButtonsOnAFreshPress) {
  auto armour = std::make_unique<CUiArmorListWinDerived>();
  Expect(armour.get(), "armour",
         {{Bit(18), true, 5, 1},
          {Bit(18), false, -1, -1},
          {Bit(19), true, 6, 1},
          {Bit(19), false, -1, -1},
          {Bit(20), true, 3, 3},
          {Bit(20), false, -1, -1},
          {Bit(3), true, 11, 3}});
}

}  // namespace edit_list_window_answers_test
