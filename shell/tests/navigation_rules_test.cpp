// A window's frames stay on the application page it was opened on: a link, a
// form or a refresh to any other address (another page of the application, the
// same page with other parameters) is refused; a web address goes outside.
#include "navigation_rules.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

constexpr const char* kOrigin = "host://localhost";
constexpr const char* kMain = "host://localhost/index.html";
constexpr const char* kOpened = "host://localhost/index.html?filepath=%2Fhome%2Fu%2Fa.md";

}  // namespace

TEST(NavigationRules, FrameNavigations) {
  struct Case { const char* target; const char* own; NavigationVerdict want; };
  using V = NavigationVerdict;
  const Case cases[] = {
      {kMain, kMain, V::load},                                  // the page itself, a reload of it
      {"host://localhost/index.html#intro", kMain, V::load},    // a move within it
      {kOpened, kOpened, V::load},                              // opened with parameters: a reload keeps them
      {"about:blank", kMain, V::load},                          // empty frames inside the page
      {"about:srcdoc", kMain, V::load},
      {"host://localhost/other.md", kMain, V::refuse},          // a relative link in the preview
      {"host://localhost/b.md", kOpened, V::refuse},
      {"host://localhost/index.html?filepath=%2Fetc%2Fpasswd", kMain, V::refuse},  // a refresh or form with parameters
      {"host://localhost/index.html?filepath=%2Fetc%2Fpasswd", kOpened, V::refuse},
      {"host://localhost/index.html?", kMain, V::refuse},
      {"host://localhost/index.html", kOpened, V::refuse},      // parameters only where the host gave them
      {"host://localhost/", kMain, V::refuse},
      {"host://localhost.evil/index.html", kMain, V::refuse},
      {"asset://localhost/%2Fetc%2Fpasswd", kMain, V::refuse},
      {"file:///etc/passwd", kMain, V::refuse},
      {"javascript:alert(1)", kMain, V::refuse},
      {"data:text/html,<p>x", kMain, V::refuse},
      {"blob:host://localhost/1234", kMain, V::refuse},
      {"", kMain, V::refuse},
      {"https://example.org/", kMain, V::open_outside},
      {"HTTP://example.org/", kMain, V::open_outside},
      {"mailto:a@example.org", kMain, V::open_outside},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frame_navigation(c.target, c.own), c.want) << c.target << " from " << c.own;
}

TEST(NavigationRules, DocumentsShownInFrames) {
  struct Case { const char* address; bool main; bool want; };
  const Case cases[] = {
      {kMain, true, true},
      {"host://localhost/index.html#x", true, true},
      {"host://localhost/index.html?filepath=%2Fetc%2Fpasswd", true, false},
      {"host://localhost/other.md", true, false},
      {"https://example.org/", true, false},
      {kMain, false, false},                     // no nested copy of the application in a frame
      {"host://localhost/other.md", false, false},
      {"host://localhost", false, false},
      {"host://localhostx/a", false, true},      // not of the application: the frame's own affair
      {"https://example.org/", false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(may_show_document(c.address, c.main, kMain, kOrigin), c.want) << c.address << (c.main ? " main" : " frame");
}
