// The test route of the page's service requests is taken only under automation, through a proxy
// on 127.0.0.1 and for a service under the reserved ".test" name.
#include <gtest/gtest.h>

#include "app/shell/service_route.h"

using namespace tavlen::app::shell;

TEST(ServiceRoute, TakenOnlyForALoopbackProxyAndAServiceUnderTest) {
  const auto route = test_service_route(true, "127.0.0.1:40123", "/tmp/cert.pem", "https://Service.Tavlen.test/api");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->proxy, "http://127.0.0.1:40123");
  EXPECT_EQ(route->host, "service.tavlen.test");
  EXPECT_EQ(route->certificate_file, "/tmp/cert.pem");
  EXPECT_TRUE(test_service_route(true, "127.0.0.1:8443", "c.pem", "https://service.tavlen.test:8443"));

  struct Case {
    bool automation;
    const char* proxy;
    const char* certificate;
    const char* service;
  } refused[] = {
      {false, "127.0.0.1:40123", "c.pem", "https://service.tavlen.test"},  // a normal run
      {true, nullptr, "c.pem", "https://service.tavlen.test"},
      {true, "127.0.0.1:40123", nullptr, "https://service.tavlen.test"},
      {true, "127.0.0.1:40123", "", "https://service.tavlen.test"},
      // The service of a real build keeps its certificate check.
      {true, "127.0.0.1:40123", "c.pem", "https://service.example.org"},
      {true, "127.0.0.1:40123", "c.pem", "https://service.test.example.org"},
      {true, "127.0.0.1:40123", "c.pem", "https://servicetest"},
      {true, "127.0.0.1:40123", "c.pem", "https://.test"},
      {true, "127.0.0.1:40123", "c.pem", "http://service.tavlen.test"},
      {true, "127.0.0.1:40123", "c.pem", "https://user@service.tavlen.test"},
      {true, "127.0.0.1:40123", "c.pem", ""},
      // The proxy is on this computer, named by its loopback address and a port.
      {true, "10.0.0.1:3128", "c.pem", "https://service.tavlen.test"},
      {true, "localhost:3128", "c.pem", "https://service.tavlen.test"},
      {true, "127.0.0.1.example.org:3128", "c.pem", "https://service.tavlen.test"},
      {true, "127.0.0.1:", "c.pem", "https://service.tavlen.test"},
      {true, "127.0.0.1:70000", "c.pem", "https://service.tavlen.test"},
      {true, "127.0.0.1:80@proxy.example.org", "c.pem", "https://service.tavlen.test"},
      {true, "http://127.0.0.1:3128", "c.pem", "https://service.tavlen.test"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(test_service_route(c.automation, c.proxy, c.certificate, c.service))
        << c.automation << " " << (c.proxy ? c.proxy : "(none)") << " " << c.service;
  }
}
