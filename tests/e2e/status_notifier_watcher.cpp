/*
 * Plays the desktop's status notifier watcher on the session bus, so that a test can find a
 * program's tray item, read its menu and click an entry. start() opens a connection, exports the
 * watcher object, runs a thread that answers calls to it and claims the well-known name last. A
 * registration arrives on that thread, is added to items_ under mutex_ and wakes wait_for_item.
 * The test hands the item it gets to the property, menu and click methods, which call the item's
 * program from the test's own thread.
 */
#include "e2e/status_notifier_watcher.h"

#include <fmt/format.h>

namespace kovel::e2e {
namespace {

constexpr char watcher_name[] = "org.kde.StatusNotifierWatcher";
constexpr char watcher_path[] = "/StatusNotifierWatcher";
// GDBus checks incoming calls against this description before it passes them on, so the handlers
// below can rely on the names and argument types given here.
constexpr char watcher_interface[] = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" name="service" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" name="service" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s" name="service"/></signal>
  </interface>
</node>)";

// Takes over the error and frees it, so the message is copied first. The caller's own pointer is
// left dangling and must not be used afterwards. A null error gives "unknown failure".
Error failed(std::string_view what, GError* failure) {
  std::string reason = failure ? failure->message : "unknown failure";
  g_clear_error(&failure);
  return error(fmt::format("{}: {}", what, reason));
}

// For example ":1.42" and "/StatusNotifierItem" give ":1.42/StatusNotifierItem".
std::string item_name(const StatusNotifierItem& item) { return item.bus_name + item.object_path; }

}  // namespace

Result<std::unique_ptr<StatusNotifierWatcher>> StatusNotifierWatcher::start() {
  GError* failure = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
  if (!address) return failed("no session bus", failure);
  // A connection of its own, not the one g_bus_get_sync shares within the process, so the
  // destructor can close it without cutting off other users.
  GDBusConnection* connection =
      g_dbus_connection_new_for_address_sync(address,
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &failure);
  g_free(address);
  if (!connection) return failed("cannot connect to the session bus", failure);
  // From here the watcher owns the connection. If serve() fails at any step, the destructor cleans
  // up what that step had reached.
  std::unique_ptr<StatusNotifierWatcher> watcher(new StatusNotifierWatcher(connection));
  if (auto served = watcher->serve(); !served) return error(served.error());
  return watcher;
}

StatusNotifierWatcher::StatusNotifierWatcher(GDBusConnection* connection)
    : connection_(connection), context_(g_main_context_new()) {}

StatusNotifierWatcher::~StatusNotifierWatcher() {
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  // There is no thread to stop if serve() failed before it started one.
  if (loop_.joinable()) {
    // The flag is set by a callback on the loop's own thread. Queuing the callback also wakes the
    // blocking iteration, after which the loop checks the flag; set directly from here, it could
    // go unseen while the loop sleeps.
    g_main_context_invoke(
        context_,
        [](gpointer self) {
          static_cast<StatusNotifierWatcher*>(self)->stopping_ = true;
          return G_SOURCE_REMOVE;
        },
        this);
    // The thread uses the context until it ends, so the join must come before the releases below.
    loop_.join();
  }
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  if (interface_) g_dbus_node_info_unref(interface_);
  g_main_context_unref(context_);
}

Result<void> StatusNotifierWatcher::serve() {
  GError* failure = nullptr;
  interface_ = g_dbus_node_info_new_for_xml(watcher_interface, &failure);
  if (!interface_) return failed("the watcher's interface", failure);
  // There is no setter, as each property in the description is read-only.
  static const GDBusInterfaceVTable answers{on_method_call, on_get_property, nullptr, {}};
  // Calls are answered in the context that is the thread's default while the object is registered.
  g_main_context_push_thread_default(context_);
  registration_ = g_dbus_connection_register_object(connection_, watcher_path, interface_->interfaces[0], &answers,
                                                    this, nullptr, &failure);
  g_main_context_pop_thread_default(context_);
  if (!registration_) return failed("cannot serve the watcher", failure);
  loop_ = std::thread([this] {
    while (!stopping_) g_main_context_iteration(context_, TRUE);
  });

  // Without this flag the bus would queue the request behind the present owner; with it a taken
  // name is refused at once and start() reports it.
  constexpr guint32 do_not_queue = 4;
  constexpr guint32 primary_owner = 1;
  // Claimed after the object is exported and its thread runs, so a program that calls as soon as
  // the name appears gets an answer.
  auto owned = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                    g_variant_new("(su)", watcher_name, do_not_queue), G_VARIANT_TYPE("(u)"));
  if (!owned) return error(owned.error());
  guint32 answer = 0;
  g_variant_get(*owned, "(u)", &answer);
  g_variant_unref(*owned);
  if (answer != primary_owner) return error(fmt::format("another program owns {}", watcher_name));
  return {};
}

std::optional<StatusNotifierItem> StatusNotifierWatcher::wait_for_item(std::chrono::milliseconds timeout) {
  std::unique_lock hold(mutex_);
  // An item that registered earlier satisfies this at once. It is not taken out of the list, so
  // later calls return the same first item.
  if (!registered_.wait_for(hold, timeout, [&] { return !items_.empty(); })) return std::nullopt;
  return items_.front();
}

Result<GVariant*> StatusNotifierWatcher::call(const std::string& bus_name, const std::string& path,
                                              const char* interface, const char* method, GVariant* parameters,
                                              const GVariantType* reply_type) {
  GError* failure = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(connection_, bus_name.c_str(), path.c_str(), interface, method, parameters,
                                  reply_type, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
  if (!reply) return failed(fmt::format("{}.{} on {}{}", interface, method, bus_name, path), failure);
  return reply;
}

Result<std::string> StatusNotifierWatcher::text_property(const StatusNotifierItem& item, const std::string& name) {
  auto reply = call(item.bus_name, item.object_path, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()), G_VARIANT_TYPE("(v)"));
  if (!reply) return error(reply.error());
  GVariant* value = nullptr;
  // Unpacks the variant into a reference of its own, so value stays valid after the reply is
  // released.
  g_variant_get(*reply, "(v)", &value);
  g_variant_unref(*reply);
  // "Menu" is an object path and other properties are plain strings; g_variant_get_string takes
  // both, but not, say, a number.
  const bool text =
      g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH);
  std::string answer = text ? g_variant_get_string(value, nullptr) : "";
  // The type string belongs to value, so it is copied before the unref even though only the error
  // uses it.
  const std::string type = g_variant_get_type_string(value);
  g_variant_unref(value);
  if (!text) return error(fmt::format("{} is of type {}", name, type));
  return answer;
}

Result<std::vector<ExportedMenuEntry>> StatusNotifierWatcher::menu_entries(const StatusNotifierItem& item) {
  const auto menu = text_property(item, "Menu");
  if (!menu) return error(menu.error());
  // Asks for the root, id 0, to a depth of 1, so entries inside submenus are not listed. The empty
  // name list asks for all properties.
  auto reply = call(item.bus_name, *menu, "com.canonical.dbusmenu", "GetLayout",
                    g_variant_new("(ii@as)", 0, 1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"));
  if (!reply) return error(reply.error());
  // The reply holds a revision and then the root, which is itself an id, its properties and its
  // children.
  GVariant* root = g_variant_get_child_value(*reply, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  std::vector<ExportedMenuEntry> entries;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Each child comes wrapped in a variant and has to be unboxed before its fields can be read.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    ExportedMenuEntry entry;
    g_variant_get_child(child, 0, "i", &entry.id);
    GVariant* properties = g_variant_get_child_value(child, 1);
    const gchar* type = nullptr;
    const gchar* label = nullptr;
    // "&s" lends strings that belong to properties, so the label is copied into the entry before
    // the unref below. An entry without a type is an ordinary one; separators are left out.
    const bool separator = g_variant_lookup(properties, "type", "&s", &type) && g_str_equal(type, "separator");
    if (g_variant_lookup(properties, "label", "&s", &label)) entry.label = label;
    if (!separator) entries.push_back(std::move(entry));
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(*reply);
  return entries;
}

Result<void> StatusNotifierWatcher::click(const StatusNotifierItem& item, int entry) {
  const auto menu = text_property(item, "Menu");
  if (!menu) return error(menu.error());
  // The entry is an id as menu_entries returns it, not a position in that list. The reply's
  // content does not matter, so no type is asked for.
  auto reply = call(item.bus_name, *menu, "com.canonical.dbusmenu", "Event",
                    g_variant_new("(isvu)", entry, "clicked", g_variant_new_int32(0), 0u), nullptr);
  if (!reply) return error(reply.error());
  g_variant_unref(*reply);
  return {};
}

void StatusNotifierWatcher::on_method_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                           gpointer self) {
  auto* watcher = static_cast<StatusNotifierWatcher*>(self);
  if (g_str_equal(method, "RegisterStatusNotifierItem")) {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // An item names its object path, and the bus name is its sender's, or it names its bus name.
    const StatusNotifierItem item =
        service[0] == '/' ? StatusNotifierItem{sender, service} : StatusNotifierItem{service, "/StatusNotifierItem"};
    {
      std::lock_guard hold(watcher->mutex_);
      watcher->items_.push_back(item);
    }
    watcher->registered_.notify_all();
    g_dbus_connection_emit_signal(connection, nullptr, watcher_path, watcher_name, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item_name(item).c_str()), nullptr);
  }
  // Both methods return nothing, so an empty reply serves both. Registering a host is accepted and
  // changes nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StatusNotifierWatcher::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                 const gchar* name, GError**, gpointer self) {
  auto* watcher = static_cast<StatusNotifierWatcher*>(self);
  // True although hosts are not tracked, so a program that asks whether a host exists is told
  // there is one.
  if (g_str_equal(name, "IsStatusNotifierHostRegistered")) return g_variant_new_boolean(TRUE);
  if (g_str_equal(name, "ProtocolVersion")) return g_variant_new_int32(0);
  // Only RegisteredStatusNotifierItems is left here. The builder is given the array type, so an
  // empty list still makes a valid value.
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  std::lock_guard hold(watcher->mutex_);
  for (const auto& item : watcher->items_) g_variant_builder_add(&names, "s", item_name(item).c_str());
  return g_variant_builder_end(&names);
}

}  // namespace kovel::e2e
