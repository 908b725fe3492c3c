// The sources of the stateless commands: systemd's manager over a private
// bus, the autostart folders, and the window manager's client list on the
// test session's X display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "support/environment.h"
#include "system_monitor/autostart_entries.h"
#include "system_monitor/client_windows.h"
#include "system_monitor/fixture_tree.h"
#include "system_monitor/systemd_manager_stand_in.h"
#include "system_monitor/systemd_services.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;
using testing::FixtureTree;

// Builds one row as the page receives it. nlohmann's json keeps object keys sorted, so the order
// of the keys here does not matter when rows are compared, while the order of the rows in an array
// does.
json service(const char* name, const char* display, const char* start, const char* status) {
  return {{"DisplayName", display}, {"Name", name}, {"StartType", start}, {"Status", status}};
}

// Fields are the unit's name, description, load state and active state. Some rows carry one
// special case: masked.service has no description, so its bare name becomes the display name, and
// no unit file, so its Disabled comes from the load state alone. broken.service has no file either
// and falls back to Manual.
const std::vector<LoadedUnit> units = {
    {"ssh.service", "OpenBSD Secure Shell server", "loaded", "active"},
    {"cron.service", "Regular background program processing daemon", "loaded", "activating"},
    {"getty@tty1.service", "Getty on tty1", "loaded", "deactivating"},
    {"foo.mount", "A mount", "loaded", "active"},
    {"masked.service", "", "masked", "inactive"},
    {"broken.service", "Broken", "not-found", "failed"},
};
// Only the last part of each path ties a file to a loaded unit. rsync, systemd-journald and old
// have no loaded unit, so their rows come from the file alone: Stopped, with the name as display
// name. getty@.service is a template, and its enabled state does not pass to the instance
// getty@tty1, which stays Manual.
const std::vector<UnitFile> files = {
    {"/lib/systemd/system/ssh.service", "enabled"},
    {"/lib/systemd/system/cron.service", "enabled-runtime"},
    {"/lib/systemd/system/getty@.service", "enabled"},
    {"/lib/systemd/system/rsync.service", "disabled"},
    {"/lib/systemd/system/systemd-journald.service", "static"},
    {"/etc/systemd/system/old.service", "masked"},
    {"/lib/systemd/system/foo.socket", "enabled"},
};

TEST(Services, LoadedUnitsAndUnitFilesTogetherInThePagesWords) {
  // Six units less the mount leave five, seven files less the template and the socket leave five,
  // and ssh and cron are in both: 5 + 5 - 2 = 8 rows, sorted by name with the .service suffix cut
  // off.
  EXPECT_EQ(service_entries(units, files),
            json({service("broken", "Broken", "Manual", "Stopped"),
                  service("cron", "Regular background program processing daemon", "Automatic", "StartPending"),
                  service("getty@tty1", "Getty on tty1", "Manual", "StopPending"),
                  service("masked", "masked", "Disabled", "Stopped"), service("old", "old", "Disabled", "Stopped"),
                  service("rsync", "rsync", "Manual", "Stopped"),
                  service("ssh", "OpenBSD Secure Shell server", "Automatic", "Running"),
                  service("systemd-journald", "systemd-journald", "Manual", "Stopped")}))
      << "templates and other unit kinds are left out";
}

class SystemBus {
 public:
  // The address reaches the reader through the process's environment, so the object has to exist
  // before read_services() runs and stay until it returns.
  explicit SystemBus(const std::string& address) : address_({{"DBUS_SYSTEM_BUS_ADDRESS", address}}) {}

 private:
  kovel::testing::ScopedEnvironment address_;
};

TEST(Services, AskTheManagerOnTheSystemBus) {
  // Declared before the setting and the manager, so it is destroyed after them and neither
  // outlives the bus it refers to.
  const testing::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  const SystemBus system_bus(bus.address());
  // A bus without a manager gives an empty optional, which callers can tell from a manager that
  // has no services.
  EXPECT_FALSE(read_services()) << "no manager on the bus yet";

  const testing::SystemdManagerStandIn manager(bus.address(), units, files);
  ASSERT_TRUE(manager.serving());
  const std::optional<json> services = read_services();
  ASSERT_TRUE(services);
  // The wording of the rows is pinned by the test above; here the same tables sent over D-Bus must
  // give what the direct merge gives.
  EXPECT_EQ(*services, service_entries(units, files));
}

TEST(Services, NoBusAnswersNothingAtOnce) {
  const SystemBus system_bus("unix:path=/nonexistent/bus");
  // The steady clock cannot jump when the system time is set. The two-second limit below tells a
  // prompt failure from one that sits out a timeout.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(read_services());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(Autostart, TheUsersEntryWinsAndHiddenRemovesIt) {
  // Files are matched across folders by file name, not by Name. This tracker.desktop is hidden,
  // and so also suppresses the one in the first system folder; notes.txt is passed over because of
  // its suffix.
  const FixtureTree user{{{"editor.desktop", "[Desktop Entry]\nName=My Editor\nExec=editor --quiet\n"},
                          {"tracker.desktop", "[Desktop Entry]\nName=Tracker\nExec=tracker\nHidden=true\n"},
                          {"notes.txt", "not an entry"}}};
  // The plain Name is expected for the agent, not the localized one. An entry without a Name is
  // listed under its file's stem, "unnamed", and a file that does not parse is dropped without
  // spoiling the rest.
  const FixtureTree first{{{"editor.desktop", "[Desktop Entry]\nName=System Editor\nExec=editor\n"},
                           {"tracker.desktop", "[Desktop Entry]\nName=Tracker\nExec=tracker\n"},
                           {"agent.desktop", "[Desktop Entry]\nName=Agent\nName[de]=Agent DE\nExec=agent -x\n"},
                           {"broken.desktop", "this is no key file"},
                           {"unnamed.desktop", "[Desktop Entry]\nExec=run-me\n"}}};
  // System folders count in the order given, so this agent.desktop loses to the one in the first
  // folder. Hidden=false is the same as no Hidden key.
  const FixtureTree second{{{"agent.desktop", "[Desktop Entry]\nName=Later Agent\nExec=later\n"},
                            {"extra.desktop", "[Desktop Entry]\nName=Extra\nExec=extra\nHidden=false\n"}}};
  // The folder that does not exist adds nothing and does not stop the others from being read.
  const AutostartFolders folders{user.path(), {first.path(), second.path(), "/nonexistent"}, "alice"};
  const auto entry = [](const char* name, const char* command, const std::filesystem::path& file, const char* who) {
    return json{{"Command", command}, {"Location", file.string()}, {"Name", name}, {"User", who}};
  };
  // Rows follow the file names (agent, editor, extra, unnamed), not the shown names, which is why
  // "My Editor" comes before "Extra". Entries from the user's folder carry the user's name, those
  // from system folders "Public".
  EXPECT_EQ(autostart_entries(folders), json({entry("Agent", "agent -x", first / "agent.desktop", "Public"),
                                              entry("My Editor", "editor --quiet", user / "editor.desktop", "alice"),
                                              entry("Extra", "extra", second / "extra.desktop", "Public"),
                                              entry("unnamed", "run-me", first / "unnamed.desktop", "Public")}));
  // With nothing to read the answer is an empty array, not null.
  EXPECT_EQ(autostart_entries({"/nonexistent", {}, "alice"}), json::array());
}

TEST(Autostart, EntriesThatNeverStartAreLeftOutAndStillReplaceTheirSystemEntry) {
  struct Case {
    const char* keys;  // besides Name and Exec
    bool listed;
  };
  // The current desktops are ubuntu, then GNOME, tried in that order against both lists. With
  // OnlyShowIn=GNOME and NotShowIn=ubuntu, ubuntu is tried first and hides the entry; with the
  // lists swapped, ubuntu shows it. If neither desktop is named, a non-empty OnlyShowIn hides the
  // entry and NotShowIn does not. A value of X-GNOME-Autostart-enabled that is no boolean hides
  // nothing. TryExec takes a bare name or a path and needs an executable file, so /tmp fails
  // although folders have execute bits.
  const Case cases[] = {
      {"", true},
      {"X-GNOME-Autostart-enabled=false\n", false},
      {"X-GNOME-Autostart-enabled=true\n", true},
      {"X-GNOME-Autostart-enabled=maybe\n", true},
      {"OnlyShowIn=GNOME;\n", true},
      {"OnlyShowIn=KDE;XFCE;\n", false},
      {"OnlyShowIn=\n", true},
      {"NotShowIn=ubuntu;\n", false},
      {"NotShowIn=KDE;\n", true},
      {"OnlyShowIn=GNOME;\nNotShowIn=ubuntu;\n", false},  // the first desktop named decides
      {"OnlyShowIn=ubuntu;\nNotShowIn=GNOME;\n", true},
      {"TryExec=sh\n", true},
      {"TryExec=/bin/sh\n", true},
      {"TryExec=no-such-program-anywhere\n", false},
      {"TryExec=/nonexistent/program\n", false},
      {"TryExec=/etc/os-release\n", false},  // there, but no program
      {"TryExec=/tmp\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const FixtureTree user{{{"app.desktop", std::string("[Desktop Entry]\nName=App\nExec=app\n") + c.keys}}};
    // Shares the user's file name, so an entry that is wrongly skipped instead of hidden would
    // show up as "System App" where an empty array is expected.
    const FixtureTree system{{{"app.desktop", "[Desktop Entry]\nName=System App\nExec=app --system\n"}}};
    const json listed = autostart_entries({user.path(), {system.path()}, "alice", {"ubuntu", "GNOME"}});
    const json expected = c.listed ? json::array({{{"Command", "app"},
                                                   {"Location", (user / "app.desktop").string()},
                                                   {"Name", "App"},
                                                   {"User", "alice"}}})
                                   : json::array();
    EXPECT_EQ(listed, expected);
  }

  const FixtureTree only{{{"gnome.desktop", "[Desktop Entry]\nName=G\nExec=g\nOnlyShowIn=GNOME;\n"},
                          {"plain.desktop", "[Desktop Entry]\nName=P\nExec=p\nNotShowIn=GNOME;\n"}}};
  const json without_desktop = autostart_entries({only.path(), {}, "alice", {}});
  // An assertion, not an expectation: indexing a const json array past its end is undefined, so
  // the test must stop here if the list is empty.
  ASSERT_EQ(without_desktop.size(), 1u) << without_desktop;
  EXPECT_EQ(without_desktop[0]["Name"], "P") << "with no current desktop only OnlyShowIn hides";
}

TEST(Autostart, TheCurrentDesktopsComeFromTheEnvironmentInOrder) {
  // The value is split at colons and empty pieces are dropped, so "::X-Cinnamon:" names one
  // desktop and an empty value names none.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"ubuntu:GNOME", {"ubuntu", "GNOME"}}, {"KDE", {"KDE"}}, {"", {}}, {"::X-Cinnamon:", {"X-Cinnamon"}}};
  for (const auto& [value, desktops] : cases) {
    const kovel::testing::ScopedEnvironment current({{"XDG_CURRENT_DESKTOP", std::string(value)}});
    EXPECT_EQ(autostart_folders().desktops, desktops) << value;
  }
}

TEST(Autostart, TheFoldersAreTheAbsoluteOnesOfTheXdgSettings) {
  const char* home = std::getenv("HOME");
  ASSERT_TRUE(home && *home == '/') << "the default config folder is under an absolute home";
  const std::filesystem::path under_home = std::filesystem::path(home) / ".config/autostart";
  struct Case {
    std::optional<std::string> config_home, config_dirs;
    std::filesystem::path user;
    std::vector<std::filesystem::path> system;
  };
  // Relative paths are ignored: "/a:./b:/c" keeps /a and /c in their order. When nothing usable is
  // left, as with "rel" or an empty value, the default applies just as for an unset variable:
  // .config under the home for the user, /etc/xdg for the system.
  const Case cases[] = {
      {"/cfg", "rel:/abs", "/cfg/autostart", {"/abs/autostart"}},
      {"rel", "/a:./b:/c", under_home, {"/a/autostart", "/c/autostart"}},
      {"", "rel", under_home, {"/etc/xdg/autostart"}},
      {std::nullopt, std::nullopt, under_home, {"/etc/xdg/autostart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config_home.value_or("(unset)") + " " + c.config_dirs.value_or("(unset)"));
    const kovel::testing::ScopedEnvironment settings(
        {{"XDG_CONFIG_HOME", c.config_home}, {"XDG_CONFIG_DIRS", c.config_dirs}});
    const AutostartFolders folders = autostart_folders();
    EXPECT_EQ(folders.user, c.user);
    EXPECT_EQ(folders.system, c.system);
  }
}

// Opens each FIFO for a moment until reading is done, so that a reader
// stuck on one is let go.
json collect_releasing(const AutostartFolders& folders, const std::vector<std::filesystem::path>& fifos, bool& waited) {
  // The async policy is needed: a deferred task never becomes ready in wait_for, and the loop
  // below would not end.
  auto reading = std::async(std::launch::async, [&] { return autostart_entries(folders); });
  waited = false;
  while (reading.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready) {
    waited = true;
    // On Linux, opening a FIFO for both reading and writing does not block and counts as a writer,
    // so a reader stuck in open() wakes, and closing it again gives that reader end of file. For a
    // path that does not exist, open() returns -1 and close() merely fails.
    for (const auto& fifo : fifos) ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  }
  return reading.get();
}

TEST(Autostart, ReadsOnlyRegularFilesOfABoundedSizeWithoutWaiting) {
  // In huge.desktop Name and Exec come before the two-megabyte comment, so a reader that cut the
  // file at its cap would still find a complete entry and list it. The test thus shows that the
  // whole file is refused.
  const FixtureTree user{
      {{"ok.desktop", "[Desktop Entry]\nName=Ok\nExec=ok\n"},
       {"huge.desktop", "[Desktop Entry]\nName=Huge\nExec=huge\nComment=" + std::string(2 * 1024 * 1024, 'x') + "\n"}}};
  const FixtureTree elsewhere{{{"target.desktop", "[Desktop Entry]\nName=Linked\nExec=linked\n"}}};
  // The FIFOs, the link and the folder below bear the .desktop suffix where the reader meets them,
  // so their kind and not their name must rule them out.
  const std::filesystem::path fifo = user / "x.desktop";
  const std::filesystem::path linked_fifo = elsewhere / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(linked_fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(linked_fifo, user / "linked-fifo.desktop");
  std::filesystem::create_symlink(elsewhere / "target.desktop", user / "linked.desktop");
  std::filesystem::create_directory(user / "folder.desktop");

  bool waited = false;
  const json listed = collect_releasing({user.path(), {}, "alice", {}}, {fifo, linked_fifo}, waited);
  EXPECT_FALSE(waited) << "a FIFO among the entries held the reading up";
  // An entry reached through a link is reported at the link's path in the user's folder, not at
  // its target's.
  EXPECT_EQ(listed,
            json::array(
                {{{"Command", "linked"},
                  {"Location", (user / "linked.desktop").string()},
                  {"Name", "Linked"},
                  {"User", "alice"}},
                 {{"Command", "ok"}, {"Location", (user / "ok.desktop").string()}, {"Name", "Ok"}, {"User", "alice"}}}))
      << "FIFOs, links to them, folders and entries past the size cap are left out; a link to an entry is read";
}

TEST(Autostart, AUserFileThatIsNoEntryLeavesTheSystemEntryOfItsName) {
  // Which entry is expected for app.desktop. With "neither", the user's file claims the name, and
  // so replaces the system entry, but is not listed itself.
  enum class Listed { user, system, neither };
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*make)(const FixtureTree& user);
    Listed listed;
  };
  // Static, because a lambda without captures may still use a static local.
  static const std::string entry = "[Desktop Entry]\nName=User App\nExec=app --user\n";
  const Case cases[] = {
      {"an entry", [](const FixtureTree& user) { user.write("app.desktop", entry); }, Listed::user},
      {"a link to an entry",
       [](const FixtureTree& user) {
         user.write("elsewhere/entry", entry);
         user.link("app.desktop", (user / "elsewhere/entry").string());
       },
       Listed::user},
      {"a relative link through another",
       [](const FixtureTree& user) {
         user.write("elsewhere/entry", entry);
         // A relative target is resolved from the folder that holds the link: "entry" here means
         // elsewhere/entry, while the next link starts from the tree's root.
         user.link("elsewhere/hop", "entry");
         user.link("app.desktop", "elsewhere/hop");
       },
       Listed::user},
      {"a link to a hidden entry",
       [](const FixtureTree& user) {
         user.write("elsewhere/entry", entry + "Hidden=true\n");
         user.link("app.desktop", "elsewhere/entry");
       },
       Listed::neither},
      {"an entry past the size cap, which the desktop still reads",
       [](const FixtureTree& user) {
         // Unlike a file that is no entry, one that is too large still takes the name, so the
         // system entry must not come back in its place.
         user.write("app.desktop", entry + "Comment=" + std::string(2 * 1024 * 1024, 'x') + "\n");
       },
       Listed::neither},
      {"a dangling link", [](const FixtureTree& user) { user.link("app.desktop", "elsewhere/missing"); },
       Listed::system},
      {"a link to itself", [](const FixtureTree& user) { user.link("app.desktop", "app.desktop"); }, Listed::system},
      {"a link to a folder",
       [](const FixtureTree& user) {
         user.folder("elsewhere");
         user.link("app.desktop", "elsewhere");
       },
       Listed::system},
      {"a link to a FIFO",
       [](const FixtureTree& user) {
         user.folder("elsewhere");
         // A failed ASSERT returns from this lambda only; the loop below would still go on to read
         // the tree.
         ASSERT_EQ(::mkfifo((user / "elsewhere/fifo").c_str(), 0600), 0);
         user.link("app.desktop", "elsewhere/fifo");
       },
       Listed::system},
      {"a link to a device", [](const FixtureTree& user) { user.link("app.desktop", "/dev/null"); }, Listed::system},
      {"a folder", [](const FixtureTree& user) { user.folder("app.desktop"); }, Listed::system},
      {"no key file", [](const FixtureTree& user) { user.write("app.desktop", "this is no key file\n"); },
       Listed::system},
      {"a link to a file whose reading fails",
       [](const FixtureTree& user) { user.link("app.desktop", "/proc/self/mem"); }, Listed::system},
      {"unreadable",
       [](const FixtureTree& user) {
         user.write("elsewhere/entry", entry);
         // Mode 0 lets the link resolve and the file be examined, but opening it for reading fails
         // for an ordinary user.
         ASSERT_EQ(::chmod((user / "elsewhere/entry").c_str(), 0), 0);
         user.link("app.desktop", "elsewhere/entry");
       },
       ::geteuid() == 0 ? Listed::user : Listed::system},  // the superuser reads every file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new pair of trees for each case, so that nothing made for one is seen by the next.
    const FixtureTree user;
    c.make(user);
    const FixtureTree system{{{"app.desktop", "[Desktop Entry]\nName=System App\nExec=app --system\n"}}};
    bool waited = false;
    // The FIFO is named for each case although just one makes it; for the others the release does
    // nothing.
    const json listed =
        collect_releasing({user.path(), {system.path()}, "alice", {}}, {user / "elsewhere/fifo"}, waited);
    EXPECT_FALSE(waited);
    const json expected = c.listed == Listed::neither ? json::array()
                          : c.listed == Listed::user  ? json::array({{{"Command", "app --user"},
                                                                      {"Location", (user / "app.desktop").string()},
                                                                      {"Name", "User App"},
                                                                      {"User", "alice"}}})
                                                      : json::array({{{"Command", "app --system"},
                                                                      {"Location", (system / "app.desktop").string()},
                                                                      {"Name", "System App"},
                                                                      {"User", "Public"}}});
    EXPECT_EQ(listed, expected);
  }
}

// A window of ours on the display, mapped so that the window manager lists it.
class TestWindow {
 public:
  // Borrows the connection, which must outlive the window. Both properties are set before the
  // window is mapped, so that they are in place once the window manager takes it on.
  TestWindow(xcb_connection_t* connection, std::uint32_t pid, const char* machine) : connection_(connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    window_ = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char* name = "_NET_WM_PID";
    // Waits for the server's reply, which xcb allocates with malloc and leaves to the caller to
    // free.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::free(atom);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                        std::strlen(machine), machine);
    xcb_map_window(connection, window_);
    // xcb only queues requests; without the flush the window might not appear while the test polls
    // for it.
    xcb_flush(connection);
  }
  ~TestWindow() {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_;
};

TEST(ClientWindows, TheWindowManagersClientsOfThisHostInFirstSeenOrder) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run inside tests/e2e/session)";
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(connection));
  char host[256] = {};
  // One byte less than the zeroed buffer, so the name stays terminated even if it is cut short.
  gethostname(host, sizeof host - 1);
  const auto self = static_cast<std::uint32_t>(getpid());
  {
    // Two windows with one pid test that a process is listed once. The pids 4242 and 777 are only
    // property values; no such processes are started.
    const TestWindow first(connection, self, host);
    const TestWindow second(connection, self, host);
    const TestWindow other(connection, 4242, host);
    const TestWindow remote(connection, 777, "elsewhere.example");
    std::vector<std::uint32_t> pids;
    // The window manager updates its list in its own time, so the test polls for up to 100 × 20
    // ms, two seconds, until the third window's pid is there.
    for (int i = 0; i < 100; ++i) {
      pids = window_owner_pids();
      if (std::count(pids.begin(), pids.end(), 4242u) == 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A pid that is absent gives the list's length, so the comparison of positions means something
    // only together with the counts around it.
    const auto at = [&](std::uint32_t pid) { return std::find(pids.begin(), pids.end(), pid) - pids.begin(); };
    EXPECT_EQ(std::count(pids.begin(), pids.end(), self), 1) << "one process, listed once";
    EXPECT_EQ(std::count(pids.begin(), pids.end(), 4242u), 1);
    EXPECT_LT(at(self), at(4242)) << "in the order the list first names them";
    EXPECT_EQ(std::count(pids.begin(), pids.end(), 777u), 0) << "another host's pid means nothing here";
  }
  // The inner block has ended, so the windows were destroyed while their connection was still
  // open.
  xcb_disconnect(connection);
  EXPECT_TRUE(window_owner_pids(":999").empty()) << "no such display";
}

}  // namespace
}  // namespace kovel::system_monitor
