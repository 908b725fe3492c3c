// The readers of the machine's figures over fixture trees of /proc, /sys,
// /etc and /dev: what they take, what they leave out and how they fail.
#include <gtest/gtest.h>

#include "platform/cpu_figures.h"
#include "platform/disk_volumes.h"
#include "platform/machine_facts.h"
#include "platform/network_interfaces.h"
#include "platform/temperature_sensors.h"
#include "system_monitor/fixture_tree.h"

namespace kovel::platform {
namespace {

using system_monitor::testing::FixtureTree;

// Checks each reader by handing it text, or the root of a small tree laid out like /proc, /sys or
// /dev, and comparing the figures it returns. Every test builds its own trees, so no state passes
// from one test to another. Device entries are links from class or dev folders into devices, as in
// the real sysfs, because some readers learn facts from where a link leads. Several tests also
// pass a root that does not exist, to pin down whether a reader then answers with zero, an empty
// list or no value.
TEST(ProcessorCounters, TakeIdleAndIoWaitAsIdleAndSkipGuestTime) {
  // The total is the first eight columns, 100 + 10 + 50 + 800 + 40 + 5 + 5 + 0 = 1010, and idle is
  // 800 + 40 = 840. The 70 guest ticks would be counted twice if they were added. The cpufreq line
  // starts with "cpu" but has no number after it, so it must not become a third processor.
  const CpuCounters counters = parse_proc_stat(
      "cpu  100 10 50 800 40 5 5 0 70 0\n"
      "cpu0 60 5 25 400 20 3 2 0 70 0\n"
      "cpu1 40 5 25 400 20 2 3 0\n"
      "cpufreq 1 2 3\n"
      "intr 12345\n"
      "btime 1700000000\n");
  EXPECT_EQ(counters.all.total, 1010u);
  EXPECT_EQ(counters.all.idle, 840u);
  ASSERT_EQ(counters.processors.size(), 2u);
  EXPECT_EQ(counters.numbers, (std::vector<unsigned>{0, 1}));
  EXPECT_EQ(counters.processors[0].total, 515u) << "guest time is already inside user time";
  EXPECT_EQ(counters.boot_time, 1700000000u);
}

TEST(ProcessorCounters, UsageIsTheBusyShareOfTheTicksBetweenReadings) {
  struct Case {
    // In the braces below, the idle ticks come first and the total second.
    CpuTimes before, after;
    float usage;
  };
  // The first case has 50 idle ticks out of 100, so 50% was busy. When the total stands still or
  // goes backwards there is no interval to divide by, and the answer is 0 instead of a division by
  // zero or a wrapped unsigned difference.
  const Case cases[] = {
      {{100, 200}, {150, 300}, 50},  {{100, 200}, {200, 300}, 0},
      {{100, 200}, {100, 300}, 100}, {{100, 200}, {100, 200}, 0},  // no tick passed
      {{500, 900}, {10, 20}, 0},                                   // counters reset: an offline processor came back
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(cpu_usage(c.before, c.after), c.usage) << c.after.total;
}

TEST(ProcessorFacts, ClockFromCpufreqElseCpuinfoAndCoresFromTheTopology) {
  const FixtureTree proc;
  proc.write("cpuinfo",
             "processor\t: 0\nmodel name\t: Example CPU @ 3.00GHz\ncpu MHz\t\t: 2999.5\n\n"
             "processor\t: 1\nmodel name\t: Example CPU @ 3.00GHz\ncpu MHz\t\t: 1200.9\n\n"
             "processor\t: 2\nmodel name\t: Example CPU @ 3.00GHz\n");
  // Only cpu0 has a cpufreq file. It is in kHz, so 3400000 gives 3400 and overrides the 2999.5
  // from cpuinfo. cpu1 falls back to cpuinfo, where 1200.9 is cut to 1200, and cpu2 has neither
  // source and gets 0, which keeps the list in step with the processor numbers passed in.
  const FixtureTree sys{{{"devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "3400000\n"},
                         {"devices/system/cpu/cpu0/topology/physical_package_id", "0\n"},
                         {"devices/system/cpu/cpu0/topology/core_id", "0\n"},
                         {"devices/system/cpu/cpu1/topology/physical_package_id", "0\n"},
                         {"devices/system/cpu/cpu1/topology/core_id", "0\n"},
                         {"devices/system/cpu/cpu2/topology/physical_package_id", "0\n"},
                         {"devices/system/cpu/cpu2/topology/core_id", "1\n"}}};
  const ProcessorFacts facts = read_processor_facts(proc.path(), sys.path(), {0, 1, 2});
  EXPECT_EQ(facts.brand, "Example CPU @ 3.00GHz");
  EXPECT_EQ(facts.mhz, (std::vector<std::uint64_t>{3400, 1200, 0}));
  // Cores are counted as distinct pairs of package and core id: (0,0), (0,0) and (0,1) make two.
  EXPECT_EQ(facts.physical, 2u) << "two threads of core 0 and core 1";

  // With nothing to read, the clock list still has one entry for each processor asked for, while
  // the core count is absent rather than 0.
  const ProcessorFacts bare = read_processor_facts("/nonexistent", "/nonexistent", {0});
  EXPECT_EQ(bare.brand, "");
  EXPECT_EQ(bare.mhz, std::vector<std::uint64_t>{0});
  EXPECT_FALSE(bare.physical);
}

TEST(MachineFacts, MemoryLoadAndUptime) {
  const FixtureTree proc{{{"meminfo",
                           "MemTotal:       16000000 kB\nMemFree:         1000000 kB\n"
                           "MemAvailable:    8000000 kB\nSwapTotal:       2000000 kB\nSwapFree:        1500000 kB\n"},
                          {"loadavg", "0.52 1.05 2.50 3/812 4242\n"},
                          {"uptime", "12345.99 40000.00\n"}}};
  const MemoryFigures memory = read_memory(proc.path());
  // The kB in meminfo are units of 1024 bytes, so every figure is multiplied by 1024.
  EXPECT_EQ(memory.total, 16000000ull * 1024);
  // Taken from MemAvailable, not from the much smaller MemFree.
  EXPECT_EQ(memory.available, 8000000ull * 1024);
  EXPECT_EQ(memory.swap_total, 2000000ull * 1024);
  EXPECT_EQ(memory.swap_free, 1500000ull * 1024);
  EXPECT_EQ(read_load_average(proc.path()), (std::array<double, 3>{0.52, 1.05, 2.50}));
  // The fraction is cut off, not rounded: 12345.99 gives 12345.
  EXPECT_EQ(read_uptime(proc.path()), 12345u);

  // Memory reports a failure as a total of 0, whereas load and uptime return no value, so callers
  // have to test them differently.
  EXPECT_EQ(read_memory("/nonexistent").total, 0u);
  EXPECT_FALSE(read_load_average("/nonexistent"));
  EXPECT_FALSE(read_uptime("/nonexistent"));
}

TEST(MachineFacts, OsReleaseValuesAreUnquoted) {
  // Covers double quotes, single quotes, backslash escapes inside quotes and a bare value. The
  // comment and the line without "=" are dropped, which leaves four entries.
  const auto values = parse_os_release(
      "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION_ID='12'\nPRETTY_NAME=\"Say \\\"hi\\\"\"\nID=debian\nbroken "
      "line\n");
  EXPECT_EQ(values.at("NAME"), "Debian GNU/Linux");
  EXPECT_EQ(values.at("VERSION_ID"), "12");
  EXPECT_EQ(values.at("PRETTY_NAME"), "Say \"hi\"");
  EXPECT_EQ(values.at("ID"), "debian");
  EXPECT_EQ(values.size(), 4u);
}

TEST(MachineFacts, ArchitectureWords) {
  // An unlisted machine name gives no value instead of being passed through, and so does an empty
  // one. Several names may share a word, as i686 and i386 do.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"x86_64", "x86_64"}, {"i686", "x86"},           {"i386", "x86"},         {"aarch64", "arm64"},
      {"armv7l", "arm"},    {"ppc64le", "powerpc"},    {"mips", "mips"},        {"ia64", "ia64"},
      {"alpha", "alpha"},   {"riscv64", std::nullopt}, {"s390x", std::nullopt}, {"", std::nullopt}};
  for (const auto& [machine, word] : cases) EXPECT_EQ(architecture_word(machine), word) << machine;
}

TEST(NetworkInterfaces, UpWithAHardwareAddressAndVirtualWhenTheKernelMadeThem) {
  // Three interfaces must be left out, each for its own reason: wlan0 is down, tun0 is up but has
  // an all-zero address, and lo has both a zero address and a state other than up.
  const FixtureTree sys{{{"devices/pci0000:00/0000:00:1f.6/net/eth0/operstate", "up\n"},
                         {"devices/pci0000:00/0000:00:1f.6/net/eth0/address", "8c:16:45:00:11:22\n"},
                         {"devices/pci0000:00/0000:00:1f.6/net/eth0/statistics/rx_bytes", "1000\n"},
                         {"devices/pci0000:00/0000:00:1f.6/net/eth0/statistics/tx_bytes", "2000\n"},
                         {"devices/virtual/net/br0/operstate", "up\n"},
                         {"devices/virtual/net/br0/address", "02:42:ac:11:00:01\n"},
                         {"devices/virtual/net/br0/statistics/rx_bytes", "5\n"},
                         {"devices/virtual/net/br0/statistics/tx_bytes", "6\n"},
                         {"devices/virtual/net/lo/operstate", "unknown\n"},
                         {"devices/virtual/net/lo/address", "00:00:00:00:00:00\n"},
                         {"devices/pci0000:00/0000:00:14.3/net/wlan0/operstate", "down\n"},
                         {"devices/pci0000:00/0000:00:14.3/net/wlan0/address", "aa:bb:cc:dd:ee:ff\n"},
                         {"devices/virtual/net/tun0/operstate", "up\n"},
                         {"devices/virtual/net/tun0/address", "00:00:00:00:00:00\n"}},
                        {{"class/net/eth0", "../../devices/pci0000:00/0000:00:1f.6/net/eth0"},
                         {"class/net/br0", "../../devices/virtual/net/br0"},
                         {"class/net/lo", "../../devices/virtual/net/lo"},
                         {"class/net/wlan0", "../../devices/pci0000:00/0000:00:14.3/net/wlan0"},
                         {"class/net/tun0", "../../devices/virtual/net/tun0"}}};
  const std::vector<NetworkInterface> interfaces = list_network_interfaces(sys.path());
  ASSERT_EQ(interfaces.size(), 2u);
  // br0 comes before eth0 although the tree names eth0 first; the checks below index by position
  // and rely on this order.
  EXPECT_EQ(interfaces[0].name, "br0");
  // What marks it as virtual is that its class/net link leads into devices/virtual; eth0's leads
  // to a PCI device.
  EXPECT_TRUE(interfaces[0].virtual_device);
  EXPECT_EQ(interfaces[1].name, "eth0");
  EXPECT_FALSE(interfaces[1].virtual_device);
  EXPECT_EQ(interfaces[1].counters.received, 1000u);
  EXPECT_EQ(interfaces[1].counters.sent, 2000u);

  // The counter file changes after the list was made, so 1500 can only come from a fresh read.
  sys.write("devices/pci0000:00/0000:00:1f.6/net/eth0/statistics/rx_bytes", "1500\n");
  EXPECT_EQ(read_byte_counters(sys.path(), "eth0")->received, 1500u);
  EXPECT_FALSE(read_byte_counters(sys.path(), "gone0"));
}

TEST(DiskVolumes, BlockDevicesWithTheirKindLabelAndRemovableFlag) {
  const FixtureTree mounts;  // real folders, so that statvfs answers
  for (const char* folder : {"root", "data", "My Disk", "stick", "snap", "run"}) mounts.folder(folder);
  // The rotational and removable files belong to the whole disk, not the partition, so for sda2
  // and nvme0n1p1 the reader has to look in the parent folder. sdb is mounted without a partition
  // and has them, if at all, in its own folder. The class/block entry turns the name nvme0n1p1
  // into the number 259:1.
  const FixtureTree sys{{{"devices/pci/block/sda/queue/rotational", "1\n"},
                         {"devices/pci/block/sda/removable", "0\n"},
                         {"devices/pci/block/sda/sda2/partition", "2\n"},
                         {"devices/pci/block/nvme0n1/queue/rotational", "0\n"},
                         {"devices/pci/block/nvme0n1/removable", "0\n"},
                         {"devices/pci/block/nvme0n1/nvme0n1p1/partition", "1\n"},
                         {"devices/usb/block/sdb/removable", "1\n"},
                         {"devices/virtual/block/loop0/queue/rotational", "0\n"},
                         {"class/block/nvme0n1p1/dev", "259:1\n"}},
                        {{"dev/block/8:2", "../../devices/pci/block/sda/sda2"},
                         {"dev/block/259:1", "../../devices/pci/block/nvme0n1/nvme0n1p1"},
                         {"dev/block/8:16", "../../devices/usb/block/sdb"},
                         {"dev/block/7:0", "../../devices/virtual/block/loop0"}}};
  // udev writes a space in a label as \x20 in the link name, so the label must be decoded before
  // it is returned. The link's target, sda2, ties it to the volume.
  const FixtureTree dev{{{"sda2", ""}, {"nvme0n1p1", ""}, {"sdb", ""}, {"loop0", ""}},
                        {{"mapper/data", "../nvme0n1p1"}, {"disk/by-label/My\\x20Label", "../../sda2"}}};
  const auto at = [&](const char* folder) { return (mounts / folder).string(); };
  // The third column is the device number, which is looked up under dev/block. The kernel writes a
  // space in a mount point as octal \040, and that must be decoded before statvfs can find the
  // folder.
  const std::string table = "22 1 8:2 / " + at("root") + " rw - ext4 /dev/sda2 rw\n" +
                            // btrfs mounts carry an anonymous device number: its source names the device.
                            "23 22 0:45 /@data " + at("data") + " rw - btrfs /dev/mapper/data rw\n" + "24 22 8:2 / " +
                            (mounts / "My\\040Disk").string() + " rw - ext4 /dev/sda2 rw\n" + "25 22 8:16 / " +
                            at("stick") + " rw - vfat /dev/sdb rw\n" + "26 22 7:0 / " + at("snap") +
                            " ro - squashfs /dev/loop0 ro\n" + "27 22 0:26 / " + at("run") + " rw - tmpfs tmpfs rw\n" +
                            "28 22 8:99 / " + at("root") + " rw - ext4 /dev/sdz9 rw\n";
  const std::vector<DiskVolume> volumes = list_disk_volumes(parse_mountinfo(table), {sys.path(), dev.path()});
  // Seven rows give four volumes: the squashfs image on loop0, the tmpfs and the row for 8:99,
  // which has no device in the tree, are left out. The others keep the order of the table.
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_EQ(volumes[0].mount_point, at("root"));
  EXPECT_EQ(volumes[0].fs_type, "ext4");
  EXPECT_EQ(volumes[0].kind, DiskKind::hdd);
  EXPECT_EQ(volumes[0].label, "My Label");
  EXPECT_FALSE(volumes[0].removable);
  // The sizes come from the real file system under the temporary folder, so only their relation
  // can be checked, not exact figures.
  EXPECT_GT(volumes[0].total, 0u);
  EXPECT_LE(volumes[0].free, volumes[0].total);
  EXPECT_EQ(volumes[1].mount_point, at("data"));
  EXPECT_EQ(volumes[1].kind, DiskKind::ssd) << "found through /dev/mapper/data -> nvme0n1p1 -> 259:1";
  EXPECT_EQ(volumes[1].label, "");
  EXPECT_EQ(volumes[2].mount_point, at("My Disk"));
  EXPECT_EQ(volumes[3].kind, DiskKind::unknown) << "no queue/rotational";
  EXPECT_TRUE(volumes[3].removable);

  EXPECT_FALSE(read_space((mounts / "nowhere").string()));
}

TEST(Temperatures, HwmonInputsWithLabelsAndCriticalPoints) {
  // Values are thousandths of a degree and may be negative. temp3_input is not a number and is
  // dropped without losing its neighbours, so two chips with four inputs give three readings.
  const FixtureTree sys{{{"devices/platform/coretemp.0/hwmon/hwmon1/name", "coretemp\n"},
                         {"devices/platform/coretemp.0/hwmon/hwmon1/temp1_input", "45000\n"},
                         {"devices/platform/coretemp.0/hwmon/hwmon1/temp1_label", "Package id 0\n"},
                         {"devices/platform/coretemp.0/hwmon/hwmon1/temp1_crit", "100000\n"},
                         {"devices/platform/coretemp.0/hwmon/hwmon1/temp2_input", "-5500\n"},
                         {"devices/platform/coretemp.0/hwmon/hwmon1/temp3_input", "broken\n"},
                         {"devices/virtual/hwmon/hwmon0/name", "acpitz\n"},
                         {"devices/virtual/hwmon/hwmon0/temp1_input", "27800\n"},
                         {"devices/virtual/thermal/thermal_zone0/type", "x86_pkg_temp\n"},
                         {"devices/virtual/thermal/thermal_zone0/temp", "50000\n"}},
                        {{"class/hwmon/hwmon1", "../../devices/platform/coretemp.0/hwmon/hwmon1"},
                         {"class/hwmon/hwmon0", "../../devices/virtual/hwmon/hwmon0"},
                         {"class/thermal/thermal_zone0", "../../devices/virtual/thermal/thermal_zone0"}}};
  const std::vector<TemperatureReading> readings = read_temperatures(sys.path());
  ASSERT_EQ(readings.size(), 3u) << "hwmon wins: the thermal zone is not read";
  // hwmon0 is read before hwmon1 although the tree lists it second.
  EXPECT_EQ(readings[0].label, "acpitz");
  EXPECT_DOUBLE_EQ(readings[0].celsius, 27.8);
  EXPECT_FALSE(readings[0].critical);
  // The label joins the chip's name and the input's own label; temp2 has no label file, so its
  // reading below carries the chip's name alone.
  EXPECT_EQ(readings[1].label, "coretemp Package id 0");
  EXPECT_DOUBLE_EQ(readings[1].celsius, 45);
  EXPECT_EQ(readings[1].critical, 100.0);
  EXPECT_EQ(readings[2].label, "coretemp");
  EXPECT_DOUBLE_EQ(readings[2].celsius, -5.5);
}

TEST(Temperatures, ThermalZonesWhenThereIsNoHwmonTemperature) {
  // The hwmon folder exists but holds only a name, so the choice of source must depend on finding
  // a temperature, not on finding a folder.
  const FixtureTree sys{{{"devices/virtual/thermal/thermal_zone0/type", "acpitz\n"},
                         {"devices/virtual/thermal/thermal_zone0/temp", "41000\n"},
                         {"devices/virtual/thermal/thermal_zone0/trip_point_0_type", "passive\n"},
                         {"devices/virtual/thermal/thermal_zone0/trip_point_0_temp", "90000\n"},
                         {"devices/virtual/thermal/thermal_zone0/trip_point_1_type", "critical\n"},
                         {"devices/virtual/thermal/thermal_zone0/trip_point_1_temp", "105000\n"},
                         {"devices/virtual/thermal/thermal_zone1/type", "pch\n"},
                         {"devices/virtual/hwmon/hwmon0/name", "fan-only\n"}},
                        {{"class/thermal/thermal_zone0", "../../devices/virtual/thermal/thermal_zone0"},
                         {"class/thermal/thermal_zone1", "../../devices/virtual/thermal/thermal_zone1"},
                         {"class/hwmon/hwmon0", "../../devices/virtual/hwmon/hwmon0"}}};
  const std::vector<TemperatureReading> readings = read_temperatures(sys.path());
  ASSERT_EQ(readings.size(), 1u) << "a zone without a temperature is left out";
  EXPECT_EQ(readings[0].label, "acpitz");
  EXPECT_DOUBLE_EQ(readings[0].celsius, 41);
  // The trip point is chosen by its type: the passive one at 90 degrees is passed over and the
  // critical one gives 105000 / 1000 = 105.
  EXPECT_EQ(readings[0].critical, 105.0);
  EXPECT_TRUE(read_temperatures("/nonexistent").empty());
}

}  // namespace
}  // namespace kovel::platform
