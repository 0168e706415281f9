// The window that shows the rain, its drawing surface, the run loop and message processing.
#pragma once

#include <string>

#include "framework/afx.h"

// The plain dialog class of the two rain windows.
class CRainWindow : public CDialog {
 public:
  using CDialog::CDialog;
};

// Long-lived objects (defined with the others, in their order).
extern const std::string window_title;  // "Veltrane_qz48"
extern CRainWindow saver_window;
extern CRainWindow preview_window;

extern CRainWindow* current_window;
extern int screen_width;   // W
extern int screen_height;  // H
extern CDC* window_dc;
extern POINT start_cursor;
extern int frame_counter;
extern int dialog_state;   // 0 not opened, 1 open, 2 exit requested
extern int config_mode;

void open_saver_window();
void open_preview_window(HWND host);
void update_geometry();
void prepare_surface();
void run_loop();
UINT pump_message();
void drain_messages();
void close_window();
