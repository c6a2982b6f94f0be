#pragma once
// The game's logging categories. Their warnings go to stderr as
// "<program>: <message>", one line each; their debug lines, off unless asked
// for, as "<category>: <message>". QT_LOGGING_RULES switches a category,
// e.g. QT_LOGGING_RULES="tarrowmead.sound.warning=false".
#include <QLoggingCategory>

namespace fw {

Q_DECLARE_LOGGING_CATEGORY(lcSound)   // the audio output and sound files
Q_DECLARE_LOGGING_CATEGORY(lcAssets)  // pictures and sounds not found
Q_DECLARE_LOGGING_CATEGORY(lcFiles)   // the data files
// Each key read held and each release as the program takes them, with the
// time (ms on the monotonic clock): off unless asked for with
// QT_LOGGING_RULES="tarrowmead.keys.debug=true"; the key tests read it.
Q_DECLARE_LOGGING_CATEGORY(lcKeys)

// Prints the game's categories as "<program>: <message>" and leaves every
// other message to the handler before it. Called once by the application.
void installLogFormat();

}  // namespace fw
