// A second program for the lock tests:
//   kovel-test-lock-holder DIRECTORY MILLISECONDS
// takes the device lock in DIRECTORY, says "held", keeps it that long, then
// releases it and says "released". Exit code 1 when the lock is not taken.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shared-signin/src/device_lock.h"

int main(int argc, char** argv) {
  using namespace kovel::shared_signin;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIRECTORY MILLISECONDS\n", argv[0]);
    return 2;
  }
  auto lock = acquire_device_lock(argv[1], device_lock_timeout);
  if (!lock) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
  device_lock_release(*lock);
  std::printf("released\n");
  return 0;
}
