/*
 * Keeps one static record; pointers handed out earlier see a reset too.
 */
#include "game/data/state/work_static_record.h"

namespace {

WorkStaticRecord g_record{};

}  // namespace

WorkStaticRecord* GetWorkStaticRecord() { return &g_record; }

WorkStaticRecord* ResetWorkStaticRecord() {
  g_record.flag = 0;
  g_record.words[0] = 0;
  g_record.words[1] = 0;
  return &g_record;
}
