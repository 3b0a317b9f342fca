/*
 * Merges nine streams of dated entries from the player block into one list ordered by month.
 * BuildChronology repeatedly takes the earliest entry among the stream heads and stores its month,
 * format row, stream and index, but no text. GetChronologyEntryTexts later uses that stream and
 * index to look the names up in the block, so it needs the same block contents the list was built
 * from. A month of 0 marks an empty entry and ends its stream.
 */
#include "game/realm/chronology/chronology_build.h"

#include <algorithm>
#include <array>

#include "game/data/state/officer_record.h"
#include "game/data/state/player_block.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/list_data_base.h"

namespace dominy::chronology {
namespace {

// Format rows by source.
constexpr uint32_t kFormatStart = 1772;
constexpr uint32_t kFormatLand = 1773;
constexpr uint32_t kFormatLeave = 1774;
constexpr uint32_t kFormatAppointment = 1775;
constexpr uint32_t kFormatA = 1776;
constexpr uint32_t kFormatB = 1777;
constexpr uint32_t kFormatC = 1778;
constexpr uint32_t kFormatTitle = 1779;
constexpr uint32_t kFormatD = 1780;
constexpr uint32_t kFormatE = 1781;
constexpr uint32_t kFormatF = 1782;
constexpr int32_t kPositionCount = 10;
constexpr int32_t kStreamCount = 9;

// Merge state for each stream: the position of its next unread entry, and whether it has run out.
// Once ended, a stream is not looked at again.
struct Heads {
  std::array<int32_t, kStreamCount> next{};
  std::array<bool, kStreamCount> ended{};
};

// The number of entries each stream holds, in stream order.
constexpr int32_t kStreamLengths[kStreamCount] = {
    kPlayerBlockListEntries, kPlayerBlockListEntries, 2, 1, 1, kChronologyTitleCount, 4, kPlayerBlockListEntries, 1};

// The month at stream `stream`'s position `i`; 0 past its end.
uint32_t MonthAt(const PlayerBlock& block, const std::array<int32_t, kChronologyTitleCount>& titles, int32_t stream,
                 int32_t i) {
  // The stream is checked first, since it indexes the length table. The 0 returned here reads like
  // an empty entry, so the merge needs no separate end test.
  if (stream < 0 || stream >= kStreamCount || i < 0 || i >= kStreamLengths[stream]) return 0;
  switch (stream) {
    case kStreamLand: return block.listAFirst[i];
    case kStreamAppointment: return block.listAThird[i];
    case kStreamA: return block.pairValues[i];
    case kStreamB: return block.valueA;
    case kStreamC: return block.valueB;
    // Here the position counts through the sorted order, so it is mapped to a title number first.
    case kStreamTitles: return block.values256[titles[i]];
    case kStreamD: return block.quadValues[i];
    case kStreamE: return block.listBFirst[i];
    default: return block.valueC;  // stream F
  }
}

uint32_t FormatOf(const PlayerBlock& block, int32_t stream, int32_t i) {
  switch (stream) {
    case kStreamLand: return i == 0 ? kFormatStart : kFormatLand;
    case kStreamAppointment: {
      // A position of 3 gives the appointment format; -1 or 10 gives the leave format.
      const int8_t position = block.listASixth[i];
      return position >= 0 && position < kPositionCount ? kFormatAppointment : kFormatLeave;
    }
    case kStreamA: return kFormatA;
    case kStreamB: return kFormatB;
    case kStreamC: return kFormatC;
    case kStreamTitles: return kFormatTitle;
    case kStreamD: return kFormatD;
    case kStreamE: return kFormatE;
    default: return kFormatF;
  }
}

// Row of position 0; position 3 is at 526, and the last one, 9, at 532.
constexpr int32_t kFirstPositionNameRow = 523;

const char* Officer(const PlayerBlock& block, int32_t officer, PLAYER_BLOCK_TEXT_ID name, int32_t entry) {
  return GetChronologyOfficerName(officer, GetPlayerBlockText(&block, name, entry));
}

}  // namespace

// The created range is tested first, so those officers show the name stored with the entry. A null
// stored name or an invalid officer gives an empty string.
const char* GetChronologyOfficerName(int32_t officer, const char* storedName) {
  if (officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer) return storedName != nullptr ? storedName : "";
  if (!IsOfficer(officer)) return "";
  return GetOfficerNameAlt(officer);
}

ChronologyEntryTexts GetChronologyEntryTexts(const PlayerBlock* block, const list::ChronologyItem& item) {
  ChronologyEntryTexts texts;
  const uint32_t stream = item.words[kItemStream];
  // Format 0 marks an item without an entry. The words are unsigned, so one upper bound is enough
  // for the stream and the index.
  if (block == nullptr || item.words[kItemFormat] == 0 || stream >= static_cast<uint32_t>(kStreamCount)) return texts;
  const uint32_t index = item.words[kItemIndex];
  if (index >= static_cast<uint32_t>(kStreamLengths[stream])) return texts;
  const int32_t i = static_cast<int32_t>(index);
  const PlayerBlock& b = *block;
  texts.format = GetSystemText(static_cast<int32_t>(item.words[kItemFormat]));
  switch (stream) {
    case kStreamLand:
      if (i == 0) {
        texts.first = Officer(b, b.officerD, PLAYER_BLOCK_NAME_D, 0);
        texts.second = GetLandName(b.listASecond[0]);
      } else {
        texts.first = GetLandName(b.listASecond[i]);
      }
      break;
    case kStreamAppointment: {
      texts.first = Officer(b, b.listAOfficers[i], PLAYER_BLOCK_LIST_A_NAME, i);
      const int8_t position = b.listASixth[i];
      // The same range test as in FormatOf, so the second text is set exactly when the format is
      // the appointment one.
      if (position >= 0 && position < kPositionCount) texts.second = GetSystemText(kFirstPositionNameRow + position);
      break;
    }
    case kStreamA: texts.first = Officer(b, b.pairOfficers[i], PLAYER_BLOCK_PAIR_NAME, i); break;
    case kStreamB: texts.first = Officer(b, b.officerA, PLAYER_BLOCK_NAME_A, 0); break;
    case kStreamC: texts.first = GetPlayerBlockText(&b, PLAYER_BLOCK_NAME_B); break;
    // For titles the item holds the title number, not its place in the sorted order, so it can
    // pick the row directly.
    case kStreamTitles: texts.first = GetMainTextRow21774(i); break;
    case kStreamD: texts.first = Officer(b, b.quadOfficers[i], PLAYER_BLOCK_QUAD_NAME, i); break;
    case kStreamE:
      texts.first = Officer(b, b.listBOfficers[i], PLAYER_BLOCK_LIST_B_NAME, i);
      texts.second = GetLandName(b.listBFourth[i]);
      break;
    default: texts.first = Officer(b, b.officerC, PLAYER_BLOCK_NAME_C, 0); break;
  }
  return texts;
}

}  // namespace dominy::chronology

int32_t BuildChronology(const PlayerBlock* block, dominy::chronology::list::CMVC* model) {
  using namespace dominy::chronology;
  if (block == nullptr || model == nullptr) return -1;
  // Earned titles first, by month; unearned (month 0) after them; a stable
  // sort keeps title order within one month.
  std::array<int32_t, kChronologyTitleCount> titles{};
  for (int32_t t = 0; t < kChronologyTitleCount; ++t) titles[t] = t;
  // The merge stops a stream at its first month 0, so an unearned title in front would hide the
  // earned ones behind it. Months {0, 30, 12, 0} give the order 2, 1, 0, 3: 12 and 30 are read,
  // then the 0 ends the stream.
  std::stable_sort(titles.begin(), titles.end(), [block](int32_t a, int32_t b) {
    const uint32_t ma = block->values256[a];
    const uint32_t mb = block->values256[b];
    if ((ma == 0) != (mb == 0)) return mb == 0;
    return ma < mb;
  });
  const uint32_t base = static_cast<uint32_t>(block->valueD) * 12u;
  Heads heads;
  int32_t count = 0;
  // A full list ends the merge, and entries not yet reached are left out.
  while (count < list::kItemCount) {
    int32_t taken = -1;
    // Starting at the limit with a strict comparison means a month at or above it is never taken.
    uint32_t best = kChronologyMonthLimit;
    // Only the heads are compared, so entries within a stream keep their stored order. On equal
    // months the lower-numbered stream goes first, because a later one must be strictly earlier to
    // replace it.
    for (int32_t stream = 0; stream < kStreamCount; ++stream) {
      if (heads.ended[stream]) continue;
      const uint32_t month = MonthAt(*block, titles, stream, heads.next[stream]);
      if (month == 0) {
        heads.ended[stream] = true;
        continue;
      }
      if (month < best) {
        best = month;
        taken = stream;
      }
    }
    if (taken < 0) break;
    const int32_t index = heads.next[taken]++;
    list::ChronologyItem& item = model->items[count++];
    // Stored months count from 1, hence the - 1. With valueD 190 the base is 2280, and month 5
    // becomes 2284, which is 190 * 12 + 4.
    item.words[kItemMonth] = best + base - 1;
    item.words[kItemFormat] = FormatOf(*block, taken, index);
    item.words[kItemStream] = static_cast<uint32_t>(taken);
    item.words[kItemIndex] = static_cast<uint32_t>(taken == kStreamTitles ? titles[index] : index);
  }
  model->count = count;
  // The filter gets the new count before the list is rebuilt, and the visible ids are copied after
  // the rebuild.
  model->filteringManager.count.SetParameter(count);
  UiListBase::Rebuild(model->list);
  UiListBase::CopyVisibleIds(model->list);
  model->viewer.tab.word = block->valueE;
  // Only the pointer is kept, so the block must outlive its use through the model.
  model->block = block;
  return count;
}
