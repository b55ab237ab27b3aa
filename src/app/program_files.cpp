/*
 * Locates the two executables of the program from each other's folder and hands a start from the
 * front to the window program through execv. A path counts only if it is a regular file this user
 * may execute. LocaleFolder looks for translation files relative to the running program.
 */
#include "program_files.h"

#include "paths.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char FrontName[] = "ravelstock";
constexpr char WindowName[] = "ravelstock-window";

bool canRun(const QString &file)
{
    return QFileInfo(file).isFile() && ::access(QFile::encodeName(file).constData(), X_OK) == 0;
}

QString inFolder(const QString &folder, const char *relativeFolder, const char *name)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + QLatin1String(relativeFolder) + QLatin1Char('/')
                           + QLatin1String(name));
}

} // namespace

QString FindWindowProgram(const QString &frontFolder)
{
    // The build tree puts the window program beside the front; otherwise the installed libexec
    // path is returned even if it cannot run, so the failure names it.
    const QString beside = inFolder(frontFolder, ".", WindowName);
    return canRun(beside) ? beside : inFolder(frontFolder, RAVELSTOCK_LIBEXEC_FROM_BINDIR, WindowName);
}

QString FindFrontProgram(const QString &windowFolder)
{
    for (const char *relativeFolder : {".", RAVELSTOCK_BINDIR_FROM_LIBEXEC}) {
        const QString front = inFolder(windowFolder, relativeFolder, FrontName);
        if (canRun(front))
            return front;
    }
    return {};
}

QString StartWindowProgram(const QString &program, char **argv)
{
    // Never through PATH: the window program is the one installed with this front.
    ::execv(QFile::encodeName(program).constData(), argv);
    // execv returns only on failure, leaving errno to say why.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    return QLatin1String(FrontName) + QStringLiteral(": ")
        + Tr("The program window could not be started (%1): %2").arg(program, reason);
}

QString LocaleFolder()
{
    const QString exeFolder = QFileInfo(GetProgramFile()).absolutePath();
    for (const QString &candidate :
         {exeFolder + QStringLiteral("/../share/locale"), exeFolder + QStringLiteral("/locale")}) {
        if (QDir(candidate).exists())
            return QDir(candidate).absolutePath();
    }
    // Used only when neither folder near the program exists.
    return QStringLiteral("/usr/share/locale");
}
