// QtLayoutCheck: what a page on screen must satisfy, checked on a shown form
// window: every shown control lies inside its container, no two shown controls
// of one container overlap by more than a shared border line (pictures are
// backgrounds and may), every caption,
// item and text-box value fits its widget in the window's font, and every
// widget is enabled exactly as its control. Answers the faults found, one per
// line; empty when the page is sound.
//
//   const std::string faults = CheckLayout(window);
//   EXPECT_EQ(faults, "") << Describe() << " screenshot " << path;
#pragma once

#include <string>

namespace ui::qt {
class QtFormWindow;
} // namespace ui::qt

std::string CheckLayout(const ui::qt::QtFormWindow& window);
