#pragma once
// What the X server knows of the keyboard, asked on Qt's own X connection:
// detectable auto-repeat, the keys held now and the layout. Each function
// answers as "nothing known" where the program does not run on X.
#include <QtGlobal>
#include <array>

namespace fw::x11keys {

// The server's key state: bit k of the 256 set while keycode k is held.
using KeyState = std::array<quint8, 32>;

// Asks the server to send a held key's repeats as presses alone, with one
// release when the key comes up (XKB's detectable auto-repeat, a flag of
// each client). On success also gives the server's wait before the first
// repeat and between repeats (ms).
bool askDetectableRepeat(qint64& delayMs, qint64& intervalMs);
// The keys the server holds down now; false when it does not answer.
bool keysHeld(KeyState& keys);
// Whether the layout's first group types "s" on the key at the place of Z,
// X, "/" or the key left of 1 of a US keyboard.
bool sOnDirection();
// Whether the program runs on X in a Wayland session (Xwayland): there the
// compositor gives the keyboard to the windows it focuses, and an X window
// that refuses the focus gets no key at all.
bool xwayland();

}  // namespace fw::x11keys
