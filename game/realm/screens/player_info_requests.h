#pragma once
// The request chain of the player information screen: a singly linked list
// of request nodes (a key and a link each) that the screen's pieces join
// while they wait for something, and the two nodes the record itself
// embeds. Unlinking them is what the record's teardown does, so that no
// chain keeps pointing into a record that goes away.
//
// Threads: the thread that steps the screen.

#include <cstdint>

struct PlayerInfoRequestNode {
  int32_t key = 0;
  PlayerInfoRequestNode* link = nullptr;
};

struct PlayerInfoRequestRecord {
  // The chain's head: its link is the first node.
  PlayerInfoRequestNode chain;
  PlayerInfoRequestNode requests[2];
};

// Each embedded node is looked up in the chain by its key; where found,
// the node before it takes the found node's successor and the found node's
// link is cleared. A key that is not in the chain changes nothing.
void UnlinkPlayerInfoRequests(PlayerInfoRequestRecord* record);
