#include "system_monitor/systemd_services.h"

#include <gio/gio.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "util/utf8.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;

constexpr std::string_view suffix = ".service";

struct Service {
  std::string description;
  std::string active_state;
  std::string file_state;
  bool masked = false;
};

bool is_service(std::string_view name) { return name.size() > suffix.size() && name.ends_with(suffix); }
bool is_template(std::string_view name) { return name.ends_with("@" + std::string(suffix)); }

const char* status_word(const std::string& active_state) {
  if (active_state == "active" || active_state == "reloading" || active_state == "refreshing") return "Running";
  if (active_state == "activating") return "StartPending";
  if (active_state == "deactivating") return "StopPending";
  return "Stopped";
}

const char* start_type_word(const Service& service) {
  if (service.masked || service.file_state.starts_with("masked")) return "Disabled";
  if (service.file_state == "enabled" || service.file_state == "enabled-runtime") return "Automatic";
  return "Manual";
}

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantRelease {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Connection = std::unique_ptr<GDBusConnection, GObjectRelease>;
using Variant = std::unique_ptr<GVariant, VariantRelease>;

Variant call_manager(GDBusConnection* bus, const char* method, const char* reply_type,
                     std::chrono::milliseconds timeout) {
  GError* failure = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                                "org.freedesktop.systemd1.Manager", method, nullptr,
                                                G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                static_cast<int>(timeout.count()), nullptr, &failure);
  g_clear_error(&failure);
  return Variant(reply);
}

// Cancels a blocking GIO call that outlives its time: connecting to a bus
// daemon that accepts but never answers would otherwise wait for ever.
class CancelAfter {
 public:
  explicit CancelAfter(std::chrono::milliseconds timeout)
      : cancellable_(g_cancellable_new()), timer_([this, timeout] {
          std::unique_lock hold(mutex_);
          if (!wake_.wait_for(hold, timeout, [this] { return done_; })) g_cancellable_cancel(cancellable_.get());
        }) {}
  ~CancelAfter() {
    {
      std::lock_guard hold(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    timer_.join();
  }
  GCancellable* get() const { return cancellable_.get(); }

 private:
  std::unique_ptr<GCancellable, GObjectRelease> cancellable_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread timer_;
};

// A connection of our own: GLib's shared system-bus connection would keep
// the first address it saw for the life of the process.
Connection connect_system_bus(std::chrono::milliseconds timeout) {
  GError* failure = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &failure);
  if (!address) {
    g_clear_error(&failure);
    return nullptr;
  }
  const CancelAfter deadline(timeout);
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, deadline.get(), &failure);
  g_free(address);
  g_clear_error(&failure);
  return Connection(bus);
}

}  // namespace

json service_entries(const std::vector<LoadedUnit>& units, const std::vector<UnitFile>& files) {
  std::map<std::string, Service> services;
  for (const UnitFile& file : files) {
    const std::string name = std::filesystem::path(file.path).filename().string();
    if (is_service(name) && !is_template(name)) services[name].file_state = file.state;
  }
  for (const LoadedUnit& unit : units) {
    if (!is_service(unit.name) || is_template(unit.name)) continue;
    Service& service = services[unit.name];
    service.description = unit.description;
    service.active_state = unit.active_state;
    service.masked = unit.load_state == "masked";
  }
  json entries = json::array();
  for (const auto& [unit, service] : services) {
    const std::string name = utf8::replace_invalid(unit.substr(0, unit.size() - suffix.size()));
    entries.push_back({{"DisplayName", service.description.empty() ? name : utf8::replace_invalid(service.description)},
                       {"Name", name},
                       {"StartType", start_type_word(service)},
                       {"Status", status_word(service.active_state)}});
  }
  return entries;
}

std::optional<json> read_services(std::chrono::milliseconds timeout) {
  const Connection bus = connect_system_bus(timeout);
  if (!bus) return std::nullopt;
  const Variant listed = call_manager(bus.get(), "ListUnits", "(a(ssssssouso))", timeout);
  const Variant filed = call_manager(bus.get(), "ListUnitFiles", "(a(ss))", timeout);
  g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  if (!listed && !filed) return std::nullopt;

  std::vector<LoadedUnit> units;
  if (listed) {
    GVariantIter* rows = nullptr;
    g_variant_get(listed.get(), "(a(ssssssouso))", &rows);
    const gchar *name, *description, *load, *active;
    while (g_variant_iter_next(rows, "(&s&s&s&s&s&s&ou&s&o)", &name, &description, &load, &active, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr))
      units.push_back({name, description, load, active});
    g_variant_iter_free(rows);
  }
  std::vector<UnitFile> files;
  if (filed) {
    GVariantIter* rows = nullptr;
    g_variant_get(filed.get(), "(a(ss))", &rows);
    const gchar *path, *state;
    while (g_variant_iter_next(rows, "(&s&s)", &path, &state)) files.push_back({path, state});
    g_variant_iter_free(rows);
  }
  return service_entries(units, files);
}

}  // namespace kovel::system_monitor
