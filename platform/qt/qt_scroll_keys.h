// The keys of a focused Win32 scroll bar on a horizontal QScrollBar.
#pragma once

class QScrollBar;

namespace platform::qt {

// From here on the arrows step the bar (left and up one way, right and down the other),
// Page Up and Page Down page it, Home and End go to its ends, each as the slider action
// that reports the matching SB_ code; Qt's own key mapping of the bar is bypassed.
void use_win32_scroll_keys(QScrollBar* bar);

}  // namespace platform::qt
