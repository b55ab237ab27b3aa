#pragma once

// LocaleFolder(), shared with the command-line front.
#include "program_files.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

// Reports a failure that leaves an event handler in an error box; the
// event loop then goes on with the next event.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    // Catches what a slot or an event handler let through, as the last resort:
    // every one catches its own (RunGuarded), so reaching it is a fault.
    bool notify(QObject *receiver, QEvent *event) override;
    // How many failures reached notify's catch.
    static int unguardedFaultCount();
};

class TfrmMain;

// While it lives, the end of the desktop session and the signals SIGTERM,
// SIGINT and SIGHUP close the window in its usual order, with nobody there
// to answer: one more try to save, and then the program ends.
class SessionEndGuard : public QObject
{
public:
    explicit SessionEndGuard(TfrmMain *window);
    ~SessionEndGuard() override;
    SessionEndGuard(const SessionEndGuard &) = delete;
    SessionEndGuard &operator=(const SessionEndGuard &) = delete;

private:
    void closeWindow();

    QPointer<TfrmMain> m_window;
};

class MessageBoxHandler;
struct CommandLine;

// Start-up to shut-down: the single-instance guard, the main window, the
// event loop, for the collection and the file the command line names.
// Another copy on the same collection is brought to the front and handed
// the file instead. Messages go to the given boxes, or to Qt message boxes
// when none are given. Always gives exit code 0.
int RunProgram(TApplication &app, MessageBoxHandler *boxes = nullptr);
int RunProgram(TApplication &app, MessageBoxHandler *boxes, const CommandLine &line);
