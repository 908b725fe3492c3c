// The end-to-end tests need a desktop of their own: unless the program
// already runs inside one, it starts itself again under tests/e2e/session.
// Listing the tests needs no desktop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

bool only_lists_tests(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--gtest_list_tests") return true;
  }
  return false;
}

int run_inside_session(int argc, char** argv) {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    std::perror("/proc/self/exe");
    return 1;
  }
  self[length] = '\0';
  std::vector<char*> command{const_cast<char*>(KOVEL_E2E_SESSION), self};
  command.insert(command.end(), argv + 1, argv + argc);
  command.push_back(nullptr);
  ::execv(command[0], command.data());
  std::perror(KOVEL_E2E_SESSION);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("KOVEL_PRIVATE_SESSION") && !only_lists_tests(argc, argv)) return run_inside_session(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
