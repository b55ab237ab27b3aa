// The window program, which the front `ravelstock` hands every start to that
// needs a window, with the arguments it was given.

#include "application.h"
#include "background_work.h"
#include "command_line.h"
#include "paths.h"
#include "program_files.h"

#include <QFileInfo>

int main(int argc, char **argv)
{
    // The folders are those of the program the user started, not of this file in libexec.
    const QString front = FindFrontProgram(QFileInfo(GetProgramFile()).absolutePath());
    if (!front.isEmpty())
        SetProgramFile(front);
    const CommandLine line = ReadCommandLine(argc, argv);
    if (!line.run)
        return Answer(line);
    TApplication app(argc, argv);
    const int code = RunProgram(app, nullptr, line);
    ShutDownBackgroundWork();
    // Work held in a system call must not keep the program, and its lock, alive.
    EndProcessIfWorkersLeft(code);
    return code;
}
