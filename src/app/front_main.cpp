// The program as the user starts it. It links Qt Core alone, so that --help,
// --version and a mistyped option answer as fast as any Qt program starts;
// everything else is the window program's.

#include "command_line.h"
#include "paths.h"
#include "program_files.h"

#include <QFileInfo>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    // As they came: QCoreApplication may take some out, and they are the window program's too.
    std::vector<char *> arguments(argv, argv + argc + 1);
    const CommandLine line = ReadCommandLine(argc, argv);
    if (!line.run)
        return Answer(line);
    const QString failure =
        StartWindowProgram(FindWindowProgram(QFileInfo(GetProgramFile()).absolutePath()), arguments.data());
    std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
    return 1;
}
