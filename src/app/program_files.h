#pragma once

#include <QString>

// The program is two executables: the front, `ravelstock`, which answers
// --help, --version and a bad command line on Qt Core alone, and the window
// program it hands every other start to. The window program sits beside the
// front in the build tree and in the program's libexec folder once installed.

// The window program for the front in frontFolder; when it cannot be run from
// either place, its installed place, which the failure to start it then names.
QString FindWindowProgram(const QString &frontFolder);

// The front for the window program in windowFolder; empty when there is none.
QString FindFrontProgram(const QString &windowFolder);

// Replaces this process by program, given argv exactly as the front got it, so
// that Qt's own options still reach the window. Returns only on failure, with
// the one line to show.
QString StartWindowProgram(const QString &program, char **argv);

// The folder of <lang>/LC_MESSAGES/ravelstock.mo: share/locale beside the
// program's bin folder, where both the build and an installation put it.
QString LocaleFolder();
