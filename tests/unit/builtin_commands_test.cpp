// The application, event, resource and path groups against the in-process
// backend: their values, the listeners they keep, where events go, and how
// bad input is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/build_settings.h"
#include "shell/builtin/application_commands.h"
#include "shell/builtin/event_commands.h"
#include "shell/builtin/event_listeners.h"
#include "shell/builtin/path_commands.h"
#include "shell/builtin/resource_commands.h"
#include "support/shell_calls.h"
#include "support/temporary_folder.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

// googletest builds a new fixture for each test, and the shell is a member of it. Listener ids,
// the resource table and the recorded events therefore start fresh each time, which is why the
// tests can check exact counts.
class BuiltinCommandsTest : public ::testing::Test {
 protected:
  // Runs one command as a page in the given window and returns its answer as JSON. A refusal comes
  // back as an object with the single key "error", so values and failures are both checked with a
  // plain comparison.
  json call(const std::string& command, json args = json::object(), std::string window = "main") {
    return shell_.call(command, std::move(args), std::move(window));
  }

  testing::ShellCalls shell_{application_builtin_commands(), event_builtin_commands(), resource_builtin_commands(),
                             path_builtin_commands()};
};

TEST_F(BuiltinCommandsTest, ApplicationAnswersWhatTheProgramSaysOfItself) {
  EXPECT_EQ(call("application:version"), "1.0.1");
  EXPECT_EQ(call("application:name"), "Kovel-media-video");
  // Compared with the configuration constant, while the version and name are literals that must be
  // edited here when they change.
  EXPECT_EQ(call("application:identifier"), config::identifier);
  EXPECT_EQ(call("application:shell_version"), "1.0.1");
  // With no bundle type to give, the answer is JSON null and not an error object.
  EXPECT_EQ(call("application:bundle_type"), nullptr);
  EXPECT_EQ(call("application:supports_multiple_windows"), true);
}

TEST_F(BuiltinCommandsTest, ListenersAreKeptForTheCallingWindowUntilRemovedInTheirOwnScope) {
  const json page = call("event:listen", {{"event", "pty-data"}, {"handler", 7}}, "private-b");
  const json app = call("application:register_listener", {{"event", "pty-data"}, {"handler", 8}});
  // These assertions stop the test if either call was refused. The code below converts the id to
  // an integer and looks it up, which would make no sense on an error object.
  ASSERT_TRUE(page.is_number_unsigned()) << page;
  ASSERT_TRUE(app.is_number_unsigned()) << app;
  // Both scopes draw ids from one table, so the ids must differ. If they were equal, the
  // wrong-scope checks further down could not tell the two listeners apart.
  EXPECT_NE(page, app);
  {
    // The guard on the table lives only to the end of this inner block. The commands called
    // afterwards need the same table, so it must be released before they run.
    auto table = shell_.resources()->lock("");
    const auto kept = (*table)->get<EventListener>(page.get<std::uint32_t>());
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ((*kept)->window(), "private-b");
    EXPECT_EQ((*kept)->handler(), 7u);
    EXPECT_EQ((*kept)->event(), "pty-data");
  }

  // Builds the refusal expected for a listener that cannot be found. The id is printed as JSON
  // text, so an id of 3 ends the message with "with id 3".
  const auto no_listener = [](std::string_view command, std::string_view event, const json& id) {
    return json{{"error", fmt::format("{}: no listener of {} with id {}", command, event, id.dump())}};
  };
  // Another event's name, or the other scope's command, does not drop it.
  EXPECT_EQ(call("event:unlisten", {{"event", "pty-exit"}, {"id", page}}),
            no_listener("event:unlisten", "pty-exit", page));
  // Here the event name matches and only the scope is wrong: the id came from
  // application:register_listener.
  EXPECT_EQ(call("event:unlisten", {{"event", "pty-data"}, {"id", app}}),
            no_listener("event:unlisten", "pty-data", app));
  EXPECT_EQ(call("application:remove_listener", {{"event", "pty-data"}, {"id", page}}),
            no_listener("application:remove_listener", "pty-data", page));

  // The first removal succeeding shows that the refusals above left the listener in place. The
  // second finds nothing, so an id works for one removal only.
  EXPECT_EQ(call("event:unlisten", {{"event", "pty-data"}, {"id", page}}), nullptr);
  EXPECT_EQ(call("event:unlisten", {{"event", "pty-data"}, {"id", page}}),
            no_listener("event:unlisten", "pty-data", page));
  EXPECT_EQ(call("application:remove_listener", {{"event", "pty-data"}, {"id", app}}), nullptr);
  // Both listeners are gone and nothing else was registered in this shell, so an empty table shows
  // that neither removal left an entry behind.
  EXPECT_EQ((*shell_.resources()->lock(""))->size(), 0u);
}

TEST_F(BuiltinCommandsTest, EventNamesAndHandlerIdsAreChecked) {
  for (const char* command : {"event:listen", "application:register_listener", "event:emit", "event:unlisten"}) {
    for (const char* name : {"", "a b", "naïve", "x\"y", "tab\t"}) {
      // One argument object serves all four commands: the listening ones need a handler and
      // event:unlisten needs an id. With those valid, the event name is the only thing left to
      // refuse.
      const json answer = call(command, {{"event", name}, {"handler", 1}, {"id", 1}});
      // The {:?} format quotes and escapes the name, so a real tab shows up as \t and an inner
      // quote as \". The message must escape in the same way to match.
      EXPECT_EQ(answer, json({{"error", fmt::format("{}: {:?} is no event name: use letters, digits, \"-\", \"/\", "
                                                    "\":\" and \"_\"",
                                                    command, name)}}))
          << command << " " << name;
    }
  }
  // The event name is valid here, so the refusal comes from the handler alone. The string "1" is
  // not converted to a number.
  EXPECT_EQ(call("event:listen", {{"event", "kovel://update-progress"}, {"handler", "1"}}),
            json({{"error",
                   "invalid args `handler` for command `event:listen`: expected an integer from 0 to "
                   "4294967295, found a string"}}));
  // A missing key has its own wording, different from that of a key with the wrong type.
  EXPECT_EQ(call("event:listen", {{"handler", 1}}),
            json({{"error",
                   "invalid args `event` for command `event:listen`: command event:listen missing required "
                   "key event"}}));
  // The name holds both ends of each letter and digit range and all four allowed signs. A handler
  // id of 0 is accepted too, being the lowest value in range.
  EXPECT_TRUE(call("event:listen", {{"event", "Az09-/:_"}, {"handler", 0}}).is_number());
  // The refused event:emit calls above must not have sent anything before failing.
  EXPECT_TRUE(shell_.backend().events().empty());
}

TEST_F(BuiltinCommandsTest, EmitGoesToEveryPageAndEmitToToOneWindow) {
  EXPECT_EQ(call("event:emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}), nullptr);
  // Without a payload the event still goes out, carrying null.
  EXPECT_EQ(call("event:emit", {{"event", "bare"}}), nullptr);
  EXPECT_EQ(call("event:emit_to", {{"label", "private-b"}, {"event", "to-b"}, {"payload", {1, 2}}}), nullptr);
  // With no label, the event goes to the window that made the call, here private-b.
  EXPECT_EQ(call("event:emit_to", {{"event", "to-self"}, {"payload", "x"}}, "private-b"), nullptr);
  // An unknown label is an error, and the count of four events below shows that nothing was sent
  // for it.
  EXPECT_EQ(call("event:emit_to", {{"label", "nowhere"}, {"event", "lost"}}),
            json({{"error", "event:emit_to: no window labelled nowhere"}}));

  const auto events = shell_.backend().events();
  ASSERT_EQ(events.size(), 4u);
  // Reduces an event to name, payload and target window so it can be compared in one step. An
  // empty window means the event went to every page.
  const auto seen = [](const testing::EmittedEvent& e) { return std::tuple(e.name, e.payload, e.window); };
  using Seen = std::tuple<std::string, json, std::optional<std::string>>;
  EXPECT_EQ(seen(events[0]), Seen("ping", {{"n", 1}}, std::nullopt));
  EXPECT_EQ(seen(events[1]), Seen("bare", nullptr, std::nullopt));
  EXPECT_EQ(seen(events[2]), Seen("to-b", {1, 2}, "private-b"));
  EXPECT_EQ(seen(events[3]), Seen("to-self", "x", "private-b"));
}

TEST_F(BuiltinCommandsTest, ResourceCloseReleasesOnceAndOnlyWhatIsHeld) {
  // A listener is held as an ordinary resource, so its id also works with resource:close, without
  // naming the event.
  const json id = call("event:listen", {{"event", "e"}, {"handler", 1}});
  EXPECT_EQ(call("resource:close", {{"rid", id}}), nullptr);
  EXPECT_EQ(call("resource:close", {{"rid", id}}),
            json({{"error", fmt::format("resource:close: no resource with id {}", id.dump())}}));
  // 4000000 is a valid id that nothing holds, so the lookup fails. The -1 below never gets that
  // far: it is outside the unsigned 32-bit range and is refused while the arguments are read.
  EXPECT_EQ(call("resource:close", {{"rid", 4000000}}),
            json({{"error", "resource:close: no resource with id 4000000"}}));
  EXPECT_EQ(call("resource:close", {{"rid", -1}}),
            json({{"error",
                   "invalid args `rid` for command `resource:close`: expected an integer from 0 to "
                   "4294967295, found -1"}}));
}

TEST_F(BuiltinCommandsTest, PathCommandsAnswerWithTheirRules) {
  struct Case {
    std::string command;
    json args, answer;
  };
  // In the first row the doubled slash and "." drop out and ".." cancels "c", leaving /a/b. The
  // first join skips the empty item, ".." cancels "a", and the trailing slash stays, giving b/c/.
  // A null `ext` counts as no `ext`, so the basename keeps its ending.
  const Case cases[] = {
      {"path:normalize", {{"path", "/a//b/./c/.."}}, "/a/b"},
      {"path:join", {{"paths", {"a", "", "../b", "c/"}}}, "b/c/"},
      {"path:join", {{"paths", json::array()}}, "."},
      {"path:resolve", {{"paths", {"/x", "y", "../z"}}}, "/x/z"},
      {"path:dirname", {{"path", "/a/b/"}}, "/a"},
      {"path:extname", {{"path", "clip.tar.gz"}}, ".gz"},
      {"path:basename", {{"path", "/v/clip.mp4"}}, "clip.mp4"},
      {"path:basename", {{"path", "/v/clip.mp4"}, {"ext", ".mp4"}}, "clip"},
      {"path:basename", {{"path", "/v/clip.mp4"}, {"ext", nullptr}}, "clip.mp4"},
      {"path:is_absolute", {{"path", "/v"}}, true},
      {"path:is_absolute", {{"path", "v/"}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << " " << c.args;

  // Read at run time because the tests may be started from any folder. With no paths, resolve
  // answers this folder, while join above answers ".".
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(call("path:resolve", {{"paths", {"a", "./b"}}}), here + "/a/b");
  EXPECT_EQ(call("path:resolve", {{"paths", json::array()}}), here);
}

TEST_F(BuiltinCommandsTest, PathsMustBeUtf8WithoutNul) {
  // The length has to be given, since building the string from the literal alone would stop at the
  // NUL and leave just "a".
  const std::string nul("a\0b", 3);
  // The byte c3 opens a two-byte UTF-8 sequence that the string ends without completing.
  const std::string broken = "caf\xc3";
  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  // Items in `paths` are counted from 0, so in {"a", nul} the bad one is item 1. A value of the
  // wrong type is refused with the general argument message, which names the command differently
  // from the path checks.
  const Case cases[] = {
      {"path:normalize", {{"path", nul}}, "path:normalize: `path` holds a NUL character"},
      {"path:dirname", {{"path", broken}}, "path:dirname: `path` is not valid UTF-8"},
      {"path:basename", {{"path", "a"}, {"ext", nul}}, "path:basename: `ext` holds a NUL character"},
      {"path:join", {{"paths", {"a", nul}}}, "path:join: `paths` item 1 holds a NUL character"},
      {"path:resolve", {{"paths", {broken}}}, "path:resolve: `paths` item 0 is not valid UTF-8"},
      {"path:is_absolute",
       {{"path", 7}},
       "invalid args `path` for command `path:is_absolute`: expected a string, found a number"},
      {"path:join",
       {{"paths", "a"}},
       "invalid args `paths` for command `path:join`: expected an array of strings, found a string"},
      {"path:base_directory", {{"directory", "nowhere"}}, "path:base_directory: nowhere is not known here"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), json({{"error", c.error}})) << c.command;
}

// A working folder whose name is not UTF-8 could only reach the page with
// its bytes replaced, naming another folder.
TEST_F(BuiltinCommandsTest, ResolveRefusesAWorkingFolderThatIsNotUtf8) {
  const testing::TemporaryFolder temporary("kovel-resolve-");
  // The bytes ff and fe never occur in UTF-8, though Linux accepts them in a file name. The "-"
  // also ends the hex escape, which would otherwise take in the "A".
  const std::filesystem::path folder = temporary / "cwd-\xff\xfe-A";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // The working folder belongs to the whole process. It is put back before any expectation runs
  // and before the temporary folder goes away, so later tests do not start in a folder that no
  // longer exists.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const json relative = call("path:resolve", {{"paths", {"x"}}});
  const json absolute = call("path:resolve", {{"paths", {"/srv", "x"}}});
  std::filesystem::current_path(before);

  EXPECT_EQ(relative, json({{"error", "path:resolve: the current directory's name is not UTF-8"}}));
  EXPECT_EQ(absolute, "/srv/x") << "an absolute path does not read the working folder";
}

}  // namespace
}  // namespace kovel::shell::builtin
