/*
 * Starts a private dbus-daemon and, on request, a gnome-keyring-daemon on it, with the files of
 * both in one temporary folder. The bus has to come first, because the keyring is started with the
 * address that start_bus() read from the daemon. Each step passes its error text up, and a failure
 * part-way destroys the half-built object together with whatever it had started.
 */
#include "signin/private_bus.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>
#include <thread>

namespace kovel::signin_test {
namespace {

// A session bus without service directories: a name that nobody owns
// stays unowned instead of starting the system's own daemon.
constexpr const char* bus_configuration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Asks the bus itself who is there. A dbus-send that cannot be run, or whose answer lacks "boolean
// true", counts as not owned yet, so the caller just asks again.
bool secret_service_owned(const std::string& address) {
  const auto asked =
      run_to_end({"dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                  "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                 {}, std::chrono::seconds(5));
  return asked && asked->out.find("boolean true") != std::string::npos;
}

}  // namespace

Result<std::unique_ptr<PrivateBus>> PrivateBus::start(Keyring keyring) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<PrivateBus> bus(new PrivateBus());
  if (bus->folder_.path().empty()) return error("cannot make a folder for the bus");
  if (auto started = bus->start_bus(); !started) return error(started.error());
  if (keyring == Keyring::unlocked) {
    if (auto started = bus->start_keyring(); !started) return error(started.error());
  }
  return bus;
}

// The keyring goes while its bus is still there.
PrivateBus::~PrivateBus() {
  keyring_.reset();
  bus_.reset();
}

Result<void> PrivateBus::start_bus() {
  std::string configuration = bus_configuration;
  // 8 is the length of "@SOCKET@"; the socket becomes the file "bus" in the folder.
  configuration.replace(configuration.find("@SOCKET@"), 8, (folder_ / "bus").string());
  const auto configuration_file = folder_ / "bus.conf";
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // dbus-daemon reads it.
  std::ofstream(configuration_file) << configuration;
  // With --nofork the daemon stays the very process that bus_ holds, and --print-address=1 sends
  // its address to the standard output read below.
  auto bus = BackgroundProcess::start(
      {"dbus-daemon", "--config-file=" + configuration_file.string(), "--nofork", "--print-address=1"}, {});
  if (!bus) return error(bus.error());
  bus_ = std::move(*bus);
  const auto address = bus_->read_line(std::chrono::seconds(10));
  if (!address || address->empty()) return error("the private bus did not say its address");
  address_ = *address;
  return {};
}

Result<void> PrivateBus::start_keyring() {
  const auto home = folder_ / "home";
  const auto runtime = folder_ / "runtime";
  for (const auto& folder : {home, runtime}) std::filesystem::create_directories(folder);
  // The XDG rules want the runtime folder open to its owner alone.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // The password on standard input creates and unlocks a login keyring.
  auto keyring = BackgroundProcess::start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                                          {{"DBUS_SESSION_BUS_ADDRESS", address_},
                                           {"HOME", home.string()},
                                           {"XDG_DATA_HOME", std::nullopt},
                                           {"XDG_RUNTIME_DIR", runtime.string()},
                                           {"DISPLAY", std::nullopt},
                                           {"WAYLAND_DISPLAY", std::nullopt}},
                                          "kovel-test");
  if (!keyring) return error(keyring.error());
  keyring_ = std::move(*keyring);
  // A started process does not own its name yet, and nothing on this bus would start the service
  // for an early caller. 200 tries with 50 ms after each give it at least 10 seconds.
  for (int tries = 0; tries < 200; ++tries) {
    if (secret_service_owned(address_)) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return error("gnome-keyring-daemon did not come up on the private bus");
}

}  // namespace kovel::signin_test
