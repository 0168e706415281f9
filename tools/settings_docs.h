// The settings' documentation, made from the settings table at build time: XScreenSaver's
// description of the hack, the manual page's option list and settings list, and a check of
// the README's settings table. Names, options, ranges and defaults come from the table; the
// words around them are kept here, one entry per setting.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_table.h"

namespace settings_docs {

// A value's range as the documentation gives it: "1 to 400", "1 to lines_len_hi", "0 or 1".
std::string range_text(const SettingRow& row);

// XScreenSaver's description of the hack: its controls pass the settings' own options.
std::string xscreensaver_description();

// The manual page's list of the settings' options, and its list of the settings (roff).
std::string manual_options();
std::string manual_settings();

// The manual page from its template: each marker line (`.\" settings: options`,
// `.\" settings: list`) replaced by its list. Empty when a marker is missing.
std::string manual_page(const std::string& page_template);

// Where the README's settings table (| name | option | what | range | default | format |)
// differs from the settings table, one line each; empty when they agree.
std::vector<std::string> readme_differences(const std::string& readme);

}  // namespace settings_docs
