/*
 * Runs a private dbus-daemon and answers two systemd manager methods on it from rows held in
 * memory. PrivateBus starts the daemon and learns its address through a pipe;
 * SystemdManagerStandIn connects to that address, registers the manager object, starts a thread to
 * dispatch calls and only then asks for the bus name. The calls are answered on that thread, so a
 * test may block in a call of its own meanwhile. Start-up failures don't throw: they show as an
 * empty address or as serving() being false.
 */
#include "system_monitor/systemd_manager_stand_in.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

namespace kovel::system_monitor::testing {
namespace {

// GDBus checks incoming calls against this description and refuses methods it doesn't list, so the
// handler sees these two alone. The types here must match those the handler builds.
constexpr char manager_interface[] = R"xml(<node>
  <interface name="org.freedesktop.systemd1.Manager">
    <method name="ListUnits"><arg type="a(ssssssouso)" name="units" direction="out"/></method>
    <method name="ListUnitFiles"><arg type="a(ss)" name="files" direction="out"/></method>
  </interface>
</node>)xml";

}  // namespace

PrivateBus::PrivateBus() {
  if (folder_.path().empty()) return;
  // Carries the daemon's address from its standard output to this process.
  int reply[2];
  if (pipe(reply) != 0) return;
  const std::string listen = "--address=unix:path=" + (folder_ / "bus").string();
  daemon_ = fork();
  if (daemon_ == 0) {
    dup2(reply[1], STDOUT_FILENO);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", listen.c_str(), "--print-address=1",
           static_cast<char*>(nullptr));
    // Reached only if the program could not be started. _exit leaves at once, without running the
    // exit handlers copied from the test process.
    _exit(127);
  }
  // While this process held the writing end open, the loop below would never see the end of the
  // pipe and would hang if the daemon failed to start. With it closed, a failed start leaves the
  // address empty.
  close(reply[1]);
  char byte;
  while (read(reply[0], &byte, 1) == 1 && byte != '\n') address_.push_back(byte);
  close(reply[0]);
}

PrivateBus::~PrivateBus() {
  // daemon_ is -1 when nothing was started or fork failed, and kill with -1 would signal every
  // process the user may signal. Waiting afterwards leaves no zombie.
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
}

SystemdManagerStandIn::SystemdManagerStandIn(const std::string& address, std::vector<LoadedUnit> units,
                                             std::vector<UnitFile> files)
    : units_(std::move(units)), files_(std::move(files)), context_(g_main_context_new()) {
  connection_ =
      g_dbus_connection_new_for_address_sync(address.c_str(),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, nullptr);
  interface_ = g_dbus_node_info_new_for_xml(manager_interface, nullptr);
  // registration_ stays 0 and the thread is not started; the destructor copes with each of these
  // being absent.
  if (!connection_ || !interface_) return;
  static const GDBusInterfaceVTable answers{on_method_call, nullptr, nullptr, {}};
  // GDBus delivers an object's calls to the context that is the thread's default at the time of
  // registration. Pushing context_ around it sends them to the loop thread instead of the thread
  // that runs the test.
  g_main_context_push_thread_default(context_);
  registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/systemd1", interface_->interfaces[0],
                                                    &answers, this, nullptr, nullptr);
  g_main_context_pop_thread_default(context_);
  loop_ = std::thread([this] {
    while (!stopping_) g_main_context_iteration(context_, TRUE);
  });
  // Asked for after the object is registered and the loop runs, so a client that finds the name
  // also finds someone to answer. If no reply comes within 5000 ms, owned is null and owns_name_
  // stays false.
  GVariant* owned =
      g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", "org.freedesktop.systemd1", 4u),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (owned) {
    guint32 answer = 0;
    g_variant_get(owned, "(u)", &answer);
    owns_name_ = answer == 1;
    g_variant_unref(owned);
  }
}

SystemdManagerStandIn::~SystemdManagerStandIn() {
  // Taken down in the reverse order: first the object, then the loop, and the connection after the
  // thread that used it has been joined.
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (loop_.joinable()) {
    g_main_context_invoke(
        context_,
        [](gpointer self) {
          static_cast<SystemdManagerStandIn*>(self)->stopping_ = true;
          return G_SOURCE_REMOVE;
        },
        this);
    loop_.join();
  }
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  if (interface_) g_dbus_node_info_unref(interface_);
  g_main_context_unref(context_);
}

void SystemdManagerStandIn::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                           const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                                           gpointer self) {
  // The rows are set before the thread starts and don't change afterwards, so they are read here
  // without a lock.
  const auto& manager = *static_cast<SystemdManagerStandIn*>(self);
  GVariantBuilder rows;
  if (g_str_equal(method, "ListUnits")) {
    // The test chooses the name, description, load state and active state; the other columns are
    // fixed fillers that complete the row type.
    g_variant_builder_init(&rows, G_VARIANT_TYPE("a(ssssssouso)"));
    for (const LoadedUnit& unit : manager.units_)
      g_variant_builder_add(&rows, "(ssssssouso)", unit.name.c_str(), unit.description.c_str(), unit.load_state.c_str(),
                            unit.active_state.c_str(), "running", "", "/org/unit", 0u, "", "/");
    // Building the value uses up the builder, and returning it finishes the invocation, so there
    // is nothing to free here.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ssssssouso))", &rows));
  } else {
    // Can only be ListUnitFiles, the one other method in the interface description.
    g_variant_builder_init(&rows, G_VARIANT_TYPE("a(ss)"));
    for (const UnitFile& file : manager.files_)
      g_variant_builder_add(&rows, "(ss)", file.path.c_str(), file.state.c_str());
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ss))", &rows));
  }
}

}  // namespace kovel::system_monitor::testing
