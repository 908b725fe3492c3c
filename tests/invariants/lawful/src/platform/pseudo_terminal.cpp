#include <unistd.h>

#include "platform/pseudo_terminal.h"

namespace {

[[noreturn]] void become_program(const char* program, char* const* argv, char* const* environment) {
  execve(program, argv, environment);
  _exit(127);
}

}  // namespace

int start(const char* program, char* const* argv, char* const* environment) {
  const pid_t pid = fork();
  if (pid == 0) become_program(program, argv, environment);
  return pid;
}
