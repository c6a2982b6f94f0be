#include "framework/Log.h"

#include <cstdio>
#include <cstring>

#include "framework/Application.h"

namespace fw {

Q_LOGGING_CATEGORY(lcSound, "tarrowmead.sound")
Q_LOGGING_CATEGORY(lcAssets, "tarrowmead.assets")
Q_LOGGING_CATEGORY(lcFiles, "tarrowmead.files")

namespace {

QtMessageHandler g_previous = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  static constexpr char kPrefix[] = "tarrowmead.";
  if (context.category && std::strncmp(context.category, kPrefix, sizeof kPrefix - 1) == 0) {
    // One write per line, so that lines of the audio thread and the UI
    // thread never interleave.
    const QByteArray line = (programName() + QStringLiteral(": ") + message + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return;
  }
  if (g_previous) g_previous(type, context, message);
}

}  // namespace

void installLogFormat() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_previous = qInstallMessageHandler(handle);
}

}  // namespace fw
