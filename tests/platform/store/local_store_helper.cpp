// A second process for the local store's tests. Usage:
//
//   pf_store_local_helper <app> <achievement>...
//     starts the store the configuration names (PF_STORE and the folders
//     come from the environment, which the test's sandbox sets), requests
//     the user's statistics, pumps until they arrive, and prints
//     "received <result> <game id>", then "<name> <0|1>" per argument as
//     GetAchievement reads it. Exit status 3 when no answer came.

#include <cstdio>

#include "pf/pf.h"
#include "pf/store.h"

namespace {

struct Client {
  pf::store::Callback<pf::store::UserStatsReceived_t, Client> received{this, &Client::On};
  bool done = false;
  pf::store::UserStatsReceived_t message{};
  void On(pf::store::UserStatsReceived_t* m) {
    done = true;
    message = *m;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pf::Init(pf::ConfigFromEnvironment(argv[1]));
  if (!pf::store::Init()) return 4;
  Client client;
  if (!pf::store::UserStats() || !pf::store::UserStats()->RequestCurrentStats()) return 3;
  for (int pass = 0; pass < 100 && !client.done; ++pass) pf::store::RunCallbacks();
  if (!client.done) return 3;
  std::printf("received %d %llu\n", client.message.result,
              static_cast<unsigned long long>(client.message.gameId));
  for (int i = 2; i < argc; ++i) {
    bool achieved = false;
    pf::store::UserStats()->GetAchievement(argv[i], &achieved);
    std::printf("%s %d\n", argv[i], achieved ? 1 : 0);
  }
  pf::store::Shutdown();
  return 0;
}
