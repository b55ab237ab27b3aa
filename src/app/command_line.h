#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Qt's own options (-platform, -style,
// -session and the like) are left to QApplication.
struct CommandLine
{
    // False: print and end with exitCode, without a window.
    bool run = true;
    int exitCode = 0;
    QString output; // for standard output
    QString error; // for standard error, one line
    // The whole collection folder, absolute; empty for the usual one.
    QString dataFolder;
    // A file of notes to import, absolute; empty for none.
    QString importFile;
};

// Reads the arguments, the program's name first, as the program was started with them.
CommandLine ParseCommandLine(const QStringList &arguments);

// The command line of this process, read before any window system is reached
// (so --help and --version work without a display), in the user's language.
CommandLine ReadCommandLine(int &argc, char **argv);

// Prints what a command line that starts no window asked for; gives its exit code.
int Answer(const CommandLine &line);

// The key that sets the collection apart from the usual one in names
// shared by the copies of the program: empty for the usual folder.
QString CollectionKey(const QString &dataFolder);
