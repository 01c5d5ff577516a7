// The generated build-settings header: the network notes address is the configured
// origin followed by the fixed page path, and the password is a plain word that can
// sit in the payload tool's command line.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "build_settings.h"

TEST(BuildSettings, NetworkNotesAddressEndsWithThePagePath) {
  const std::string url = build_settings::kNetworkNotesUrl;
  const std::string path = "/help/networking/network-install-notes.html";
  ASSERT_GT(url.size(), path.size());
  EXPECT_EQ(url.substr(url.size() - path.size()), path);
  EXPECT_TRUE(url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) << url;
  EXPECT_EQ(url.find('/', url.find("//") + 2), url.size() - path.size()) << "the origin carries no path";
}

TEST(BuildSettings, PayloadPasswordIsAPlainWord) {
  const std::string password = build_settings::kPayloadPassword;
  EXPECT_FALSE(password.empty());
  for (char c : password) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << password;
}
