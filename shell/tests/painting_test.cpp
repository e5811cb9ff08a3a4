// The web engine paints through the graphics card only where one is there to
// draw with and software GL was not asked for.
#include "painting.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Painting, ChosenFromTheDevicesAndTheSoftwareSwitch) {
  struct Case { std::vector<std::string> devices; const char* software; Painting want; };
  const Case cases[] = {
      {{"card0", "renderD128", "by-path"}, "", Painting::graphics_card},
      {{"renderD129"}, "0", Painting::graphics_card},        // the switch turned off
      {{"renderD128"}, "false", Painting::graphics_card},
      {{}, "", Painting::processor},                         // no graphics device (a server, a container)
      {{"card0", "by-path"}, "", Painting::processor},       // a display without a render node
      {{"renderD128"}, "1", Painting::processor},            // software GL asked for
      {{"renderD128"}, "true", Painting::processor},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_painting(c.devices, c.software), c.want) << c.software << " " << c.devices.size();
  }
}
