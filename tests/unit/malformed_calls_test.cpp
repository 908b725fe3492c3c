// Thousands of malformed calls against every registered command: each one
// must be answered exactly once, without a crash or a hang.
#include <gtest/gtest.h>

#include <random>

#include "main/commands.h"
#include "shell/payload.h"
#include "shell/shell.h"
#include "support/answers.h"
#include "support/environment.h"
#include "support/test_backend.h"

namespace kovel::shell {
namespace {

using nlohmann::json;

// The shared state behind `p_state`. The test registers it wrapped in Guarded, so the handler has
// to take the lock before it counts.
struct Tally {
  int calls = 0;
};

// One command for each argument reader and runner, so that every way a
// handler reads its call is exercised, beside the program's own commands.
const CommandSpec readers[] = {
    {"p_text", Runner::main_thread,
     [](CommandContext& c) -> Result<json> {
       return json::array({c.args().text("a"), c.args().optional_text("b").value_or("")});
     }},
    {"p_list", Runner::main_thread, [](CommandContext& c) -> Result<json> { return json(c.args().text_list("a")); }},
    {"p_numbers", Runner::main_thread,
     [](CommandContext& c) -> Result<json> {
       // Covers each width of number, required and optional. The generator deliberately produces
       // values just outside these widths.
       return json::array({c.args().u16("a"), c.args().u32("b"), c.args().optional_u16("c").value_or(0),
                           c.args().optional_u64("d").value_or(0), c.args().optional_number("e").value_or(0),
                           c.args().f32_or("f", 1.0f)});
     }},
    {"p_flags", Runner::main_thread,
     [](CommandContext& c) -> Result<json> {
       return json::array({c.args().boolean("a"), c.args().boolean_or("b", true)});
     }},
    {"p_state", Runner::main_thread,
     [](CommandContext& c) -> Result<json> {
       // Looks up the state, reads an argument and takes the lock in one handler, so a bad
       // argument is met with the state already in hand. The text itself is not used; reading it
       // is the point.
       auto state = c.state<Tally>("state");
       const std::string mode = c.args().text("a");
       auto tally = state->lock("busy");
       if (!tally) return error(tally.error());
       return json(++(*tally)->calls);
     }},
    {"p_async", Runner::async,
     [](CommandContext& c) -> Result<json> {
       // The number is read first and captured by value, so the closure needs nothing of the
       // context when it runs elsewhere.
       const auto id = c.args().u32("a");
       return c.runtime().run_blocking([id] { return json(id); });
     }},
    {"p_none", Runner::main_thread, [](CommandContext&) -> Result<json> { return json(nullptr); }},
};

// The program's own grants, and the probe commands granted the same way.
config::AccessTable probe_access() {
  config::PermissionManifest own = config::own_permission_manifest();
  config::Capability capability = config::shell_capability();
  for (const CommandSpec& command : readers) {
    // The permission is defined in the manifest and listed in the capability under the same
    // identifier; both halves are needed for a grant to resolve.
    const std::string identifier = "allow-" + config::identifier_part(command.name);
    own.permissions[identifier] = {identifier, {std::string(command.name)}, {}};
    capability.permissions.push_back(identifier);
  }
  config::ManifestTable manifests = config::builtin_manifests();
  // The extended manifest joins the built-in ones, so the program's own commands and the probes
  // are resolved together by one call.
  manifests.emplace(config::own_manifest_key, std::move(own));
  return std::move(config::resolve_capability(capability, manifests)).value();
}

// Menus, tray icons and images are GTK objects that need the window system's
// main loop; the end-to-end tests send them bad input in the real shell.
bool needs_the_window_system(std::string_view name) {
  // Goes by prefix, so a command added to one of these groups later is left out without a change
  // here.
  return name.starts_with("menu:") || name.starts_with("tray:") || name.starts_with("image:");
}

std::vector<std::string_view> every_command_name() {
  std::vector<std::string_view> names;
  for (const CommandSpec& command : readers) names.push_back(command.name);
  for (const auto table : app::program_commands())
    for (const CommandSpec& command : table)
      if (!needs_the_window_system(command.name)) names.push_back(command.name);
  return names;
}

// Makes the random names, keys and arguments. All choices draw on one generator, so the seed is
// what a failing run has to be repeated with.
class Malformed {
 public:
  explicit Malformed(std::uint32_t seed) : random_(seed) {}

  // Gives 0 to n - 1. The distribution needs its lower bound not to exceed the upper, so n must be
  // at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  json value(int depth = 0) {
    // Cases 9 and above are the list and the object, which call back into this method. Past depth
    // 3 the draw is 0 to 8, so a value nests at most four containers deep and the recursion ends.
    switch (below(depth > 3 ? 9 : 11)) {
      case 0:
        return nullptr;
      case 1:
        return below(2) == 0;
      case 2:
        return std::uniform_int_distribution<std::int64_t>()(random_);
      case 3:
        // About half of these are too large for a signed 64-bit integer.
        return std::uniform_int_distribution<std::uint64_t>()(random_);
      case 4:
        // Most of this range is beyond what a float can hold, which is aimed at the `f32_or`
        // reader.
        return std::uniform_real_distribution<double>(-1e40, 1e40)(random_);
      case 5:
        // One past the largest 16-bit value, or a negative number where unsigned ones are read.
        return below(2) ? 65536 : -1;
      case 6:
        // One string in three is 100,000 characters long, the others at most 19.
        return std::string(static_cast<std::size_t>(below(3) == 0 ? 100000 : below(20)), 'x');
      case 7:
        return "\xD8\xA7\xD9\x84";
      case 8:
        // NaN has no JSON form, and 4294967296.0 is one past the largest 32-bit value, given as a
        // fraction type.
        return below(2) ? std::numeric_limits<double>::quiet_NaN() : 4294967296.0;
      case 9: {
        json list = json::array();
        // below(4) is drawn once, at the start of the loop, so a list has 0 to 3 elements.
        for (int i = below(4); i > 0; --i) list.push_back(value(depth + 1));
        return list;
      }
      default: {
        json object = json::object();
        for (int i = below(4); i > 0; --i) object[key()] = value(depth + 1);
        return object;
      }
    }
  }

  std::string key() {
    // Mostly the names the probe commands read, so that values often reach a reader, with near
    // misses among them: another case, an empty key and a trailing space.
    static const char* keys[] = {"a", "b", "c", "d", "e", "f", "state", "slot", "A", "", "a "};
    return keys[below(static_cast<int>(std::size(keys)))];
  }

  std::string name() {
    // Built once, on the first call, and reused for the thousands that follow.
    static const std::vector<std::string_view> names = every_command_name();
    std::string chosen(names[static_cast<std::size_t>(below(static_cast<int>(names.size())))]);
    // Half of the draws keep the real name; the others alter it by a trailing space, a changed
    // first letter or a prefix.
    switch (below(6)) {
      case 0:
        return chosen + " ";
      case 1:
        chosen[0] = 'P';
        return chosen;
      case 2:
        return "unknown_" + chosen;
      default:
        return chosen;
    }
  }

  // The arguments as the page's message would carry them: usually an
  // object, sometimes text that is not JSON at all, sometimes raw bytes.
  std::variant<Payload, std::string> payload() {
    switch (below(10)) {
      case 0:
        return Payload(Bytes{1, 2, 3});
      case 1:
        // 200 to 5199 opening brackets that are never closed, to try the parser on deep nesting.
        return std::string(static_cast<std::size_t>(below(5000)) + 200, '[');
      case 2: {
        std::string text = value().dump();
        // The + 1 lets the cut fall at the very end too, so some texts stay whole, and others come
        // out empty.
        return text.substr(0, static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1)));
      }
      case 3:
        return Payload(value());
      default: {
        // Six draws in ten end here, with up to five entries; a key drawn twice keeps its later
        // value.
        json object = json::object();
        for (int i = below(6); i > 0; --i) object[key()] = value();
        return Payload(object);
      }
    }
  }

 private:
  std::mt19937 random_;
};

TEST(MalformedCalls, AreEachAnsweredExactlyOnce) {
  const config::AccessTable access = probe_access();
  auto backend = std::make_shared<testing::TestBackend>();
  // Most calls name this window as their sender, so it has to exist.
  ASSERT_TRUE(backend->create_window({.label = "main", .address = "https://web.kovel.ir/app/media-video"}));
  // No outside program can be found, so no malformed call starts one.
  testing::Answers answers;
  // Declared outside the block because the answers are counted once more after the shell is gone.
  std::size_t sent = 0;
  {
    const testing::ScopedEnvironment no_programs{{{"PATH", "/nonexistent"}}};
    Shell shell(backend, access);
    shell.dispatcher().add(readers);
    for (const auto table : app::program_commands()) shell.dispatcher().add(table);
    // Without this, `p_state` would find no state and its lock would go untried.
    shell.states().manage(std::make_shared<Guarded<Tally>>());
    const auto origin = config::call_origin_of(url::parse("kovel-local://localhost/index.html").value());
    // A new seed for each run widens the coverage over time; the trace below prints it with any
    // failure.
    const std::uint32_t seed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Malformed malformed(seed);
    for (; sent < 20000; ++sent) {
      const std::string id = std::to_string(sent);
      auto payload = malformed.payload();
      // Text takes the same step as a page's message and is parsed first; payloads that are
      // already built go straight to the shell.
      if (auto* text = std::get_if<std::string>(&payload)) {
        auto parsed = parse_payload(*text);
        if (!parsed) {
          // The bridge answers a message it cannot read itself.
          answers.call(id, "p_text", json()).reply.reject(parsed.error());
          // The loop's step still counts this call, so its id takes part in the final check like
          // the rest.
          continue;
        }
        payload = Payload(std::move(parsed).value());
      }
      // One call in ten carries no window label at all.
      shell.invoke(answers.call(id, malformed.name(), std::get<Payload>(std::move(payload)),
                                malformed.below(10) == 0 ? std::optional<std::string>() : "main"),
                   origin);
    }
    // Some commands answer from other threads, so the wait has to end before the shell is
    // destroyed with the block.
    ASSERT_TRUE(answers.wait_for(sent));
  }
  EXPECT_EQ(answers.total(), sent);
  // The total alone could hide one call answered twice and another not at all, so each id is
  // checked by itself.
  for (std::size_t i = 0; i < sent; ++i) ASSERT_EQ(answers.times_answered(std::to_string(i)), 1u) << i;
}

}  // namespace
}  // namespace kovel::shell
