#include "application.h"
#include "command_line.h"
#include "translate.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    CommandLine line;
    {
        // The options are read before any window system is reached, so
        // --help and --version work without a display.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ravelstock"));
        QCoreApplication::setApplicationVersion(QStringLiteral(RAVELSTOCK_VERSION));
        InitTranslations(LocaleFolder());
        line = ParseCommandLine(QCoreApplication::arguments());
    }
    if (!line.run) {
        std::fputs(line.output.toLocal8Bit().constData(), stdout);
        if (!line.error.isEmpty())
            std::fprintf(stderr, "%s\n", line.error.toLocal8Bit().constData());
        return line.exitCode;
    }
    TApplication app(argc, argv);
    return RunProgram(app, nullptr, line);
}
