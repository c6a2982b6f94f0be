#pragma once
// The keyboard layout of a Wayland session, as the compositor hands it to
// every client: the keys' places come with each key event, but which key
// types "s" only the compositor's keymap tells.
#include <QByteArray>

struct wl_display;
struct wl_keyboard;
struct wl_registry;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;

namespace fw {

class WaylandLayout {
 public:
  WaylandLayout();
  ~WaylandLayout();
  WaylandLayout(const WaylandLayout&) = delete;
  WaylandLayout& operator=(const WaylandLayout&) = delete;

  // Connects to the session's compositor (its own connection beside Qt's)
  // and asks for the seat's keyboard; false where there is no compositor.
  bool connect();
  // Whether the current layout types "s" on one of the four move keys. Asks
  // the compositor first for a keymap it sent since (a new layout).
  bool sOnDirection();
  // Uses this keymap (XKB text) from now on instead of the compositor's;
  // an empty text forgets it.
  void setKeymap(const QByteArray& text);

  // Whether the keymap's first layout types "s" or "S" on the key at the
  // place of Z, X, "/" or the key left of 1 of a US keyboard.
  static bool sOnDirection(xkb_keymap* keymap);

 private:
  void disconnect();
  static void onGlobal(void* self, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
  static void onCapabilities(void* self, wl_seat* seat, uint32_t caps);
  static void onKeymap(void* self, wl_keyboard* keyboard, uint32_t format, int32_t fd, uint32_t size);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  bool fixed_ = false;  // a keymap set by hand, kept over the compositor's
};

}  // namespace fw
