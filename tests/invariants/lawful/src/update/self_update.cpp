#include "update/self_update.h"

std::vector<std::string> installer_argv(const std::string& installer) {
  return {"cmd", "/C", "start", "", installer, "/S", "/UPDATE", "/R"};
}
