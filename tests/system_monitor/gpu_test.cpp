// The GPU figures: nvidia-smi's two outputs, the DRM cards and their
// clients over fixture trees, the merge by bus id, and the sampler's rounds.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/drm_devices.h"
#include "support/environment.h"
#include "support/stand_ins.h"
#include "system_monitor/drm_adapters.h"
#include "system_monitor/fixture_tree.h"
#include "system_monitor/gpu_sampler.h"
#include "system_monitor/nvidia_smi.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;
using testing::FixtureTree;
using Clock = std::chrono::steady_clock;
constexpr double mebibyte = 1024.0 * 1024.0;

// The rows differ on purpose: ten fields ending in CRLF, eight fields with two placeholders, seven
// fields, and a plain message. Only the first two rows yield a GPU. Other tests rely on their bus
// ids, 01:00.0 and 02:00.0, so changing those also changes what the merge matches.
const char* const two_cards =
    "0, NVIDIA GeForce RTX 3060, 45, 1024, 8192, 61, 550.54, 00000000:01:00.0, 3, 7\r\n"
    "1, NVIDIA GeForce RTX 3060, [N/A], 512, 8192, [N/A], 550.54, 00000000:02:00.0\n"
    "too, few, fields, 1, 2, 3, 4\n"
    "No devices were found";

TEST(NvidiaQuery, OneObjectPerLineOfAtLeastEightFields) {
  const std::vector<json> gpus = parse_nvidia_query(two_cards);
  ASSERT_EQ(gpus.size(), 2u);
  // The whole object is compared, so an extra or missing key fails here too. Memory arrives in MiB
  // and is kept in bytes: 1024 becomes 1024 * 1048576. The last two fields, 3 and 7, become the
  // encode and decode engines.
  EXPECT_EQ(gpus[0], json({{"id", "nv0"},
                           {"vendor", "nvidia"},
                           {"name", "NVIDIA GeForce RTX 3060"},
                           {"util", 45.0},
                           {"engines", {{"3D", 45.0}, {"VideoEncode", 3.0}, {"VideoDecode", 7.0}}},
                           {"ded_used", 1024 * mebibyte},
                           {"ded_total", 8192 * mebibyte},
                           {"temp", 61.0},
                           {"driver", "550.54"},
                           {"location", "00000000:01:00.0"}}));
  EXPECT_EQ(gpus[1]["util"], 0.0) << "a placeholder reads as 0";
  // This row stops after the bus id, so both video engines read as 0 rather than being left out.
  EXPECT_EQ(gpus[1]["engines"], json({{"3D", 0.0}, {"VideoEncode", 0.0}, {"VideoDecode", 0.0}}));
  EXPECT_EQ(gpus[1]["temp"], nullptr) << "but the temperature as null";
  EXPECT_TRUE(parse_nvidia_query("").empty());
}

TEST(NvidiaPmon, KeepsEachProcesssHighestFigure) {
  json procs = {{"77", 12.0}};
  // Process 1234 is listed on two GPUs, and the larger of 30 and 70 stays; the figures are not
  // added. The "+" is dropped from the key of 4321. The row for 77 has no figure, so the 12
  // already in the map survives, and 99999999999 does not fit a 32-bit pid, so it leaves no entry.
  merge_nvidia_pmon(
      "# gpu         pid  type    sm   mem   enc   dec   command\n"
      "# Idx           #   C/G     %     %     %     %   name\n"
      "    0       1234     G    30     5     0     0   Xorg\n"
      "    1       1234     G    70     2     0     0   Xorg\n"
      "    1      +4321     C    55     1     -     -   worker\r\n"
      "    0          -     -     -     -     -     -   -\n"
      "    0       77     C    -     -\n"
      "    0  99999999999   C    10\n"
      "short line\n",
      procs);
  EXPECT_EQ(procs, json({{"1234", 70.0}, {"4321", 55.0}, {"77", 12.0}}));
}

TEST(DrmAdapters, EngineNamesAndBusIds) {
  const std::pair<const char*, const char*> engines[] = {{"gfx", "3D"},
                                                         {"render", "3D"},
                                                         {"compute", "Compute"},
                                                         {"dma", "Copy"},
                                                         {"copy", "Copy"},
                                                         {"dec", "VideoDecode"},
                                                         {"video", "VideoDecode"},
                                                         {"enc", "VideoEncode"},
                                                         {"enc_1", "VideoEncode"},
                                                         {"video-enhance", "VideoProcessing"},
                                                         {"jpeg", "VideoDecode"},
                                                         {"vpe", "Other"}};
  for (const auto& [name, type] : engines) EXPECT_EQ(engine_type(name), type) << name;

  // nvidia-smi writes the PCI domain with eight digits and sysfs with four, so the ids cannot be
  // compared as plain text. The domain still counts, as 00000001 against 0000 shows, hex case does
  // not, and an empty id does not match.
  EXPECT_TRUE(same_bus_id("00000000:01:00.0", "0000:01:00.0"));
  EXPECT_TRUE(same_bus_id("00000000:0A:00.0", "0000:0a:00.0"));
  EXPECT_FALSE(same_bus_id("00000000:01:00.0", "0000:02:00.0"));
  EXPECT_FALSE(same_bus_id("00000001:01:00.0", "0000:01:00.0"));
  EXPECT_FALSE(same_bus_id("", "0000:01:00.0"));
}

// Two cards: an AMD card awake, an NVIDIA card runtime-suspended.
class DrmFixture : public ::testing::Test {
 protected:
  // The suspended card carries a VRAM total of 1 as a trap: if the reader opened that file, the
  // value would show up in the result. The class/drm links also include a connector and a render
  // node that lead to the AMD card, so counting links would give four cards instead of two.
  DrmFixture()
      : sys_{{{"devices/pci0000:00/0000:03:00.0/vendor", "0x1002\n"},
              {"devices/pci0000:00/0000:03:00.0/power/runtime_status", "active\n"},
              {"devices/pci0000:00/0000:03:00.0/gpu_busy_percent", "40\n"},
              {"devices/pci0000:00/0000:03:00.0/mem_info_vram_used", "1048576\n"},
              {"devices/pci0000:00/0000:03:00.0/mem_info_vram_total", "8589934592\n"},
              {"devices/pci0000:00/0000:03:00.0/mem_info_gtt_used", "2048\n"},
              {"devices/pci0000:00/0000:03:00.0/mem_info_gtt_total", "4096\n"},
              {"devices/pci0000:00/0000:03:00.0/hwmon/hwmon4/temp1_input", "52000\n"},
              {"devices/pci0000:00/0000:03:00.0/drm/card1/dev", "226:1\n"},
              {"drivers/amdgpu/bind", ""},
              {"devices/pci0000:00/0000:01:00.0/vendor", "0x10de\n"},
              {"devices/pci0000:00/0000:01:00.0/power/runtime_status", "suspended\n"},
              {"devices/pci0000:00/0000:01:00.0/mem_info_vram_total", "1\n"}},
             {{"devices/pci0000:00/0000:03:00.0/driver", "../../../drivers/amdgpu"},
              {"class/drm/card1/device", "../../../devices/pci0000:00/0000:03:00.0"},
              {"class/drm/card0/device", "../../../devices/pci0000:00/0000:01:00.0"},
              {"class/drm/card1-DP-1/device", "../../../devices/pci0000:00/0000:03:00.0"},
              {"class/drm/renderD128/device", "../../../devices/pci0000:00/0000:03:00.0"}}} {}

  // Adds one open descriptor of a process, or moves its counters on when called again with the
  // same pid and fd. The two engine times are running totals in nanoseconds, so a later call
  // should pass a larger value, not the difference.
  void client(std::uint32_t pid, int fd, const std::string& id, std::uint64_t gfx_ns, std::uint64_t dec_ns) {
    const std::string folder = std::to_string(pid);
    // A second call for the same descriptor finds the link in place and rewrites only the fdinfo
    // text.
    if (!std::filesystem::is_symlink(proc_ / (folder + "/fd/" + std::to_string(fd))))
      proc_.link(folder + "/fd/" + std::to_string(fd), "/dev/dri/renderD128");
    proc_.write(folder + "/fdinfo/" + std::to_string(fd),
                "pos:\t0\nflags:\t02100002\ndrm-driver:\tamdgpu\ndrm-pdev:\t0000:03:00.0\ndrm-client-id:\t" + id +
                    "\ndrm-engine-gfx:\t" + std::to_string(gfx_ns) + " ns\ndrm-engine-dec:\t" + std::to_string(dec_ns) +
                    " ns\ndrm-engine-capacity-gfx:\t1\ndrm-memory-vram:\t1024 KiB\n");
  }

  FixtureTree sys_;
  FixtureTree proc_;
};

TEST_F(DrmFixture, CardsInNumberOrderAndASuspendedCardLeftAsleep) {
  const std::vector<platform::DrmCard> cards = platform::read_drm_cards(sys_.path());
  ASSERT_EQ(cards.size(), 2u) << "connectors and render nodes are no cards";
  // card0 comes first although the fixture lists card1's link before it; the indexes below depend
  // on this order by card number.
  EXPECT_EQ(cards[0].bus_id, "0000:01:00.0");
  EXPECT_TRUE(cards[0].suspended);
  EXPECT_FALSE(cards[0].vram_total) << "nothing read from a sleeping card";
  EXPECT_EQ(cards[1].bus_id, "0000:03:00.0");
  EXPECT_EQ(cards[1].vendor_id, "0x1002");
  EXPECT_EQ(cards[1].driver, "amdgpu");
  EXPECT_EQ(cards[1].busy_percent, 40.0);
  EXPECT_EQ(cards[1].vram_used, 1048576u);
  EXPECT_EQ(cards[1].vram_total, 8589934592u);
  EXPECT_EQ(cards[1].gtt_total, 4096u);
  // temp1_input holds thousandths of a degree: 52000 becomes 52.0.
  EXPECT_EQ(cards[1].temperature, 52.0);
}

TEST_F(DrmFixture, OneClientOnTwoDescriptorsCountsOnce) {
  // Descriptors 5 and 9 share client id 7, as duplicated descriptors do, and both report the same
  // total. Adding them would give 2000 ns instead of the 1000 expected below.
  client(100, 5, "7", 1000, 0);
  client(100, 9, "7", 1000, 0);
  client(200, 3, "8", 500, 500);
  // A descriptor whose fdinfo has no DRM lines must not produce a client.
  proc_.link("100/fd/1", "/dev/null");
  proc_.write("100/fdinfo/1", "pos:\t0\n");
  proc_.folder("300");  // no fd folder we may read
  const std::vector<platform::DrmClient> clients = platform::read_drm_clients(proc_.path());
  ASSERT_EQ(clients.size(), 2u);
  std::map<std::uint32_t, platform::DrmClient> by_pid;
  // Keyed by pid, so the checks do not depend on the order in which the processes are read.
  for (const auto& c : clients) by_pid[c.pid] = c;
  EXPECT_EQ(by_pid[100].bus_id, "0000:03:00.0");
  EXPECT_EQ(by_pid[100].engine_ns, (std::map<std::string, std::uint64_t>{{"dec", 0}, {"gfx", 1000}}));
  EXPECT_EQ(by_pid[200].engine_ns.at("dec"), 500u);
  EXPECT_FALSE(platform::parse_drm_fdinfo("drm-driver:\ti915\n")) << "no client id";
}

TEST_F(DrmFixture, EngineTimeBecomesRatesAndMergesIntoTheList) {
  const auto start = Clock::now();
  EngineClock clock;
  client(100, 5, "7", 1'000'000'000, 0);
  client(200, 3, "8", 0, 0);
  // The first reading is kept as the base at time start; without this call the next one would have
  // nothing to subtract from.
  EXPECT_TRUE(clock.rates(platform::read_drm_clients(proc_.path()), start).by_card.empty()) << "no base yet";
  // The time handed to the clock moves by exactly one second, so no real waiting is needed: 1.6e9
  // - 1.0e9 = 0.6e9 ns busy in 1e9 ns is 60%.
  client(100, 5, "7", 1'600'000'000, 0);          // 60% of one second
  client(200, 3, "8", 700'000'000, 350'000'000);  // 70% and 35%
  const EngineRates rates = clock.rates(platform::read_drm_clients(proc_.path()), start + std::chrono::seconds(1));
  // A card's figure adds up its clients, 60 + 70 = 130, and is then capped at 100; process figures
  // stay separate.
  EXPECT_DOUBLE_EQ(rates.by_card.at("0000:03:00.0").at("3D"), 100) << "130% bounded";
  EXPECT_DOUBLE_EQ(rates.by_card.at("0000:03:00.0").at("VideoDecode"), 35);
  EXPECT_DOUBLE_EQ(rates.by_process.at(200).at("3D"), 70);

  // nvidia-smi saw the NVIDIA card at 0000:01:00.0 (asleep here) and another one elsewhere.
  std::vector<json> gpus = parse_nvidia_query(two_cards);
  json procs = {{"200", 5.0}, {"999", 9.0}};
  // Both gpus and procs are changed in place. The sleeping card matches the first entry by bus id,
  // the second entry matches no DRM card, and the AMD card is appended third.
  merge_drm_cards(gpus, procs, platform::read_drm_cards(sys_.path()), rates, 16ull << 30);
  ASSERT_EQ(gpus.size(), 3u) << "the NVIDIA card is matched by bus id, not appended";
  EXPECT_EQ(gpus[0]["engines"]["3D"], 45.0) << "a card without clients keeps nvidia-smi's engines";
  EXPECT_EQ(gpus[0]["shared_total"], static_cast<double>(8ull << 30)) << "half the memory";
  EXPECT_EQ(gpus[0]["shared_used"], 0.0);
  EXPECT_FALSE(gpus[1].contains("shared_used")) << "the second card of the same name is its own";
  const json& amd = gpus[2];
  EXPECT_EQ(amd["id"], "0000:03:00.0");
  EXPECT_EQ(amd["vendor"], "windows");
  EXPECT_EQ(amd["name"], "AMD GPU");
  // The engine rates win over the busy file: gpu_busy_percent says 40, yet util below is 100, the
  // highest engine.
  EXPECT_EQ(amd["engines"], json({{"3D", 100.0}, {"VideoDecode", 35.0}}));
  EXPECT_EQ(amd["util"], 100.0);
  EXPECT_EQ(amd["ded_used"], 1048576.0);
  EXPECT_EQ(amd["ded_total"], 8589934592.0);
  EXPECT_EQ(amd["shared_used"], 2048.0);
  // A card with its own GTT total reports that, not half the memory as the first entry does.
  EXPECT_EQ(amd["shared_total"], 4096.0);
  EXPECT_EQ(amd["temp"], 52.0);
  EXPECT_EQ(amd["driver"], "amdgpu");
  EXPECT_EQ(amd["driver_date"], nullptr);
  EXPECT_EQ(amd["location"], "0000:03:00.0");
  // 200 moves from 5 to 70 and 100 is added, while 999 has no DRM client and keeps its 9.
  EXPECT_EQ(procs, json({{"100", 60.0}, {"200", 70.0}, {"999", 9.0}})) << "engine time replaces pmon's figure";
}

TEST_F(DrmFixture, ARoundRunsNvidiaSmiWithItsArgvAndReadsTheCards) {
  const kovel::testing::ProgramDirectory programs(kovel::testing::ProgramDirectory::Search::only);
  programs.add_stand_in("nvidia-smi");
  const kovel::testing::ScopedEnvironment answers(
      {{"KOVEL_NVIDIA_QUERY", std::string(two_cards)},
       {"KOVEL_NVIDIA_PMON", std::string("    0       1234     G    30     5     0     0   Xorg\n")},
       {"KOVEL_NVIDIA_FAILS", std::nullopt}});
  proc_.write("meminfo", "MemTotal:       1000 kB\n");
  GpuRound round(MachineRoots{proc_.path(), sys_.path(), "/etc", "/dev"});
  const json sample = round();
  EXPECT_EQ(programs.runs(), (std::vector<kovel::testing::Argv>{nvidia_query_argv(), nvidia_pmon_argv()}));
  // Two entries come from nvidia-smi and one is the AMD card; the sleeping card merges into the
  // first.
  EXPECT_EQ(sample["gpus"].size(), 3u);
  // No DRM client was written into this tree, so the figure from pmon stands alone.
  EXPECT_EQ(sample["procs"], json({{"1234", 30.0}}));
  EXPECT_TRUE(sample["t"].is_number_unsigned());
  // 1000 kB is 1000 * 1024 = 1024000 bytes, and half of that is 512000.
  EXPECT_EQ(sample["gpus"][0]["shared_total"], 1024000.0 / 2) << "the sampler read the memory total itself";

  // Cleared so that the count below covers the second round only.
  programs.clear_log();
  const kovel::testing::ScopedEnvironment failing({{"KOVEL_NVIDIA_FAILS", std::string("1")}});
  const json without = round();
  EXPECT_EQ(programs.runs().size(), 1u) << "no pmon without a GPU";
  ASSERT_EQ(without["gpus"].size(), 2u);
  EXPECT_EQ(without["gpus"][0]["vendor"], "windows") << "the cards alone";
}

TEST(GpuSampler, RoundsFollowThePauseAndStopWhenTheSamplerGoes) {
  // Declared outside the block because the round refers to it until the sampler is destroyed, and
  // it is read again afterwards. It is atomic because rounds run on another thread than these
  // checks.
  std::atomic<int> rounds = 0;
  {
    GpuSampler sampler(
        [&] {
          return json{{"gpus", json::array()}, {"procs", json::object()}, {"t", ++rounds}};
        },
        std::chrono::milliseconds(100));
    EXPECT_EQ(sampler.latest(), json({{"gpus", json::array()}, {"procs", json::object()}})) << "before the first";
    EXPECT_EQ(rounds, 0) << "nothing runs before the first call";
    sampler.start();
    // A second start must not add a second loop: two loops would make about twelve rounds in 550
    // ms and break the upper bound of 7.
    sampler.start();
    // With a 100 ms pause, rounds fall near 0, 100, up to 500 ms, about six in all. The bounds
    // leave room for a slow machine, and 550 ms lies between two rounds, so the counter and the
    // latest sample should agree.
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    EXPECT_GE(rounds, 4);
    EXPECT_LE(rounds, 7);
    EXPECT_EQ(sampler.latest()["t"], rounds.load());
  }
  const int at_stop = rounds;
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(rounds, at_stop) << "the thread ended with its sampler";

  const auto before = Clock::now();
  {
    GpuSampler sampler([] { return json::object(); });
    sampler.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(1)) << "the 2.5 s pause is cut short by the stop";

  // An exception that leaves a std::thread's function ends the whole process, so reaching the
  // check already shows that it was caught. The sample from before the first round stays in place.
  GpuSampler failing([]() -> json { throw std::runtime_error("round failed"); }, std::chrono::milliseconds(10));
  failing.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(failing.latest(), json({{"gpus", json::array()}, {"procs", json::object()}}));
}

}  // namespace
}  // namespace kovel::system_monitor
