#include "game/battle/scene/node_action_table.h"

#include "engine/core/memory/program_heap.h"

namespace {

NodeActionTable* g_nodeActionTable = nullptr;

}  // namespace

void ConstructNodeActionTable(NodeActionTable* table) {
  if (table == nullptr) return;
  *table = NodeActionTable{};
  for (int32_t& slot : table->ring) slot = -1;
}

void InitNodeActionTable(NodeActionTable* table) { ConstructNodeActionTable(table); }

NodeActionTable* AllocNodeActionTable() {
  if (g_nodeActionTable == nullptr) {
    g_nodeActionTable = NewOnProgramHeap<NodeActionTable>();
    ConstructNodeActionTable(g_nodeActionTable);
  }
  return g_nodeActionTable;
}

NodeActionTable* GetNodeActionTable() { return g_nodeActionTable; }

void ReleaseNodeActionTable() {
  if (g_nodeActionTable == nullptr) return;
  DeleteOnProgramHeap(g_nodeActionTable);
  g_nodeActionTable = nullptr;
}
