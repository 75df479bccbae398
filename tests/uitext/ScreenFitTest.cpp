/*
 * Checks where ui::FitOnScreen puts a window's top left corner so that the window lies within a
 * given area. Each row of the table holds a window, an area and the corner expected, and one test
 * runs them all. The position alone is checked, as the function returns a point and no size.
 */
#include "common/ScreenFit.h"

#include <gtest/gtest.h>

namespace {

using ui::FitOnScreen;
using ui::ScreenPoint;
using ui::ScreenRect;

struct FitCase {
  const char* what;
  ScreenRect window;
  ScreenRect area;
  ScreenPoint expected;
};

// The main window at twice its size on a 1280 x 1024 screen shown at scale 2: 640 x 512 of
// room, less a panel of 24 at the top.
constexpr ScreenRect kPanelArea{0, 24, 640, 488};

// Rectangles are left, top, width, height. A window 353 wide in an area 640 wide moves left to 640
// - 353 = 287. One 600 tall in the panel's area would need top 512 - 600 = -88, so the area's own
// top, 24, wins.
const FitCase kCases[] = {
    {"whole inside: kept", {312, 124, 353, 436}, {0, 0, 1280, 1024}, {312, 124}},
    {"touching every edge: kept", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}, {0, 0}},
    {"past the bottom: up just enough", {312, 124, 300, 436}, {0, 0, 640, 512}, {312, 76}},
    {"past the right: left just enough", {500, 10, 200, 100}, {0, 0, 640, 512}, {440, 10}},
    {"past the right and bottom", {312, 124, 353, 436}, {0, 0, 640, 512}, {287, 76}},
    {"above and left of the area", {-30, -5, 100, 100}, {0, 0, 640, 512}, {0, 0}},
    {"under a panel at the top", {10, 10, 100, 100}, kPanelArea, {10, 24}},
    {"taller than the area: top to the area's top", {312, 124, 353, 600}, kPanelArea, {287, 24}},
    {"wider than the area: left to the area's left", {50, 30, 700, 100}, kPanelArea, {0, 30}},
    {"larger both ways", {-40, 600, 900, 900}, kPanelArea, {0, 24}},
    {"second screen to the right", {1500, 100, 353, 436}, {1280, 0, 1024, 768}, {1500, 100}},
    {"second screen, past its bottom", {1500, 400, 353, 436}, {1280, 0, 1024, 768}, {1500, 332}},
    {"second screen, left of it", {1200, 100, 353, 436}, {1280, 0, 1024, 768}, {1280, 100}},
    {"area of negative origin", {-900, -50, 353, 436}, {-1024, -100, 1024, 768}, {-900, -50}},
};

TEST(ScreenFit, KeepsTheWindowWhereItFitsAndMovesItJustEnoughWhereNot) {
  for (const FitCase& c : kCases) {
    // Names the row in the message of either check that fails below.
    SCOPED_TRACE(c.what);
    const ScreenPoint at = FitOnScreen(c.window, c.area);
    EXPECT_EQ(at.left, c.expected.left);
    EXPECT_EQ(at.top, c.expected.top);
  }
}

}  // namespace
