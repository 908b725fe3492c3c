// The snapshot over fixture trees with an injected clock: rates between two
// snapshots, the virtual interfaces, processor and system objects.
#include "system_monitor/snapshot.h"

#include <gtest/gtest.h>

#include "system_monitor/fixture_tree.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;
using testing::FixtureTree;
using Clock = std::chrono::steady_clock;

// An interface folder under devices/<where>/net/<name>, linked from class/net.
void add_interface(const FixtureTree& sys, const std::string& where, const std::string& name, std::uint64_t received) {
  // The real folder lies under devices, and class/net holds just a link to it, as in sysfs. Where
  // the link leads is therefore what tells a device on a bus from one under devices/virtual.
  const std::string device = "devices/" + where + "/net/" + name;
  sys.write(device + "/operstate", "up\n");
  sys.write(device + "/address", "02:00:00:00:00:01\n");
  sys.write(device + "/statistics/rx_bytes", std::to_string(received) + "\n");
  sys.write(device + "/statistics/tx_bytes", "0\n");
  // A relative link is resolved from the folder that holds it, so two steps up from class/net
  // reach the root of the tree.
  sys.link("class/net/" + name, "../../" + device);
}

// Time stands still here unless a test adds to now_, so rates come out as exact numbers rather
// than as ranges.
class SnapshotTest : public ::testing::Test {
 protected:
  // These counters are the baseline that later figures are measured against. The cpu line says 20
  // busy ticks of 100, and a test that rewrites stat gets the usage of the difference, not of the
  // totals.
  SnapshotTest()
      : proc_{{{"stat", "cpu 10 0 10 80 0 0 0 0\ncpu0 5 0 5 40 0 0 0 0\ncpu1 5 0 5 40 0 0 0 0\nbtime 1700000000\n"},
               {"meminfo", "MemTotal: 1000 kB\nMemAvailable: 400 kB\nSwapTotal: 100 kB\nSwapFree: 100 kB\n"},
               {"uptime", "50.5 10.0\n"},
               {"loadavg", "1.00 0.50 0.25 1/100 99\n"},
               {"self/mountinfo", ""},
               {"sys/kernel/hostname", "fixture-host\n"},
               {"sys/kernel/osrelease", "6.1.0-test\n"},
               {"cpuinfo", "processor\t: 0\nmodel name\t: Fixture CPU\n"}}},
        etc_{{{"os-release", "NAME=\"Fixture Linux\"\nPRETTY_NAME=\"Fixture Linux 12 (test)\"\nVERSION_ID=\"12\"\n"}}} {
    // The 100 bytes are the starting count for the first rate. The other four interfaces carry no
    // traffic and differ in name and place, to try the rule for virtual ones.
    add_interface(sys_, "pci0000:00/0000:00:1f.6", "eth0", 100);
    add_interface(sys_, "pci0000:00/0000:00:1f.7", "vEthernet (Default Switch)", 0);
    add_interface(sys_, "pci0000:00/0000:00:1f.8", "My Loopback Adapter", 0);
    add_interface(sys_, "pci0000:00/0000:00:1f.9", "VETHERNET-upper", 0);
    add_interface(sys_, "virtual", "docker0", 0);
  }

  // The clock reads now_ through this fixture, so a state must not outlive the test that made it.
  // Creating the state also takes the first reading, which is why a test can move the clock and
  // get a rate from its first snapshot.
  SysmonState create() {
    return create_sysmon_state({proc_.path(), sys_.path(), etc_.path(), "/dev"}, [this] { return now_; });
  }

  FixtureTree proc_, sys_, etc_;
  Clock::time_point now_ = Clock::now();
};

// Looks interfaces up by name, so the tests don't depend on the order of the list. The values are
// copies and stay valid after the snapshot they came from is gone.
std::map<std::string, json> by_name(const json& networks) {
  std::map<std::string, json> named;
  for (const json& network : networks) named[network["name"].get<std::string>()] = network;
  return named;
}

TEST_F(SnapshotTest, RatesCoverTheTimeSinceThePreviousSnapshotAtLeastAMillisecond) {
  SysmonState state = create();
  // The clock must move before the snapshot is taken: (300 - 100) bytes over 2 s give 100 per
  // second.
  now_ += std::chrono::seconds(2);
  sys_.write("devices/pci0000:00/0000:00:1f.6/net/eth0/statistics/rx_bytes", "300\n");
  auto eth0 = by_name(system_snapshot(state)["networks"])["eth0"];
  EXPECT_EQ(eth0["rx_per_s"], 100) << "200 bytes in 2 s since creation";
  EXPECT_EQ(eth0["rx_total"], 300);
  EXPECT_EQ(eth0["tx_per_s"], 0);

  // One byte in 10 microseconds would be 100000 per second. With the time raised to 1 ms it is 1 /
  // 0.001 = 1000.
  now_ += std::chrono::microseconds(10);
  sys_.write("devices/pci0000:00/0000:00:1f.6/net/eth0/statistics/rx_bytes", "301\n");
  eth0 = by_name(system_snapshot(state)["networks"])["eth0"];
  EXPECT_EQ(eth0["rx_per_s"], 1000) << "closer than 1 ms counts as 1 ms";

  now_ += std::chrono::seconds(1);
  sys_.write("devices/pci0000:00/0000:00:1f.6/net/eth0/statistics/rx_bytes", "5\n");  // the counter was reset
  // The counter fell from 301 to 5. An unsigned difference would wrap to a huge rate, so the rate
  // must be 0 while the total follows the new count.
  eth0 = by_name(system_snapshot(state)["networks"])["eth0"];
  EXPECT_EQ(eth0["rx_per_s"], 0);
  EXPECT_EQ(eth0["rx_total"], 5);

  now_ += std::chrono::seconds(1);
  // Removes the device folder but leaves the link in class/net pointing nowhere, so the name can
  // still be listed while its counters can't be read.
  std::filesystem::remove_all(sys_ / "devices/pci0000:00/0000:00:1f.6/net/eth0");
  eth0 = by_name(system_snapshot(state)["networks"])["eth0"];
  EXPECT_EQ(eth0["rx_total"], 5) << "a vanished interface keeps its last figures";
}

TEST_F(SnapshotTest, VirtualByNameOrByTheKernelsVirtualDevices) {
  SysmonState state = create();
  const auto networks = by_name(system_snapshot(state)["networks"]);
  // Must hold before the lookups below, since at() throws for a name that isn't there.
  ASSERT_EQ(networks.size(), 5u);
  EXPECT_FALSE(networks.at("eth0")["virtual"]);
  EXPECT_TRUE(networks.at("vEthernet (Default Switch)")["virtual"]);
  EXPECT_TRUE(networks.at("My Loopback Adapter")["virtual"]);
  // The name check minds upper and lower case: vEthernet counts as virtual, VETHERNET does not,
  // and this device sits on a bus.
  EXPECT_FALSE(networks.at("VETHERNET-upper")["virtual"]);
  // Nothing in the name docker0 matters here; it is virtual because its folder is under
  // devices/virtual.
  EXPECT_TRUE(networks.at("docker0")["virtual"]);
}

TEST_F(SnapshotTest, ProcessorMemoryAndSystemObjects) {
  SysmonState state = create();
  // Written after the state took its baseline. Overall 100 ticks pass, 20 of them busy: 20 %. The
  // first core gains 10 busy ticks and no idle ones: 100 %. The second gains 10 busy and 40 idle:
  // 20 %. The cpu line is deliberately not the sum of the cores, which would give 20 of 60.
  proc_.write("stat", "cpu 20 0 20 160 0 0 0 0\ncpu0 15 0 5 40 0 0 0 0\ncpu1 5 0 15 80 0 0 0 0\nbtime 1700000000\n");
  const json snapshot = system_snapshot(state);
  const json& cpu = snapshot["cpu"];
  EXPECT_EQ(cpu["brand"], "Fixture CPU");
  EXPECT_EQ(cpu["logical"], 2);
  EXPECT_FLOAT_EQ(cpu["usage"].get<float>(), 20);
  EXPECT_FLOAT_EQ(cpu["cores"][0]["usage"].get<float>(), 100);
  EXPECT_FLOAT_EQ(cpu["cores"][1]["usage"].get<float>(), 20);
  EXPECT_EQ(cpu["mhz"], 0);
  EXPECT_EQ(cpu["physical"], nullptr) << "no topology in the fixture";
  // The files count in kB of 1024 bytes: 1000 kB is 1024000 and 400 kB is 409600. Used is total
  // less available, 614400.
  EXPECT_EQ(
      snapshot["memory"],
      json({{"available", 409600}, {"swap_total", 102400}, {"swap_used", 0}, {"total", 1024000}, {"used", 614400}}));
  EXPECT_EQ(snapshot["load"], json({1.0, 0.5, 0.25}));
  EXPECT_EQ(snapshot["disks"], json::array());
  EXPECT_EQ(snapshot["temps"], json::array());
  const json& os = snapshot["os"];
  EXPECT_EQ(os["host"], "fixture-host");
  EXPECT_EQ(os["kernel"], "6.1.0-test");
  EXPECT_EQ(os["long"], "Fixture Linux 12 (test)");
  EXPECT_EQ(os["name"], "Linux");
  EXPECT_EQ(os["version"], "12");
  // The file says 50.5; the fraction is dropped.
  EXPECT_EQ(os["uptime"], 50);
  // Strictly greater, so the btime of the stat fixture would not pass as the boot time.
  EXPECT_GT(os["boot"].get<std::uint64_t>(), 1700000000u);

  // With none of the folders there, the snapshot must still have its full shape, with zeros, nulls
  // and empty lists in place of errors.
  SysmonState bare = create_sysmon_state({"/nonexistent", "/nonexistent", "/nonexistent", "/nonexistent"});
  const json empty = system_snapshot(bare);
  EXPECT_EQ(empty["cpu"], json({{"brand", ""},
                                {"cores", json::array()},
                                {"logical", 0},
                                {"mhz", 0},
                                {"physical", nullptr},
                                {"usage", 0.0}}));
  EXPECT_EQ(empty["load"], json({0, 0, 0}));
  EXPECT_EQ(empty["os"]["kernel"], nullptr);
  EXPECT_EQ(empty["os"]["long"], nullptr);
  // Unlike the kernel and the long name, a missing version is an empty string and not null.
  EXPECT_EQ(empty["os"]["version"], "");
  EXPECT_EQ(empty["processes"], 0);
}

}  // namespace
}  // namespace kovel::system_monitor
