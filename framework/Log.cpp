/*
 * Defines the game's logging categories and a message handler for them. Warnings and above from
 * any "tarrowmead." category go to stderr as "<program>: <message>". Every other message goes to
 * the handler installed before, or, with none, is printed after its category. installLogFormat
 * installs it once.
 */
#include "framework/Log.h"

#include <cstdio>
#include <cstring>

#include "framework/Application.h"

namespace fw {

Q_LOGGING_CATEGORY(lcSound, "tarrowmead.sound")
Q_LOGGING_CATEGORY(lcAssets, "tarrowmead.assets")
Q_LOGGING_CATEGORY(lcFiles, "tarrowmead.files")
Q_LOGGING_CATEGORY(lcKeys, "tarrowmead.keys", QtInfoMsg)

namespace {

QtMessageHandler g_previous = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  static constexpr char kPrefix[] = "tarrowmead.";
  // sizeof kPrefix - 1 leaves out the terminating NUL, so only the prefix is compared; a null
  // category is never ours.
  const bool ours =
      context.category && std::strncmp(context.category, kPrefix, sizeof kPrefix - 1) == 0;
  if (g_previous && !(ours && type != QtDebugMsg)) {
    g_previous(type, context, message);
    return;
  }
  // One write per line, so that lines of the audio thread and the UI thread
  // never interleave.
  const QString head = ours && type != QtDebugMsg ? programName()
                                                   : QString::fromUtf8(context.category);
  const QByteArray line = (head + QStringLiteral(": ") + message + u'\n').toUtf8();
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}

}  // namespace

void installLogFormat() {
  // A second install would set g_previous to handle itself, which would then call itself without
  // end.
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_previous = qInstallMessageHandler(handle);
}

}  // namespace fw
