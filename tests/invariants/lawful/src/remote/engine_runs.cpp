#include "remote/engine_runs.h"

#include "platform/process.h"

void run_script(const std::string& script) {
  platform::run_and_wait({"powershell", "-NoProfile", "-NonInteractive", "-Command", script});
  platform::run_and_wait({powershell, "-c", script});
}
