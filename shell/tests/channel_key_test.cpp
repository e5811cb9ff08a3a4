// The window's channel key: written into the top frame's bridge script only,
// required in front of every request; a post without it (any other frame) is
// refused.
#include "channel_key.h"

#include <set>

#include <gtest/gtest.h>

using namespace orvane;

TEST(ChannelKey, FreshHexKeysWrittenIntoTheSlot) {
  std::set<std::string> keys;
  for (int i = 0; i < 64; ++i) {
    auto key = make_channel_key();
    ASSERT_EQ(key.size(), kChannelKeyLength);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 64u);
  const std::string key(32, 'a');
  EXPECT_EQ(with_channel_key("const K = /*channel-key*/null; f(K);", key),
            "const K = \"" + key + "\"; f(K);");
  EXPECT_EQ(with_channel_key("no slot here", key), "no slot here");
}

TEST(ChannelKey, OnlyRequestsThatBeginWithTheKeyPass) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  const std::string body = R"({"cmd":"fs.write_text_file","args":{"path":"/x","text":"y"}})";
  struct Case { std::string message; bool passes; };
  const std::vector<Case> cases = {
      {key + body, true},
      {key, true},                                          // an empty request, refused later as malformed
      {body, false},                                        // a frame without the bridge posts the bare request
      {"0123456789abcdef0123456789abcdeX" + body, false},   // last digit wrong
      {"X123456789abcdef0123456789abcdef" + body, false},
      {key.substr(0, 31), false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto got = strip_channel_key(c.message, key);
    EXPECT_EQ(got.has_value(), c.passes) << c.message;
    if (got && c.message.size() > key.size()) {
      EXPECT_EQ(*got, body);
    }
  }
  EXPECT_FALSE(strip_channel_key(body, ""));  // a window without a key takes nothing
}
