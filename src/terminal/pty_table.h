// The terminal table: the open sessions by id, behind the family's lock.
// Registered only in the terminal edition.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "config/access_table.h"
#include "shell/backend.h"
#include "shell/guarded.h"
#include "terminal/pty_session.h"

namespace kovel::terminal {

struct PtyTable {
  explicit PtyTable(shell::PageFilter output_pages) : output_pages(std::move(output_pages)) {}

  std::unordered_map<std::uint32_t, std::unique_ptr<PtySession>> sessions;
  std::uint32_t next_id = 0;  // the id of the session started last
  // Killed sessions whose output threads are still ending their processes.
  std::vector<std::unique_ptr<PtySession>> ending;
  // The pages a session's output may go to.
  shell::PageFilter output_pages;

  // Lets go of the killed sessions whose threads have finished.
  void collect_ended();
};

// The output goes only to the pages that may call the terminal's commands:
// never to a foreign page that a window was taken to.
std::shared_ptr<shell::Guarded<PtyTable>> make_pty_table(const config::AccessTable& access);

}  // namespace kovel::terminal
