#include "bodrin/installer_run.h"

std::vector<std::string> installer_argv() { return {"cmd", "/C", "start", "", "/wait"}; }
