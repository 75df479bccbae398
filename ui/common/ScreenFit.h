#pragma once

// Where a window goes so that it stays whole on its screen; no toolkit in here, both back ends
// use it with the sizes they know.
namespace ui {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct ScreenPoint {
  int left = 0;
  int top = 0;
  bool operator==(const ScreenPoint&) const = default;
};

namespace detail {

// One axis: kept where the window fits, moved just enough where it does not, and to the
// area's start where it is larger than the area, so that its start stays reachable.
constexpr int FitAxis(int start, int length, int areaStart, int areaLength) {
  if (length >= areaLength || start < areaStart) return areaStart;
  const int last = areaStart + areaLength - length;
  return start > last ? last : start;
}

}  // namespace detail

// The top-left corner of `window` (frame included) moved into `area`, the screen's
// available part; the window's own where it already lies whole inside.
constexpr ScreenPoint FitOnScreen(const ScreenRect& window, const ScreenRect& area) {
  return {detail::FitAxis(window.left, window.width, area.left, area.width),
          detail::FitAxis(window.top, window.height, area.top, area.height)};
}

}  // namespace ui
