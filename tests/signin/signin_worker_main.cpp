// A program for the concurrency test:
//   kovel-test-signin-worker SECONDS FIRST
// runs the record's operations one after another (start-up refresh, mint,
// share, forget, beginning with the FIRST of them) against the shared
// directory and credential store its environment names, until SECONDS have
// passed, then prints "done <operations> busy <busy answers>". Its log lines
// are dropped: the test judges the store, not the lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared-signin/src/signin_dir.h"
#include "signin/startup_handoff.h"
#include "signin/vault_tasks.h"

int main(int argc, char** argv) {
  using namespace kovel::signin;
  namespace shared_signin = kovel::shared_signin;
  using kovel::Outcome;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SECONDS FIRST\n", argv[0]);
    return 2;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atol(argv[1]));
  if (!std::freopen("/dev/null", "w", stderr)) return 1;
  long operations = 0;
  long busy = 0;
  for (long next = std::atol(argv[2]); std::chrono::steady_clock::now() < end; ++next, ++operations) {
    const auto counted = [&](const Outcome<bool, shared_signin::SigninError>& outcome) {
      if (!outcome && outcome.error().kind == shared_signin::SigninError::Kind::Busy) ++busy;
    };
    switch (next % 4) {
      case 0:
        startup_handoff("https://web.kovel.test/app/media-video");
        break;
      case 1:
        counted(vault_mint_task(shared_signin::shared_signin_dir(), "access-token-page"));
        break;
      case 2:
        counted(vault_adopt_task(shared_signin::shared_signin_dir(), "ticket-from-page-0001"));
        break;
      default:
        counted(vault_forget_task(shared_signin::shared_signin_dir()));
        break;
    }
  }
  std::printf("done %ld busy %ld\n", operations, busy);
  return 0;
}
