// A D-Bus session bus of the test's own, on which nothing can be activated,
// and optionally an unlocked gnome-keyring on it (secrets only) whose home
// is a fresh folder, so that the credential store of the tests never
// touches the user's. Stops both when it goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "signin/child_process.h"
#include "support/temporary_folder.h"
#include "util/result.h"

namespace kovel::signin_test {

class PrivateBus {
 public:
  enum class Keyring { none, unlocked };
  static Result<std::unique_ptr<PrivateBus>> start(Keyring keyring);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }
  // DBUS_SESSION_BUS_ADDRESS for a program that should use this bus.
  EnvironmentChanges environment() const { return {{"DBUS_SESSION_BUS_ADDRESS", address_}}; }

 private:
  PrivateBus() = default;
  Result<void> start_bus();
  Result<void> start_keyring();

  testing::TemporaryFolder folder_{"kovel-bus-"};
  std::string address_;
  // Declared last, destroyed first: the keyring before its bus.
  std::unique_ptr<BackgroundProcess> bus_;
  std::unique_ptr<BackgroundProcess> keyring_;
};

}  // namespace kovel::signin_test
