// The residence music control: none and random without a playable track storing -1, a track kept in
// the realm player record and as the last choice.

#include "game/realm/screens/select_bgm_window.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/game/realm/screens/appearance_fixture.h"

namespace {

using appearance_test::AppearanceTest;
using appearance_test::Rec;

class SelectBgmTest : public AppearanceTest {};

TEST_F(SelectBgmTest, EachChoiceIsStoredAndNoneOrAnEmptyRandomStoreMinusOne) {
  CSelectBGMWindow w;
  w.SetUp();
  struct Case {
    int32_t item, track;
    uint8_t playing;
  };
  // Without a music manager no track is playable: random finds none.
  const Case cases[] = {{12, 12, 1}, {850, -1, 0}, {849, 849, 1}, {851, -1, 0}, {0, 0, 1}, {900, -1, 0}};
  for (const Case& c : cases) {
    Rec().defaultMusic = c.item == 850 ? 33 : -1;
    w.Choose(c.item);
    EXPECT_EQ(w.chosenTrack, c.track) << c.item;
    EXPECT_EQ(w.playingChosen, c.playing) << c.item;
    EXPECT_EQ(GetLastWord(GetRealmPlayerRecord()), c.track) << c.item;
    EXPECT_EQ(GetLastChosenMusic(), c.track) << c.item;
  }
}

TEST_F(SelectBgmTest, OpeningStartsAtTheDefaultCategoryAndCancelClosesThroughTheOwner) {
  CSelectBGMWindow w;
  Count(&w);
  w.SetUp();
  w.Open(1, 0, 1);
  EXPECT_EQ(w.list.listObject.filteringManager.filters[0]->parameter, 15);
  EXPECT_EQ(w.list.showPart.kind, 1);
  EXPECT_EQ(w.panel.showPart.kind, 2);
  EXPECT_EQ(Rec().owners.back(), std::make_pair(8, false));
  w.OnListEvent(1);  // decide on whatever is there stays open
  EXPECT_EQ(w.list.showPart.kind, 1);
  w.OnListEvent(2);
  EXPECT_EQ(w.list.showPart.kind, 14);
  EXPECT_EQ(w.panel.showPart.kind, 15);
  EXPECT_EQ(Rec().callbacks, 1);
}

}  // namespace
