// The framework's resources: dialog and control templates and bitmaps, and their lookup by
// id. The program registers its tables at start; CDialog::Create and CBitmap::LoadBitmap
// find theirs in what is registered.
#pragma once

#include <cstdint>
#include <span>

#include "platform/templates.h"

namespace fw {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogInitEntry;
using platform::DialogTemplate;
using platform::kInitAddString;

// A bitmap as stored: info header, palette, pixels.
struct BitmapResource {
  int id;
  std::span<const std::uint8_t> (*bytes)();
};

struct ResourceTable {
  std::span<const DialogTemplate* const> dialogs;
  std::span<const BitmapResource> bitmaps;

  const DialogTemplate* dialog(int id) const;          // nullptr when there is none
  std::span<const std::uint8_t> bitmap(int id) const;  // empty when there is none
};

// The table lookups go to from now on; the table must outlive its use.
void register_resources(const ResourceTable& table);
const ResourceTable* registered_resources();

// In the registered table; nothing before a table is registered.
const DialogTemplate* find_dialog(int id);
std::span<const std::uint8_t> find_bitmap(int id);

// A control of a template by id; nullptr when it has none (ids of -1 are not looked up).
const ControlTemplate* find_control(const DialogTemplate& dialog, int id);

// Registers a table when constructed: the program's first long-lived object, so every
// later one finds its resources.
struct ResourceRegistration {
  explicit ResourceRegistration(const ResourceTable& table) { register_resources(table); }
};

}  // namespace fw
