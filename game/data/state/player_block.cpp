#include "game/data/state/player_block.h"

// Sections: initial state, serialiser.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/data/tables/archive.h"

// ----------------------------------------------------------- initial state

void InitPlayerBlock(PlayerBlock* block) {
  if (block == nullptr) return;
  std::memset(block, 0, sizeof *block);
  std::fill(std::begin(block->listASecond), std::end(block->listASecond), uint8_t{255});
  std::fill(std::begin(block->listAOfficers), std::end(block->listAOfficers), int16_t{-1});
  std::fill(std::begin(block->listASixth), std::end(block->listASixth), int8_t{-1});
  std::fill(std::begin(block->pairOfficers), std::end(block->pairOfficers), int16_t{-1});
  block->officerA = -1;
  std::fill(std::begin(block->quadOfficers), std::end(block->quadOfficers), int16_t{-1});
  std::fill(std::begin(block->listBOfficers), std::end(block->listBOfficers), int16_t{-1});
  std::fill(std::begin(block->listBFourth), std::end(block->listBFourth), uint8_t{255});
  block->officerC = -1;
  block->officerD = -1;
  block->valueE = -1;
}

// -------------------------------------------------------------- serialiser

namespace {

// A text travels byte by byte, so the swapped modes leave it in order.
void SerializeText(CArchive* archive, char* text, uint32_t bytes) {
  archive->SerializeByteArray(reinterpret_cast<uint8_t*>(text), bytes);
}

template <size_t N>
void SerializeTexts(CArchive* archive, char (&texts)[N][kPlayerBlockTextBytes]) {
  SerializeText(archive, &texts[0][0], static_cast<uint32_t>(N * kPlayerBlockTextBytes));
}

}  // namespace

bool SerializePlayerBlock(CArchive* archive, PlayerBlock* block) {
  if (archive == nullptr || block == nullptr) return false;
  // Moved through a copy: a stream cut short must not leave half a block.
  PlayerBlock m = *block;
  archive->SerializeArray(m.listAFirst);
  archive->SerializeArray(m.listASecond);
  archive->SerializeArray(m.listAThird);
  SerializeTexts(archive, m.listANames);
  archive->SerializeArray(m.listAOfficers);
  archive->SerializeArray(m.listASixth);
  archive->SerializeArray(m.pairValues);
  SerializeTexts(archive, m.pairNames);
  archive->SerializeArray(m.pairBytes);
  archive->SerializeArray(m.pairOfficers);
  archive->SerializeU16(&m.valueA);
  archive->SerializeU16(&m.officerA);
  SerializeText(archive, m.nameA, kPlayerBlockTextBytes);
  archive->SerializeArray(m.spareA);
  archive->SerializeU16(&m.valueB);
  SerializeText(archive, m.nameB, kPlayerBlockTextBytes);
  archive->SerializeArray(m.spareB);
  archive->SerializeArray(m.values256);
  archive->SerializeArray(m.quadValues);
  SerializeTexts(archive, m.quadNames);
  archive->SerializeArray(m.quadOfficers);
  archive->SerializeArray(m.listBFirst);
  SerializeTexts(archive, m.listBNames);
  archive->SerializeArray(m.listBOfficers);
  archive->SerializeArray(m.listBFourth);
  archive->SerializeU16(&m.valueC);
  archive->SerializeU16(&m.officerC);
  SerializeText(archive, m.nameC, kPlayerBlockTextBytes);
  archive->SerializeArray(m.spareC);
  archive->SerializeU16(&m.officerD);
  SerializeText(archive, m.nameD, kPlayerBlockTextBytes);
  archive->SerializeArray(m.spareD);
  archive->SerializeU16(&m.valueD);
  archive->SerializeU16(&m.valueE);
  if (archive->HasFailed()) return false;
  *block = m;
  return true;
}
