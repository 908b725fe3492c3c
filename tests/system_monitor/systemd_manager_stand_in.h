// A private message bus of its own with a small stand-in of systemd's
// manager on it: ListUnits and ListUnitFiles answer the rows a test gives.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temporary_folder.h"
#include "system_monitor/systemd_services.h"

namespace kovel::system_monitor::testing {

// A dbus-daemon on a socket in a folder of its own, ended with its owner.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the daemon did not start.
  const std::string& address() const { return address_; }

 private:
  kovel::testing::TemporaryFolder folder_{"kovel-bus-"};
  pid_t daemon_ = -1;
  std::string address_;
};

class SystemdManagerStandIn {
 public:
  // Serves the rows as org.freedesktop.systemd1 on the bus at address.
  SystemdManagerStandIn(const std::string& address, std::vector<LoadedUnit> units, std::vector<UnitFile> files);
  ~SystemdManagerStandIn();
  SystemdManagerStandIn(const SystemdManagerStandIn&) = delete;
  SystemdManagerStandIn& operator=(const SystemdManagerStandIn&) = delete;

  bool serving() const { return registration_ != 0 && owns_name_; }

 private:
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                             GDBusMethodInvocation* invocation, gpointer self);

  std::vector<LoadedUnit> units_;
  std::vector<UnitFile> files_;
  GDBusConnection* connection_ = nullptr;
  GMainContext* context_;
  GDBusNodeInfo* interface_ = nullptr;
  guint registration_ = 0;
  bool owns_name_ = false;
  std::atomic<bool> stopping_ = false;
  std::thread loop_;
};

}  // namespace kovel::system_monitor::testing
