// Compiled into each test program that needs it (a static library would
// drop the registration below).
#include "signin/keyring_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace kovel::signin_test {
namespace {

std::unique_ptr<PrivateBus> running_bus;

class KeyringEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    auto bus = PrivateBus::start(PrivateBus::Keyring::unlocked);
    ASSERT_TRUE(bus) << bus.error();
    running_bus = std::move(*bus);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", running_bus->address().c_str(), 1);
  }
  void TearDown() override { running_bus.reset(); }
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new KeyringEnvironment);

}  // namespace

const PrivateBus& keyring_bus() { return *running_bus; }

}  // namespace kovel::signin_test
