// Lookup of templates and bitmaps by id in the registered table.
#include "framework/resources.h"

namespace fw {

namespace {
// Scans tables in order, so the first usable entry with an id wins. The free lookups by id go
// through this pointer, which is null until register_resources sets it and refers to the caller's
// table without copying it.
const ResourceTable* registered = nullptr;
}  // namespace

const DialogTemplate* ResourceTable::dialog(int id) const {
  for (const DialogTemplate* d : dialogs)
    if (d && d->id == id) return d;
  return nullptr;
}

// An entry without a bytes function is passed over, so a later one with the same id can still
// match.
std::span<const std::uint8_t> ResourceTable::bitmap(int id) const {
  for (const BitmapResource& b : bitmaps)
    if (b.id == id && b.bytes) return b.bytes();
  return {};
}

void register_resources(const ResourceTable& table) { registered = &table; }
const ResourceTable* registered_resources() { return registered; }

const DialogTemplate* find_dialog(int id) { return registered ? registered->dialog(id) : nullptr; }
std::span<const std::uint8_t> find_bitmap(int id) {
  return registered ? registered->bitmap(id) : std::span<const std::uint8_t>{};
}

const ControlTemplate* find_control(const DialogTemplate& dialog, int id) {
  if (id == -1) return nullptr;
  for (const ControlTemplate& c : dialog.controls)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace fw
