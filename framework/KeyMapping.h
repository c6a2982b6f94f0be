#pragma once
// The game's key codes and the way from a key event to them on every layout:
// pure functions of the event and the layout, with no state.
#include <QtGlobal>
#include <Qt>

namespace fw {

// Key codes the game asks for.
enum KeyCode : int {
  kKeyS = 0x01,
  kKeyZ = 0x06,
  kKeyX = 0x07,
  kKeySlash = 0x2C,  // down: the key right of the full stop on a US keyboard
  kKeySpace = 0x31,
  kKeyGrave = 0x32,  // up: the key left of 1 on a US keyboard
  kKeyEscape = 0x35,
  kKeyAlt = 0x3A,    // Alt or AltGr
  kKeyControl = 0x3B,
};

// The XKB keycodes of the places of Z, X, "/", the key left of 1 and S on a
// US keyboard: the same keys on every layout.
enum ScanCode : quint32 {
  kScanZ = 52,
  kScanX = 53,
  kScanSlash = 61,
  kScanGrave = 49,
  kScanS = 39,
};

namespace keymap {

// The game's code for a key event, -1 if none. With scan codes (byPlace:
// XKB keycodes, on X11 and on Wayland) the four directions are physical keys
// and nothing else moves the hero; S is the key that types it, or the key at
// the place of S when the layout types S on a direction's key. Without scan
// codes the keys go by what they type.
int codeFor(int qtKey, quint32 scan, Qt::KeyboardModifiers mods, bool byPlace, bool sOnDirection);

// Whether codeFor needs to know if the layout types S on a direction's key.
inline bool asksLayout(int qtKey, quint32 scan) { return qtKey == Qt::Key_S || scan == kScanS; }

// A physical key: its scan code, or for events without one, the code it maps
// to or else its Qt key (each kept apart from every scan code).
inline quint64 physicalKey(quint32 scan, int code, int qtKey) {
  if (scan != 0) return scan;
  return code >= 0 ? (quint64(1) << 32) | quint32(code) : (quint64(2) << 32) | quint32(qtKey);
}

}  // namespace keymap
}  // namespace fw
