#pragma once
// The save payloads: which game-state tables each save type carries, in
// which order, behind which stamp. One serialiser per type serves writing
// and reading through the CArchive's mode.
//
// Every payload opens with a 32-bit stamp in the archive's byte order.
// Writing ORs 0xF0 into the game-state root's version word; types 0..5
// write that word, types 6..9 the stamp their files carry (a payload this
// program writes must read back). Reading stores the stamp it finds into
// the root's version word. Either way the payload goes on only when the
// stamp is the type's required stamp.

#include <cstdint>

class CArchive;

// Writes (modes 0, 2) or reads (modes 1, 3) the payload of save type
// 0..10 at the archive's position. True when every block moved. Type 10
// moves nothing and succeeds (its data is read only by the legacy
// conversion). False for any other type, without a game-state root, for a
// wrong stamp (the stream ends after it) and when a block does not fit or
// its table does not exist; blocks that moved before the failure keep what
// they moved, the failing record is left as it was.
bool SerializePayload(CArchive& archive, int32_t type);
