#include "terminal/pty_table.h"

#include <algorithm>

namespace kovel::terminal {

void PtyTable::collect_ended() {
  std::erase_if(ending, [](const std::unique_ptr<PtySession>& session) { return session->finished(); });
}

std::shared_ptr<shell::Guarded<PtyTable>> make_pty_table(const config::AccessTable& access) {
  return std::make_shared<shell::Guarded<PtyTable>>(
      [&access](std::string_view window_label, const config::CallOrigin& page) {
        return access.admit("pty_spawn", window_label, window_label, page).ok();
      });
}

}  // namespace kovel::terminal
