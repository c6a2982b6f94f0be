#pragma once
// The game's logging categories. Their lines go to stderr as
// "<program>: <message>", one line each; QT_LOGGING_RULES silences a
// category, e.g. QT_LOGGING_RULES="tarrowmead.sound.warning=false".
#include <QLoggingCategory>

namespace fw {

Q_DECLARE_LOGGING_CATEGORY(lcSound)   // the audio output and sound files
Q_DECLARE_LOGGING_CATEGORY(lcAssets)  // pictures and sounds not found
Q_DECLARE_LOGGING_CATEGORY(lcFiles)   // the data files

// Prints the game's categories as "<program>: <message>" and leaves every
// other message to the handler before it. Called once by the application.
void installLogFormat();

}  // namespace fw
