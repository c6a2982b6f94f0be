#pragma once
// The narrow ways tests and benchmarks reach into the framework layer, all in
// one place: virtual time, the key state, message boxes and modal windows
// without their event loops, fixed seeds and dates, the folders of assets and
// data files, and sounds without a device. The game itself never calls these.
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

namespace fw {

class AudioOutput;
class Window;

namespace testing {

// Every seam back to the program's own behaviour: real time, no key held or
// tapped and repeats as release/press pairs, real message boxes and modal
// loops, system-seeded generators, the real date, the normal asset and data
// folders, sounds to the system's device with none left playing, each
// screen's own available area. The loaded pictures and sounds are loaded
// again when this changes the asset folders.
void resetAll();

// Time: switch to virtual time (starting at the current time, or set), and
// move it forward by ms, firing every due timer in time order (ties in the
// order they were armed), each at its own due time. setVirtualNow sets the
// time without firing anything.
void setVirtualTime(bool on);
void setVirtualNow(qint64 ms);
void advance(qint64 ms);

// Keys: press or release a key of its own for a code, as a key event without
// a scan code or time would; release everything and forget every tap, every
// key's press record and the repeat mode; choose how repeats come.
void setKey(int code, bool down);
void releaseAllKeys();
void setDetectableRepeat(bool on);
// Keys as on Wayland: scan codes are XKB keycodes, repeats come marked, and
// this keymap (XKB text) is the layout; an empty text: as before.
void setWaylandKeys(const QByteArray& keymap);

// Message boxes go to `hook` instead of being shown (null: shown).
void setMsgBoxHook(std::function<void(const QString&)> hook);
// Called instead of running ShowModal's nested event loop (null: the loop).
// The hook should close the window; a window still open afterwards is closed.
void setModalHook(std::function<void(Window*)> hook);

// Every generator made afterwards with Random's default constructor uses
// this seed (0: the system's entropy).
void setDefaultSeed(quint64 seed);
// Today's date text (empty: the real date).
void setShortDate(const QString& text);

// Every screen's available area is this one (empty: each screen's own).
void setScreenArea(const QRect& area);

// Assets are searched in these folders alone (empty: the normal folders).
void setAssetFolders(const QStringList& folders);
// The data files live in this folder (empty: the platform's own).
void setDataFolder(const QString& folder);

// Sounds: where the game's sounds go.
enum class SoundOutput {
  System,  // the system's device, as in the game
  None,    // no output at all: plays are only counted
  Mixer,   // the mixer stands in for a live output that only the test reads:
           // a sound played counts as playing until the test reads it or
           // stops it
  Given,   // an output of the test's, stepped by the test alone
};
void setSoundOutput(SoundOutput where);
void setSoundOutput(std::unique_ptr<AudioOutput> given);

}  // namespace testing
}  // namespace fw
