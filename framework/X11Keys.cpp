/*
 * Asks the X server about the keyboard over the connection Qt already holds, and gives false
 * wherever that connection is missing. This happens off the xcb platform or before the application
 * exists. Requests are sent as xcb cookie/reply pairs, and each reply is freed with std::free once
 * read. Detectable repeat needs XKB to be present and its version negotiated before the per-client
 * flag is set and the repeat timings are read. The layout check and the held-key query each read
 * one reply, and xwayland reads only the environment.
 */
#include "framework/X11Keys.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>
// The XKB header names a field "explicit", a word of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "framework/KeyMapping.h"

namespace fw::x11keys {

namespace {
// Qt's own connection to the X server, or null on another platform.
xcb_connection_t* connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}
}  // namespace

bool askDetectableRepeat(qint64& delayMs, qint64& intervalMs) {
  xcb_connection_t* c = connection();
  if (!c) return false;
  // The extension data is the connection's cached answer; a server without XKB reports present as
  // zero.
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xkb_id);
  if (!ext || !ext->present) return false;
  // XKB requests need this version handshake first; a null reply (an error) counts as unsupported.
  auto* use = xcb_xkb_use_extension_reply(
      c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
  const bool supported = use && use->supported;
  std::free(use);
  if (!supported) return false;
  const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  // The flag goes in as both the bit to change and its new value, and the reply says whether the
  // server supports it and whether it is now set.
  auto* reply = xcb_xkb_per_client_flags_reply(
      c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
  const bool on = reply && (reply->supported & flag) && (reply->value & flag);
  std::free(reply);
  if (!on) return false;
  // The timings arrive only with a controls reply; without one the caller's values stay as they
  // were, yet the flag is on and true comes back.
  auto* ctrls = xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
  if (ctrls) {
    delayMs = ctrls->repeatDelay;
    intervalMs = ctrls->repeatInterval;
  }
  std::free(ctrls);
  return true;
}

bool keysHeld(KeyState& keys) {
  xcb_connection_t* c = connection();
  auto* reply = c ? xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr) : nullptr;
  if (!reply) return false;
  // The reply's 32 bytes fill KeyState exactly, one bit per keycode.
  std::copy(std::begin(reply->keys), std::end(reply->keys), keys.begin());
  std::free(reply);
  return true;
}

bool sOnDirection() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  // One request covers keycodes kScanGrave through kScanSlash; a key's symbols start at (scan -
  // first) * per in the flat list.
  const quint32 first = kScanGrave, count = kScanSlash - kScanGrave + 1;
  auto* reply = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), uint8_t(count)), nullptr);
  if (!reply) return false;
  const int per = reply->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int n = xcb_get_keyboard_mapping_keysyms_length(reply);
  bool on = false;
  // The first group's plain and shifted symbols.
  for (quint32 scan : {kScanZ, kScanX, kScanSlash, kScanGrave})
    for (int level = 0; level < std::min(per, 2); ++level) {
      // Example: with per 4 and scan two above first, level 1 reads i = 2 * 4 + 1 = 9; checking i
      // against n guards against a short reply.
      const int i = int(scan - first) * per + level;
      // Latin-1 keysyms equal their character codes, so plain character literals match the keysyms
      // for s and S.
      if (i < n && (syms[i] == 's' || syms[i] == 'S')) on = true;
    }
  std::free(reply);
  return on;
}

bool xwayland() {
  // Xwayland names itself no differently from other X servers; the Wayland
  // session around it shows in the environment it gives its programs.
  return QGuiApplication::platformName() == QLatin1String("xcb") &&
         (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
          qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"));
}

}  // namespace fw::x11keys
