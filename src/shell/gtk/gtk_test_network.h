// Test builds only: the web engine reaches the platform hosts through the
// loopback test server. KOVEL_TEST_PROXY ("http://127.0.0.1:PORT") carries
// every request of the web context; KOVEL_TEST_CA names the PEM file of the
// self-signed certificate that the test server presents for the web host and
// the sub-site host, which the engine then accepts for those two hosts.
#pragma once

#include <webkit2/webkit2.h>

namespace kovel::shell::gtk {

void apply_test_network(WebKitWebContext* context);

}  // namespace kovel::shell::gtk
