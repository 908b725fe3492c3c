// A StatusNotifier watcher of the tests' own on the session bus, standing in
// for a desktop's tray host: it owns org.kde.StatusNotifierWatcher, says a
// host is there, records the items that register, and reads a registered
// item's properties and its exported menu, whose items it can click. Builds
// on GDBus; the watcher answers the bus from a thread of its own.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/result.h"

namespace kovel::e2e {

struct StatusNotifierItem {
  std::string bus_name;
  std::string object_path;
};

struct ExportedMenuEntry {
  int id = 0;
  std::string label;
};

class StatusNotifierWatcher {
 public:
  static Result<std::unique_ptr<StatusNotifierWatcher>> start();
  ~StatusNotifierWatcher();
  StatusNotifierWatcher(const StatusNotifierWatcher&) = delete;
  StatusNotifierWatcher& operator=(const StatusNotifierWatcher&) = delete;

  // The first item that registers, waiting for it up to `timeout`.
  std::optional<StatusNotifierItem> wait_for_item(std::chrono::milliseconds timeout);

  // A text or object path property of the item's org.kde.StatusNotifierItem.
  Result<std::string> text_property(const StatusNotifierItem& item, const std::string& name);
  // The top level of the item's menu (com.canonical.dbusmenu), separators left out.
  Result<std::vector<ExportedMenuEntry>> menu_entries(const StatusNotifierItem& item);
  // Clicks an entry of the item's menu, as a tray host does for the user.
  Result<void> click(const StatusNotifierItem& item, int entry);

 private:
  explicit StatusNotifierWatcher(GDBusConnection* connection);
  Result<void> serve();
  Result<GVariant*> call(const std::string& bus_name, const std::string& path, const char* interface,
                         const char* method, GVariant* parameters, const GVariantType* reply_type);

  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError**, gpointer self);

  GDBusConnection* connection_;
  GMainContext* context_;
  GDBusNodeInfo* interface_ = nullptr;
  guint registration_ = 0;
  bool stopping_ = false;  // read and written on the context's thread
  std::thread loop_;

  mutable std::mutex mutex_;
  std::condition_variable registered_;
  std::vector<StatusNotifierItem> items_;
};

}  // namespace kovel::e2e
