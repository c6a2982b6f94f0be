/*
 * Turns a Qt key event into one of the game's key codes. When scan codes are trusted, the four
 * direction keys are matched by their physical place first. If the layout types S on a direction's
 * key, S is then matched by its place too. Named keys such as Space and Escape go by the Qt key,
 * and the direction keys fall back to what they type only when no scan code is trusted.
 */
#include "framework/KeyMapping.h"

namespace fw::keymap {

int codeFor(int qtKey, quint32 scan, Qt::KeyboardModifiers mods, bool byPlace, bool sOnDirection) {
  if (byPlace) {
    switch (scan) {
      case kScanZ: return kKeyZ;
      case kScanX: return kKeyX;
      case kScanSlash: return kKeySlash;
      case kScanGrave: return kKeyGrave;
      default: break;
    }
    // The key at S's place gives S. Any other key that types S gives nothing. Every other key is
    // retried with sOnDirection off and scan 0, which matches no place and goes on to the named
    // keys.
    if (sOnDirection) return scan == kScanS ? kKeyS : (qtKey == Qt::Key_S ? -1 : codeFor(qtKey, 0, mods, true, false));
  }
  switch (qtKey) {
    case Qt::Key_S: return kKeyS;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return kKeyAlt;
    case Qt::Key_Control: return kKeyControl;
    default: break;
  }
  // Without scan codes the directions go by what the keys type, the keypad's
  // "/" apart.
  if (byPlace || (mods & Qt::KeypadModifier)) return -1;
  switch (qtKey) {
    case Qt::Key_Z: return kKeyZ;
    case Qt::Key_X: return kKeyX;
    case Qt::Key_Slash:
    case Qt::Key_Question: return kKeySlash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_At:
    case Qt::Key_AsciiTilde: return kKeyGrave;
    default: return -1;
  }
}

}  // namespace fw::keymap
