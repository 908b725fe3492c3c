// The security suite's one managed state: the shielded folders, the
// real-time flag and the quarantined files, all in memory for the run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "security_suite/quarantine.h"
#include "shell/guarded.h"

namespace kovel::security_suite {

struct QuarantineRecord {
  std::string original;  // the path as the page gave it
  KeptBytes content;
};

struct SecurityState {
  std::vector<std::string> shield;
  std::vector<std::string> rt_dirs;
  KeptStore kept{new_kept_file};  // before the records, which give their bytes back to it
  std::map<std::string, QuarantineRecord, std::less<>> quarantine;
  bool rt_on = false;
};

inline constexpr std::string_view state_key = "state";
inline constexpr std::string_view busy = "busy";

std::shared_ptr<shell::Guarded<SecurityState>> create_security_state();

}  // namespace kovel::security_suite
