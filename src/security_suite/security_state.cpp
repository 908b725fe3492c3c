/*
 * Builds the suite's state default-initialised, behind a guard its holders share.
 */
#include "security_suite/security_state.h"

namespace kovel::security_suite {

std::shared_ptr<shell::Guarded<SecurityState>> create_security_state() {
  return std::make_shared<shell::Guarded<SecurityState>>();
}

}  // namespace kovel::security_suite
