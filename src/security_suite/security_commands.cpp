/*
 * Answers the commands of the security suite's page, from scans and quarantine to firewall rules
 * and connections, as JSON objects or error texts. Handlers read their arguments first, then pass
 * family.run a lambda that works on the SecurityState they share and builds the answer; av_scan
 * instead asks family.admit and walks outside such a lambda. Quarantining reads a file once into
 * the state's store and records it under a name; listing, restoring and deleting then work from
 * that record. The table at the end ties the command names to the handlers and is what the rest of
 * the program gets to see.
 */
#include "security_suite/security_commands.h"

#include <algorithm>
#include <cstdlib>

#include "config/start_address.h"
#include "security_suite/connections.h"
#include "security_suite/firewall.h"
#include "security_suite/mirror_probe.h"
#include "security_suite/quarantine.h"
#include "security_suite/scan.h"
#include "security_suite/security_state.h"
#include "security_suite/test_file.h"
#include "shell/family_preamble.h"
#include "util/utf8.h"

namespace kovel::security_suite {
namespace {

using nlohmann::json;
using State = shell::Guarded<SecurityState>;

using shell::Caller;

// The commands that change files or the firewall act for the user: only the
// application's own page may call them.
constexpr shell::Family family{config::Panel::security_suite, "security suite: not the application's own page", busy};
// Shared by restore and delete, so that an unknown name gets the same answer from both.
constexpr std::string_view not_quarantined = "not quarantined";

// Handlers keep the returned pointer in a local for the whole call, because family.run is given
// the state by reference.
std::shared_ptr<State> state_of(shell::CommandContext& context) { return context.state<SecurityState>(state_key); }

// The count is that of the records in the state; the quarantine folder on disk is not looked at.
Result<json> status(shell::CommandContext& context) {
  const auto state = state_of(context);
  return family.run(context, Caller::any_page, *state, [](SecurityState& held) -> Result<json> {
    return json{{"quarantine_count", held.quarantine.size()},
                {"rt_dirs", held.rt_dirs},
                {"rt_on", held.rt_on},
                {"shield", held.shield}};
  });
}

// Sets the flag that status reports as rt_on, and answers with the folder list as it stands.
Result<json> rt_protect(shell::CommandContext& context) {
  const auto state = state_of(context);
  const bool on = context.args().boolean("on");
  return family.run(context, Caller::any_page, *state, [on](SecurityState& held) -> Result<json> {
    held.rt_on = on;
    return json{{"dirs", held.rt_dirs}, {"on", on}};
  });
}

Result<json> shield_folders(shell::CommandContext& context) {
  const auto state = state_of(context);
  return family.run(context, Caller::any_page, *state, [](SecurityState& held) -> Result<json> {
    return json{{"folders", held.shield}};
  });
}

Result<json> shield_add(shell::CommandContext& context) {
  const auto state = state_of(context);
  // Not const, since the lambda moves it into the list.
  std::string folder = context.args().text("folder");
  return family.run(context, Caller::any_page, *state, [&folder](SecurityState& held) -> Result<json> {
    // A folder already listed is no error: the list stays as it is and is answered whole. Folders
    // are compared as given, so "/a" and "/a/" become two entries.
    if (std::find(held.shield.begin(), held.shield.end(), folder) == held.shield.end())
      held.shield.push_back(std::move(folder));
    return json{{"folders", held.shield}};
  });
}

Result<json> shield_remove(shell::CommandContext& context) {
  const auto state = state_of(context);
  const std::string folder = context.args().text("folder");
  return family.run(context, Caller::any_page, *state, [&folder](SecurityState& held) -> Result<json> {
    // Removing a folder that is not listed changes nothing and still answers the list.
    std::erase(held.shield, folder);
    return json{{"folders", held.shield}};
  });
}

// HOME as it is, or "." when it is unset or not UTF-8.
std::string home_root() {
  const char* home = std::getenv("HOME");
  // The root goes back in the JSON answer, and nlohmann's dump throws by default on text that is
  // not UTF-8.
  if (!home || !utf8::is_valid(home)) return ".";
  return home;
}

Result<json> av_scan(shell::CommandContext& context) {
  const auto state = state_of(context);
  const std::string mode = context.args().text("mode");
  const std::optional<std::string> path = context.args().optional_text("path");
  // Has to come before the walk, since without family.run nothing else here checks the caller.
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  std::string root;
  if (mode == "full" || mode == "quick") {
    root = home_root();
  } else if (mode == "custom") {
    // Without a path, a custom scan starts at the working directory.
    root = path.value_or(".");
  } else {
    // Modes are matched exactly, so "Full" ends here too, before anything is walked.
    return error("unknown scan mode");
  }
  ScanTally tally;
  // The root need not be a folder: a plain file gives scanned 1, and so does a path that does not
  // exist, as scan_tree counts what it cannot examine as a file.
  scan_tree(root, tally);
  // Taken before the hits are moved into the answer, which leaves tally.hits empty.
  const std::size_t infected = tally.hits.size();
  return json{{"files", std::move(tally.hits)},
              {"infected", infected},
              {"mode", mode},
              {"root", root},
              {"scanned", tally.scanned}};
}

// Tests the entries directly in the folder: two files and one sub-folder give scanned 3, with the
// sub-folder counted but not entered. Here "infected" is the list of hits, whereas av_scan answers
// a number under that key and puts the hits under "files".
Result<json> usb_scan(shell::CommandContext& context) {
  const auto state = state_of(context);
  const std::string path = context.args().text("path");
  return family.run(context, Caller::any_page, *state, [&path](SecurityState&) -> Result<json> {
    ScanTally tally;
    scan_top_level(path, tally);
    return json{{"infected", std::move(tally.hits)}, {"path", path}, {"scanned", tally.scanned}};
  });
}

Result<json> download_check(shell::CommandContext& context) {
  const auto state = state_of(context);
  const std::string path = context.args().text("path");
  return family.run(context, Caller::any_page, *state, [&path](SecurityState&) -> Result<json> {
    const auto signature = eicar_test(path);
    // No match is a normal answer, with infected false and signature null. Both branches of the
    // choice are wrapped in json because they must have one type.
    return json{{"infected", signature.has_value()},
                {"path", path},
                {"signature", signature ? json(*signature) : json(nullptr)}};
  });
}

Result<json> av_quarantine(shell::CommandContext& context) {
  const auto state = state_of(context);
  std::string path = context.args().text("path");
  return family.run(context, Caller::own_page, *state, [&path](SecurityState& held) -> Result<json> {
    // The bytes go into the store held by the state, so this has to run inside the lambda. A
    // failed read returns before any copy or record is made.
    auto content = read_quarantined(path, held.kept);
    if (!content) return error(content.error());
    // The name is the key of the record, and it is the last component alone: "/tmp/a.bin" and
    // "/srv/a.bin" both become "a.bin", and the later one replaces the record and the copy of the
    // earlier.
    const std::string name = quarantine_name(path);
    // Read now, because content is moved into the record before the answer is built.
    const std::uint64_t size = content->size();
    // The copy is made from the bytes read, never by reading the file again.
    (void)keep_copy(name, *content);
    // The record owns the bytes that a restore writes back, so a failed folder copy does not fail
    // the command. The path is copied here, as the answer below still needs it.
    held.quarantine.insert_or_assign(name, QuarantineRecord{path, std::move(content).value()});
    return json{{"original", std::move(path)}, {"quarantined", name}, {"size", size}};
  });
}

Result<json> av_quarantine_list(shell::CommandContext& context) {
  const auto state = state_of(context);
  return family.run(context, Caller::any_page, *state, [](SecurityState& held) -> Result<json> {
    json items = json::array();
    // The size is that of the kept bytes, whatever lies at the original path by now.
    for (const auto& [name, record] : held.quarantine)
      items.push_back({{"name", name}, {"original", record.original}, {"size", record.content.size()}});
    return json{{"items", std::move(items)}};
  });
}

Result<json> av_quarantine_restore(shell::CommandContext& context) {
  const auto state = state_of(context);
  const std::string name = context.args().text("name");
  // The caller picks a name, never a destination: the bytes go to the path recorded when the file
  // was quarantined. A regular file found there is replaced and its permission bits kept; anything
  // else there, such as a link or a folder, makes the restore fail. The page gets one text for
  // every such failure.
  return family.run(context, Caller::own_page, *state, [&name](SecurityState& held) -> Result<json> {
    const auto record = held.quarantine.find(name);
    if (record == held.quarantine.end()) return error(std::string(not_quarantined));
    // A failed restore keeps the record, so the bytes are not lost with it.
    if (!write_back(record->second.original, record->second.content)) return error("cannot restore");
    // Built before the erase, which ends the life of the record it reads the path from.
    json answer{{"restored", name}, {"to", record->second.original}};
    held.quarantine.erase(record);
    return answer;
  });
}

Result<json> av_quarantine_delete(shell::CommandContext& context) {
  const auto state = state_of(context);
  const std::string name = context.args().text("name");
  return family.run(context, Caller::own_page, *state, [&name](SecurityState& held) -> Result<json> {
    // Erasing by key gives the number of records removed, so deleting the same name twice succeeds
    // once and then reports an error.
    if (held.quarantine.erase(name) == 0) return error(std::string(not_quarantined));
    return json{{"deleted", name}};
  });
}

Result<json> fw_rules(shell::CommandContext& context) {
  const auto state = state_of(context);
  return family.run(context, Caller::any_page, *state, [](SecurityState&) -> Result<json> {
    auto rules = firewall_rules();
    if (!rules) return error(rules.error());
    return json{{"engine", "netsh"}, {"rules", std::move(rules).value()}};
  });
}

Result<json> fw_set_rule(shell::CommandContext& context) {
  const auto state = state_of(context);
  const std::string name = context.args().text("name");
  const std::string action = context.args().text("action");
  (void)context.args().optional_u16("port");  // checked, but the rule names no port
  return family.run(context, Caller::own_page, *state, [&](SecurityState&) -> Result<json> {
    // Checked before the rule is added, so a refused name leaves the firewall as it was.
    if (auto checked = check_rule_name(name); !checked) return error(checked.error());
    // The answer reports this verb, the one the rule was added with, and not the action text that
    // was sent.
    const std::string_view verb = rule_verb(action);
    if (auto added = add_inbound_rule(name, verb); !added) return error(added.error());
    return json{{"action", verb}, {"engine", "netsh"}, {"set", name}};
  });
}

Result<json> net_inspect(shell::CommandContext& context) {
  const auto state = state_of(context);
  return family.run(context, Caller::any_page, *state, [](SecurityState&) -> Result<json> {
    return json{{"connections", inspect_connections("/proc")}, {"engine", "netstat"}};
  });
}

Result<json> av_update(shell::CommandContext& context) {
  const auto state = state_of(context);
  return family.run(context, Caller::any_page, *state, [](SecurityState&) -> Result<json> {
    // Taken once, so that the mirror named in the answer is the one that was probed.
    const std::string mirror = mirror_address();
    const bool online = probe_mirror(mirror);
    return json{{"message", online ? "signatures updated" : "offline \u2014 last signatures kept"},
                {"mirror", mirror},
                {"online", online}};
  });
}

// The commands that only echo: nothing of them is kept.
template <const char* key, const char* answer_key>
Result<json> echo(shell::CommandContext& context) {
  // With path_key and added_key, a call whose path is "/a" answers {"added": "/a"}.
  const auto state = state_of(context);
  const std::string value = context.args().text(key);
  return family.run(context, Caller::any_page, *state, [&value](SecurityState&) -> Result<json> {
    return json{{answer_key, value}};
  });
}

template <const char* answer_key>
Result<json> empty_list(shell::CommandContext& context) {
  const auto state = state_of(context);
  return family.run(context, Caller::any_page, *state, [](SecurityState&) -> Result<json> {
    // The array is spelled out because an empty pair of braces would become null, and the page
    // would get no list.
    return json{{answer_key, json::array()}};
  });
}

Result<json> schedule_add(shell::CommandContext& context) {
  const auto state = state_of(context);
  const std::string mode = context.args().text("mode");
  const std::string time = context.args().text("time");
  return family.run(context, Caller::any_page, *state, [&](SecurityState&) -> Result<json> {
    // The inner braces become an object of their own: {"added": {"mode": ..., "time": ...}}. Both
    // texts go back as they came, and the time is not parsed.
    return json{{"added", {{"mode", mode}, {"time", time}}}};
  });
}

// These are named arrays because a string literal cannot be a template argument, while the address
// of a constexpr array at namespace scope can.
constexpr char path_key[] = "path";
constexpr char id_key[] = "id";
constexpr char added_key[] = "added";
constexpr char removed_key[] = "removed";
constexpr char paths_key[] = "paths";
constexpr char items_key[] = "items";
constexpr char events_key[] = "events";

// Every command runs on the blocking pool: those that scan, copy, read /proc
// or run a program wait on the outside, and the others wait for the lock
// those hold.
constexpr shell::CommandSpec commands[] = {
    {"status", shell::Runner::blocking, status},
    {"rt_protect", shell::Runner::blocking, rt_protect},
    {"shield_folders", shell::Runner::blocking, shield_folders},
    {"shield_add", shell::Runner::blocking, shield_add},
    {"shield_remove", shell::Runner::blocking, shield_remove},
    {"av_scan", shell::Runner::blocking, av_scan},
    {"usb_scan", shell::Runner::blocking, usb_scan},
    {"download_check", shell::Runner::blocking, download_check},
    {"av_quarantine", shell::Runner::blocking, av_quarantine},
    {"av_quarantine_list", shell::Runner::blocking, av_quarantine_list},
    {"av_quarantine_restore", shell::Runner::blocking, av_quarantine_restore},
    {"av_quarantine_delete", shell::Runner::blocking, av_quarantine_delete},
    {"fw_rules", shell::Runner::blocking, fw_rules},
    {"fw_set_rule", shell::Runner::blocking, fw_set_rule},
    {"net_inspect", shell::Runner::blocking, net_inspect},
    {"av_update", shell::Runner::blocking, av_update},
    {"exclusion_add", shell::Runner::blocking, echo<path_key, added_key>},
    {"exclusion_remove", shell::Runner::blocking, echo<path_key, removed_key>},
    {"exclusions", shell::Runner::blocking, empty_list<paths_key>},
    {"schedule_add", shell::Runner::blocking, schedule_add},
    {"schedule_remove", shell::Runner::blocking, echo<id_key, removed_key>},
    {"schedule", shell::Runner::blocking, empty_list<items_key>},
    {"history", shell::Runner::blocking, empty_list<events_key>},
};

}  // namespace

// The span points at a table that lives as long as the program, so callers may keep it. A handler
// is reached through its row there, and a new one needs a row of its own.
std::span<const shell::CommandSpec> security_suite_commands() { return commands; }

}  // namespace kovel::security_suite
