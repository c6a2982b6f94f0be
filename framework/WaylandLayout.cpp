/*
 * Keeps a Wayland connection of its own to learn the compositor's keymap and to test whether that
 * keymap types "s" on the move keys. In connect, the round trips carry a chain of callbacks:
 * onGlobal binds the seat, onCapabilities asks it for its keyboard, and onKeymap maps the XKB text
 * the compositor sends through a file descriptor and compiles it into keymap_. sOnDirection makes
 * one more round trip to pick up a newer keymap. A keymap given through setKeymap sets fixed_, and
 * onKeymap then drops what the compositor sends. The keymap and context live until destruction,
 * past any disconnect.
 */
#include "framework/WaylandLayout.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>

#include "framework/Keyboard.h"

namespace fw {

namespace {
// Events of the seat and the keyboard the layout does not need.
void ignoreName(void*, wl_seat*, const char*) {}
void ignoreEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void ignoreLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void ignoreKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void ignoreModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void ignoreRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
// Every slot of a listener gets a function, so each event the layout does not use gets an empty
// one.
void ignoreRemove(void*, wl_registry*, uint32_t) {}
}  // namespace

WaylandLayout::WaylandLayout() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

WaylandLayout::~WaylandLayout() {
  disconnect();
  if (keymap_) xkb_keymap_unref(keymap_);
  if (context_) xkb_context_unref(context_);
}

bool WaylandLayout::connect() {
  // Already connected: a second call keeps the seat, keyboard and keymap it has.
  if (display_) return true;
  display_ = wl_display_connect(nullptr);
  if (!display_) return false;
  static const wl_registry_listener registryListener = {&WaylandLayout::onGlobal, &ignoreRemove};
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &registryListener, this);
  // The globals, then the seat's capabilities, then the keyboard's keymap. A
  // seat with no keyboard yet gets one when a keyboard comes.
  for (int i = 0; i < 3 && display_; ++i)
    if (wl_display_roundtrip(display_) < 0) disconnect();
  return display_ != nullptr;
}

void WaylandLayout::disconnect() {
  // Children go before what made them (keyboard, seat, registry), and the display last; the nulls
  // let connect start afresh.
  if (keyboard_) wl_keyboard_destroy(keyboard_);
  if (seat_) wl_seat_destroy(seat_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
  keyboard_ = nullptr;
  seat_ = nullptr;
  registry_ = nullptr;
  display_ = nullptr;
}

void WaylandLayout::onGlobal(void* self, wl_registry* registry, uint32_t name, const char* interface,
                             uint32_t version) {
  auto* layout = static_cast<WaylandLayout*>(self);
  // Only the first seat is bound; later seats and every other global are passed over.
  if (layout->seat_ || std::strcmp(interface, wl_seat_interface.name) != 0) return;
  static const wl_seat_listener seatListener = {&WaylandLayout::onCapabilities, &ignoreName};
  layout->seat_ = static_cast<wl_seat*>(
      wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 4)));
  wl_seat_add_listener(layout->seat_, &seatListener, self);
}

void WaylandLayout::onCapabilities(void* self, wl_seat* seat, uint32_t caps) {
  auto* layout = static_cast<WaylandLayout*>(self);
  // The keyboard is asked for once; later capability events leave it as it is.
  if (layout->keyboard_ || !(caps & WL_SEAT_CAPABILITY_KEYBOARD)) return;
  static const wl_keyboard_listener keyboardListener = {&WaylandLayout::onKeymap, &ignoreEnter,
                                                        &ignoreLeave,  &ignoreKey,
                                                        &ignoreModifiers, &ignoreRepeat};
  layout->keyboard_ = wl_seat_get_keyboard(seat);
  wl_keyboard_add_listener(layout->keyboard_, &keyboardListener, self);
}

void WaylandLayout::onKeymap(void* self, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* layout = static_cast<WaylandLayout*>(self);
  void* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0
                   ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                   : MAP_FAILED;
  // The descriptor is closed on every path; a mapping stays readable without it.
  close(fd);
  // A keymap set by hand wins, so the compositor's text is unmapped unread.
  if (text == MAP_FAILED || layout->fixed_ || !layout->context_) {
    if (text != MAP_FAILED) munmap(text, size);
    return;
  }
  // The text ends with a NUL within size.
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(layout->context_, static_cast<const char*>(text),
                                                  strnlen(static_cast<const char*>(text), size),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  // A text that does not compile leaves the previous keymap in use.
  if (!keymap) return;
  if (layout->keymap_) xkb_keymap_unref(layout->keymap_);
  layout->keymap_ = keymap;
}

bool WaylandLayout::sOnDirection() {
  // A keymap the compositor sent since the last question arrives before the
  // answer to this round trip.
  if (display_ && !fixed_ && wl_display_roundtrip(display_) < 0) disconnect();
  return keymap_ && sOnDirection(keymap_);
}

void WaylandLayout::setKeymap(const QByteArray& text) {
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = nullptr;
  // fixed_ holds even when the text fails to compile: keymap_ then stays null, sOnDirection
  // answers false, and the compositor's keymaps are still ignored.
  fixed_ = !text.isEmpty();
  if (fixed_ && context_)
    keymap_ = xkb_keymap_new_from_string(context_, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
}

bool WaylandLayout::sOnDirection(xkb_keymap* keymap) {
  if (!keymap) return false;
  // Layout 0 only, at level 0 and level 1, which are usually the plain and shifted symbols.
  for (quint32 scan : {kScanZ, kScanX, kScanSlash, kScanGrave})
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      const xkb_keysym_t* syms = nullptr;
      // A key the keymap lacks gives n = 0, so nothing is checked for it.
      const int n = xkb_keymap_key_get_syms_by_level(keymap, scan, 0, level, &syms);
      for (int i = 0; i < n; ++i)
        if (syms[i] == XKB_KEY_s || syms[i] == XKB_KEY_S) return true;
    }
  return false;
}

}  // namespace fw
