// A pointer for the Wayland tests: Debian packages no tool that moves one, so this client
// makes a virtual pointer (wlroots' virtual-pointer protocol, which sway offers) and moves it.
//   virtual_pointer WIDTH HEIGHT X Y [X Y]...   absolute positions within WIDTH x HEIGHT
//   ... click                                    a left click where it stands
//   virtual_pointer --repeat WIDTH HEIGHT ...      the same steps again and again, at a
//                                                  hand's pace, until it is killed
// A client learns of a new pointer device only some time after it is made, so a single pass
// can go unseen: a test that needs the saver to see the input repeats it until the saver ends.
// The protocol is not in Debian's wayland-protocols, so its two interfaces are spelled out
// here from its definition: requests only, no events.
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

extern const wl_interface virtual_pointer_interface;

const wl_interface* const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface* const kCreateTypes[] = {&wl_seat_interface, &virtual_pointer_interface};

// zwlr_virtual_pointer_v1, version 1: motion, motion_absolute, button, axis, frame,
// axis_source, axis_stop, axis_discrete, destroy.
const wl_message kPointerRequests[] = {
    {"motion", "uff", const_cast<const wl_interface**>(kNoTypes)},
    {"motion_absolute", "uuuuu", const_cast<const wl_interface**>(kNoTypes)},
    {"button", "uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"axis", "uuf", const_cast<const wl_interface**>(kNoTypes)},
    {"frame", "", const_cast<const wl_interface**>(kNoTypes)},
    {"axis_source", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"axis_stop", "uu", const_cast<const wl_interface**>(kNoTypes)},
    {"axis_discrete", "uufi", const_cast<const wl_interface**>(kNoTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

// zwlr_virtual_pointer_manager_v1, version 1: create_virtual_pointer(seat, id), destroy.
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", const_cast<const wl_interface**>(kCreateTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_interface manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

constexpr std::uint32_t kMotionAbsolute = 1, kButton = 2, kFrame = 4, kDestroy = 8, kCreate = 0;
constexpr std::uint32_t kBtnLeft = 0x110;

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void global(void* data, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(iface, "wl_seat") == 0 && !g->seat)
    g->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
  if (std::strcmp(iface, manager_interface.name) == 0)
    g->manager = static_cast<wl_proxy*>(wl_registry_bind(r, name, &manager_interface, 1));
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry{global, global_remove};

std::uint32_t now_ms() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The compositor has taken each request before the next step.
void settle(wl_display* d) { wl_display_roundtrip(d); }

// One pass over the steps argv[first..argc).
void play(wl_display* d, wl_proxy* pointer, std::uint32_t width, std::uint32_t height, int first, int argc,
          char** argv) {
  for (int i = first; i < argc;) {
    if (std::string(argv[i]) == "click") {
      for (std::uint32_t state : {1u, 0u}) {
        wl_proxy_marshal_flags(pointer, kButton, nullptr, 1, 0, now_ms(), kBtnLeft, state);
        wl_proxy_marshal_flags(pointer, kFrame, nullptr, 1, 0);
      }
      ++i;
    } else if (i + 1 < argc) {
      const auto x = static_cast<std::uint32_t>(std::atoi(argv[i])),
                 y = static_cast<std::uint32_t>(std::atoi(argv[i + 1]));
      wl_proxy_marshal_flags(pointer, kMotionAbsolute, nullptr, 1, 0, now_ms(), x, y, width, height);
      wl_proxy_marshal_flags(pointer, kFrame, nullptr, 1, 0);
      i += 2;
    } else {
      break;
    }
    settle(d);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool repeat = argc > 1 && std::string(argv[1]) == "--repeat";
  const int base = repeat ? 2 : 1;
  if (argc < base + 4) {
    std::fprintf(stderr, "usage: virtual_pointer [--repeat] WIDTH HEIGHT X Y [X Y | click]...\n");
    return 2;
  }
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return 1;
  Globals g;
  wl_registry* registry = wl_display_get_registry(d);
  wl_registry_add_listener(registry, &kRegistry, &g);
  wl_display_roundtrip(d);
  if (!g.manager) {
    std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
    return 1;
  }
  wl_proxy* pointer = wl_proxy_marshal_flags(g.manager, kCreate, &virtual_pointer_interface, 1, 0, g.seat, nullptr);
  settle(d);
  const auto width = static_cast<std::uint32_t>(std::atoi(argv[base])),
             height = static_cast<std::uint32_t>(std::atoi(argv[base + 1]));
  play(d, pointer, width, height, base + 2, argc, argv);
  // Bounded, so a test that forgets to end it leaves nothing behind for long.
  for (int pass = 0; repeat && pass < 600; ++pass) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    play(d, pointer, width, height, base + 2, argc, argv);
  }
  wl_proxy_marshal_flags(pointer, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_display_roundtrip(d);
  wl_display_disconnect(d);
  return 0;
}
