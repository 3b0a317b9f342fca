#include "game/battle/mode/stratagem_card_layout.h"

// Neighbouring small cards overlap by one unit, so their widths alternate
// between 103 and 102 as their x positions do; a centre halves the width
// in integers, which puts both kinds on the same centre line.
const StratagemCardRect kStratagemOneRowCards[kStratagemCardSlots] = {
    {309, 373, 128, 180}, {416, 373, 128, 180}, {523, 373, 128, 180},
    {630, 373, 128, 180}, {737, 373, 128, 180}, {844, 373, 128, 180},
};

const StratagemCardRect kStratagemTwoRowCards[kStratagemTwoRowEntries] = {
    {311, 98, 103, 144},  {413, 98, 103, 144},  {515, 98, 102, 144},  {616, 98, 103, 144},  {718, 98, 102, 144},
    {819, 98, 103, 144},  {359, 244, 516, 54},  {311, 418, 103, 144}, {413, 418, 103, 144}, {515, 418, 102, 144},
    {616, 418, 103, 144}, {718, 418, 102, 144}, {819, 418, 103, 144},
};

uint8_t& StratagemCardRowsFlag() {
  static uint8_t rows = 0;
  return rows;
}

bool GetStratagemCardCentre(int32_t slot, float out[2], int32_t lower) {
  if (out == nullptr || slot < 0 || slot >= kStratagemCardSlots) return false;
  constexpr int32_t kLowerRowFirst = 7;
  const StratagemCardRect& card = StratagemCardRowsFlag() == 0 ? kStratagemOneRowCards[slot]
                                  : lower == 0                 ? kStratagemTwoRowCards[slot]
                                                               : kStratagemTwoRowCards[kLowerRowFirst + slot];
  out[0] = static_cast<float>(card.x + card.width / 2);
  out[1] = static_cast<float>(card.y + card.height / 2);
  return true;
}
