// Pseudo terminals with a program inside: the pair from posix_openpt, and a
// child started by fork and exec in a session of its own, with the program
// side as its controlling terminal on 0, 1 and 2 and nothing else of ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/session_leader.h"
#include "platform/unique_fd.h"
#include "util/result.h"

namespace kovel::platform {

struct TerminalSize {
  std::uint16_t columns;
  std::uint16_t rows;
};

struct TerminalCommand {
  std::string program;                   // the file to run: an absolute path
  std::vector<std::string> arguments;    // argv, the program first
  std::vector<std::string> environment;  // "NAME=value", the child's whole environment
  std::string directory;                 // where it starts
};

class PseudoTerminal {
 public:
  // Both sides close-on-exec; the controlling side does not block. The size
  // is set and IUTF8 is on before any program runs. Fails with
  // "failed to create psuedo console: " and the system's text.
  static Result<PseudoTerminal> open(TerminalSize size);

  // Starts the command on the program side, then lets go of the program
  // side, so that the output ends once the child and its children close it.
  // Fails with "execve `program` in `directory`: " and the system's text;
  // so does a program that is no absolute path, which the child would take
  // from the folder it starts in.
  Result<SessionLeader> start(const TerminalCommand& command);

  // The kernel tells the terminal's foreground programs with SIGWINCH.
  // Fails with "failed to resize console to CxR: " and the system's text.
  Result<void> resize(TerminalSize size) const;

  int controlling_side() const { return controlling_.get(); }

 private:
  PseudoTerminal(UniqueFd controlling, UniqueFd program_side)
      : controlling_(std::move(controlling)), program_side_(std::move(program_side)) {}

  UniqueFd controlling_;
  UniqueFd program_side_;  // held only until a program has started on it
};

}  // namespace kovel::platform
