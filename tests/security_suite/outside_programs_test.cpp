// The suite's outside programs and kernel tables: netsh's rule listing and
// rule argv, the mirror probe through curl, and the connections read from a
// fixture /proc tree and from real loopback sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "config/build_settings.h"

#include "platform/unique_fd.h"
#include "security_suite/connections.h"
#include "security_suite/firewall.h"
#include "security_suite/fixture_folder.h"
#include "security_suite/mirror_probe.h"
#include "security_suite/outside_output.h"
#include "support/environment.h"
#include "support/stand_ins.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;
using kovel::testing::Argv;
using kovel::testing::ProgramDirectory;
using kovel::testing::ScopedEnvironment;
using nlohmann::json;
using testing::FixtureFolder;

// An empty line in the middle is kept, but a line feed at the very end opens no further line. A
// carriage return goes only when it stands right before the line feed, so "a\rb" stays whole. A
// byte that is not UTF-8 becomes U+FFFD, the bytes ef bf bd, so that the text can go into JSON.
TEST(OutputLines, SplitAtLineFeedsAndDropTheirCarriageReturns) {
  EXPECT_EQ(output_lines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(output_lines("a\r\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(output_lines("a\rb\n"), (std::vector<std::string>{"a\rb"}));
  EXPECT_EQ(output_lines("\xff\n"), (std::vector<std::string>{"\xef\xbf\xbd"}));
  EXPECT_TRUE(output_lines("").empty());
}

TEST(NetshRules, KeepEveryWholeTrimmedRuleNameLine) {
  // Each line tests one rule: blanks inside a line are kept while those around it are trimmed, the
  // prefix is matched with its case, a bad byte is replaced, and the last line counts although no
  // line feed ends it.
  const std::string listing =
      "\r\nRule Name:                            Core Networking - DNS (UDP-Out)\r\n"
      "----------------------------------------------------------------------\r\n"
      "Enabled:                              Yes\r\n"
      "\r\n  Rule Name:   caf\xe9 \r\n"
      "rule name: not this one\r\n"
      "Rule Name:\tlast";
  EXPECT_EQ(parse_netsh_rules(listing),
            json::parse(R"json([{"name": "Rule Name:                            Core Networking - DNS (UDP-Out)"},
                            {"name": "Rule Name:   caf\ufffd"},
                            {"name": "Rule Name:\tlast"}])json"));
  // No rules give an empty array and not null, so the caller can loop over the result either way.
  EXPECT_EQ(parse_netsh_rules(""), json::array());
}

// The action's text does not reach netsh; it merely picks one of two fixed words. Anything but the
// exact "allow" gives "block", including "allow " with a blank at its end.
TEST(NetshRules, MapTheActionToAFixedVerb) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"allow", "allow"}, {"Allow", "block"}, {"block", "block"}, {"", "block"}, {"allow ", "block"}};
  for (const auto& [action, verb] : cases) EXPECT_EQ(rule_verb(action), verb) << action;
}

TEST(NetshRules, RefuseNamesThatNetshWouldReadAsMoreThanAName) {
  // Spaces, letters beyond ASCII and an apostrophe are all fine in a name; of the quotes it is the
  // double one that is refused below.
  for (const std::string_view name : {"Block 4444", "قانون", "a-b_c.d", "it's"})
    EXPECT_TRUE(check_rule_name(name)) << name;
  // The last name ends in U+0085, a control character written as the two bytes c2 85. Neither byte
  // is an ASCII control character, so the check has to look at whole characters and not at single
  // bytes.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"", "firewall rule name is empty"},
      {"x dir=out", "firewall rule name may not hold \"=\", a quote or control characters"},
      {"x\" action=allow", "firewall rule name may not hold \"=\", a quote or control characters"},
      {"line\nbreak", "firewall rule name may not hold \"=\", a quote or control characters"},
      {"tab\there", "firewall rule name may not hold \"=\", a quote or control characters"},
      {"c1\xc2\x85", "firewall rule name may not hold \"=\", a quote or control characters"},
  };
  for (const auto& [name, text] : refused) {
    const auto checked = check_rule_name(name);
    // Stops here if the name was accepted, since there would be no error text to read on the next
    // line.
    ASSERT_FALSE(checked) << name;
    EXPECT_EQ(checked.error(), text);
  }
}

TEST(NetshRules, RunNetshWithOneArgumentEach) {
  ProgramDirectory programs(ProgramDirectory::Search::only);
  programs.add_stand_in("netsh");
  const FixtureFolder folder;
  {
    const ScopedEnvironment rules(
        {{"KOVEL_NETSH_RULES", folder.write("rules", "Rule Name: one\nEnabled: Yes\nRule Name: two\n").string()}});
    EXPECT_EQ(*firewall_rules(), json::parse(R"([{"name": "Rule Name: one"}, {"name": "Rule Name: two"}])"));
  }
  ASSERT_TRUE(add_inbound_rule("Block port 4444", "block"));
  EXPECT_EQ(programs.runs(), (std::vector<Argv>{{"netsh", "advfirewall", "firewall", "show", "rule"},
                                                {"netsh", "advfirewall", "firewall", "add", "rule",
                                                 "name=", "Block port 4444", "dir=in", "action=", "block"}}));

  const auto denied = [] {
    const ScopedEnvironment refused({{"KOVEL_NETSH_DENIED", std::string("1")}});
    return add_inbound_rule("x", "allow");
  }();
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(),
            "netsh could not add the rule (exit code 1): The requested operation requires elevation (Run as "
            "administrator).");

  programs.remove("netsh");
  const auto missing = add_inbound_rule("x", "allow");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "program not found");
  // A missing netsh gives a value with no rules, not an error, unlike the addition just above.
  EXPECT_EQ(*firewall_rules(), json::array());
}

TEST(MirrorProbe, IsOnlineOnlyOnExactly200) {
  // White space around the status is dropped before the comparison, and then the whole text has to
  // match: "2000" and "200 OK" both begin with 200 and still count as offline, and so does a
  // redirect.
  const std::pair<std::string_view, bool> cases[] = {
      {"200", true}, {"200\n", true}, {" 200\r\n", true}, {"404", false}, {"000", false},
      {"", false},   {"2000", false}, {"200 OK", false},  {"301", false},
  };
  for (const auto& [output, online] : cases) EXPECT_EQ(is_online(output), online) << output;
  EXPECT_EQ(mirror_address(), "https://" + std::string(config::web_host) + "/clamav");
}

TEST(MirrorProbe, RunsCurlWithoutTheUsersConfiguration) {
  ProgramDirectory programs(ProgramDirectory::Search::only);
  programs.add_stand_in("curl");
  const std::string address = "https://mirror.example/clamav";
  const std::pair<const char*, bool> statuses[] = {{"200\n", true}, {"200", true}, {"404", false}, {"000", false}};
  for (const auto& [status, online] : statuses) {
    const ScopedEnvironment answer({{"KOVEL_CURL_STATUS", std::string(status)}});
    EXPECT_EQ(probe_mirror(address), online) << status;
  }
  // The place of -q matters: curl leaves out the user's configuration file only if this is its
  // first argument. The body is thrown away and the status code printed instead, so the output is
  // the bare text that is_online compares.
  const Argv expected = {"curl", "-q", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5", address};
  const std::vector<Argv> runs = programs.runs();
  // One run for each status in the table. Without this check the loop below would pass on an empty
  // log.
  ASSERT_EQ(runs.size(), 4u);
  for (const Argv& run : runs) EXPECT_EQ(run, expected);

  programs.remove("curl");
  EXPECT_FALSE(probe_mirror(address));
}

// Gone, or a zombie that nobody here reaps, within a second.
bool ends_soon(pid_t pid) {
  // 100 looks with 10 ms between them, about one second in all.
  for (int i = 0; i < 100; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text(std::istreambuf_iterator<char>(stat), {});
    // A program's name may itself contain ") ", so the last one is searched for; the state letter
    // follows it. In "42 (sleep) S 1" it is found at index 9, and index 11 holds the S. If the
    // process is gone the file cannot be read, the text is empty, and that counts as ended.
    const std::size_t name_end = text.rfind(") ");
    if (name_end == std::string::npos || text.size() < name_end + 3) return true;
    if (const char state = text[name_end + 2]; state == 'Z' || state == 'X') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// netsh and curl that hang with a helper in their group, or that print
// without end: each run ends at its limit, with a text that says which.
TEST(OutsidePrograms, EndAtTheirDeadlineOrOutputCapWithTheirGroup) {
  // Made without Search::only, because the scripts below call sleep and cat themselves.
  const ProgramDirectory programs;
  const FixtureFolder marks;
  const fs::path helper_pid = marks / "helper";
  // The shell starts a sleep in the background, writes down its pid and waits for it. Ending the
  // shell alone would leave the sleep running, which is what the check on the helper looks for.
  const std::string hangs = fmt::format("#!/bin/sh\nsleep 30 &\necho $! > '{}'\nwait\n", helper_pid.string());
  const std::string floods = "#!/bin/sh\nexec cat /dev/zero\n";
  // The same two numbers appear in the expected texts: 300 ms, and 64 * 1024 = 65536 bytes.
  const platform::CaptureLimits limits{std::chrono::milliseconds(300), 64 * 1024};
  const std::string late = "netsh did not finish within 300 ms";
  const std::string flooded = "netsh wrote more than 65536 bytes of output";

  struct Case {
    const char* what;
    bool hangs;                                       // else it floods
    std::function<std::optional<std::string>()> run;  // the failure's text; nothing when it gave none
    std::optional<std::string> text;
  };
  const auto rules = [&] {
    const auto listed = firewall_rules(limits);
    return listed ? std::nullopt : std::optional(listed.error());
  };
  const auto add = [&] {
    const auto added = add_inbound_rule("x", "block", limits);
    return added ? std::nullopt : std::optional(added.error());
  };
  // The probe answers with a plain yes or no and has no error text, so a failed run gives nothing.
  // A wrong "online" becomes a text that does not match the empty expectation.
  const auto probe = [&]() -> std::optional<std::string> {
    if (probe_mirror("https://mirror.example/clamav", limits)) return "online";
    return std::nullopt;
  };
  const Case cases[] = {
      {"fw_rules, hung", true, rules, late},   {"fw_rules, flooding", false, rules, flooded},
      {"fw_set_rule, hung", true, add, late},  {"fw_set_rule, flooding", false, add, flooded},
      {"mirror probe, hung", true, probe, {}}, {"mirror probe, flooding", false, probe, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the pid left by the case before, so that the one read below belongs to this run.
    fs::remove(helper_pid);
    programs.write("netsh", c.hangs ? hangs : floods);
    programs.write("curl", c.hangs ? hangs : floods);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(c.run(), c.text);
    // Well above the 300 ms limit, to allow for a slow machine, and far below the 30 seconds that
    // the helper sleeps.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    if (!c.hangs) continue;
    // Stays 0 if the script wrote no pid, and the assertion then stops the test before it looks
    // for a process that does not exist.
    pid_t helper = 0;
    std::ifstream(helper_pid) >> helper;
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(ends_soon(helper)) << "what it started in its group ended with it";
  }
}

TEST(SocketAddress, ReadsTheKernelsHexAsThisMachineHoldsIt) {
  // The kernel prints the address as one 32-bit number in the machine's own byte order, and
  // formatting the same number here gives the same digits: "0100007F" on a little-endian machine.
  // The port is plain hex, so 1F90 is 4096 + 3840 + 144 = 8080.
  std::uint32_t loopback = htonl(INADDR_LOOPBACK);
  const std::string loopback_hex = fmt::format("{:08X}", loopback);
  EXPECT_EQ(socket_address(loopback_hex + ":1F90", false), "127.0.0.1:8080");
  in6_addr one{};
  one.s6_addr[15] = 1;
  std::string ipv6_hex;
  // An IPv6 address is printed as four such numbers, each in the machine's byte order, so the
  // bytes are copied and formatted four at a time and not as one run of 32 digits.
  for (int word = 0; word < 4; ++word) {
    std::uint32_t value;
    std::memcpy(&value, one.s6_addr + word * 4, 4);
    ipv6_hex += fmt::format("{:08X}", value);
  }
  EXPECT_EQ(socket_address(ipv6_hex + ":0050", true), "[::1]:80");
  // The cases are no text, no colon, no port, a port that is not hex, an address of six digits
  // instead of eight, and port 10000 in hex, which is 65536 and one too large.
  for (const std::string_view bad : {"", "0100007F", "0100007F:", "0100007F:XYZ", "01007F:0050", "0100007F:10000"})
    EXPECT_FALSE(socket_address(bad, false)) << bad;
  EXPECT_FALSE(socket_address(loopback_hex + ":0050", true)) << "an IPv4 field in the IPv6 table";
}

// Rows as the kernel writes them, with this machine's byte order.
std::string table_row(int slot, const std::string& local, const std::string& remote, const char* state,
                      unsigned long inode) {
  // Only the fields that the tests vary are filled in; the others are fixed but must stay, since
  // the inode is found by its place as the tenth field.
  return fmt::format(
      "{:4}: {} {} {} 00000000:00000000 00:00000000 00000000  1000        0 {} 1 0000000000000000 20 "
      "4 30 10 -1\n",
      slot, local, remote, state, inode);
}

std::string ipv4_field(const char* address, std::uint16_t port) {
  in_addr parsed{};
  inet_pton(AF_INET, address, &parsed);
  return fmt::format("{:08X}:{:04X}", parsed.s_addr, port);
}

TEST(InspectConnections, ListsEstablishedRowsWithTheirProcessFromAFixtureTree) {
  const FixtureFolder proc;
  const std::string heading =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  // Of the four rows just the two with state 01 are expected in the answer, and the line that is
  // no row is passed over without spoiling the rest.
  proc.write("net/tcp", heading + table_row(0, ipv4_field("0.0.0.0", 22), ipv4_field("0.0.0.0", 0), "0A", 100) +
                            table_row(1, ipv4_field("10.0.0.5", 22), ipv4_field("10.0.0.9", 50000), "01", 200) +
                            table_row(2, ipv4_field("10.0.0.5", 443), ipv4_field("10.0.0.7", 40000), "01", 300) +
                            table_row(3, ipv4_field("10.0.0.5", 80), ipv4_field("10.0.0.8", 1), "06", 400) +
                            "garbage line\n");
  proc.write("net/tcp6", heading);
  fs::create_directories(proc / "42/fd");
  fs::create_directories(proc / "7/fd");
  fs::create_directories(proc / "self/fd");
  // These links point at nothing, like the kernel's own; what counts is their text, which carries
  // the inode that ties a descriptor to a row of the table.
  fs::create_symlink("socket:[200]", proc / "42/fd/3");
  fs::create_symlink("socket:[200]", proc / "7/fd/9");  // shared after a fork: the lowest pid
  // Holds the number of the third row, but as a pipe. It must not be taken for that socket, so the
  // connection is listed with an empty pid.
  fs::create_symlink("pipe:[300]", proc / "42/fd/4");
  fs::create_symlink("socket:[999]", proc / "self/fd/5");
  // Pid 7 wins over 42 as the lower number; compared as text, "42" would come first.
  EXPECT_EQ(inspect_connections(proc.path()), json::parse(R"([
      {"local": "10.0.0.5:22", "pid": "7", "remote": "10.0.0.9:50000"},
      {"local": "10.0.0.5:443", "pid": "", "remote": "10.0.0.7:40000"}])"));

  const FixtureFolder empty;
  EXPECT_EQ(inspect_connections(empty.path()), json::array()) << "no tables at all";
}

// A connected pair on the loopback: both ends are listed with this process's pid.
void expect_own_connection(int family) {
  platform::UniqueFd listener(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Skips and failed assertions return from the function they stand in, which is why this helper
  // returns void.
  if (!listener) GTEST_SKIP() << "no socket of this family";
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof ipv4;
  } else {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_addr = in6addr_loopback;
    length = sizeof ipv6;
  }
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) GTEST_SKIP() << "no loopback";
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  // The bind asked for port 0, so the port that the kernel chose is read back into the same
  // address before the client connects to it.
  ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  platform::UniqueFd client(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
  // Until it is accepted, the server's end has no descriptor in this process, so no pid could be
  // found for it. The descriptor is kept open until after the tables have been read.
  platform::UniqueFd server(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(server);

  sockaddr_storage client_address{};
  socklen_t client_length = sizeof client_address;
  ASSERT_EQ(::getsockname(client.get(), reinterpret_cast<sockaddr*>(&client_address), &client_length), 0);
  const auto port_of = [&](const sockaddr_storage& a) {
    return ntohs(family == AF_INET ? reinterpret_cast<const sockaddr_in&>(a).sin_port
                                   : reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  };
  const std::string host = family == AF_INET ? "127.0.0.1" : "[::1]";
  const std::string server_end = fmt::format("{}:{}", host, port_of(address));
  const std::string client_end = fmt::format("{}:{}", host, port_of(client_address));
  const std::string pid = std::to_string(::getpid());

  const json connections = inspect_connections("/proc");
  const auto listed = [&](const std::string& local, const std::string& remote) {
    // Compares whole objects, so both addresses and the pid must match. Counting instead of
    // searching also catches a connection that is listed twice.
    return std::count(connections.begin(), connections.end(), json{{"local", local}, {"pid", pid}, {"remote", remote}});
  };
  // The two ends are two rows of the table with local and remote swapped, and both belong to this
  // process.
  EXPECT_EQ(listed(client_end, server_end), 1) << connections.dump();
  EXPECT_EQ(listed(server_end, client_end), 1) << connections.dump();
}

TEST(InspectConnections, FindsRealLoopbackConnectionsAndTheirProcess) {
  // A skip or a failed assertion leaves just the helper, so IPv6 is still tried when IPv4 did not
  // get through.
  expect_own_connection(AF_INET);
  expect_own_connection(AF_INET6);
}

}  // namespace
}  // namespace kovel::security_suite
