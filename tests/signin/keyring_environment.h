// Runs a whole test program on a private session bus with an unlocked
// keyring: the program's own credential-store calls and the programs it
// starts use that bus and nothing of the user's.
#pragma once

#include "signin/private_bus.h"

namespace kovel::signin_test {

// The bus of the running test program; set up before the first test.
const PrivateBus& keyring_bus();

}  // namespace kovel::signin_test
