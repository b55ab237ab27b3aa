#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

// Reports a failure that leaves an event handler in an error box; the
// event loop then goes on with the next event.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// While it lives, the end of the desktop session and the signals SIGTERM,
// SIGINT and SIGHUP close the window as its close box does, so the program
// shuts down in its usual order and nothing is lost.
class SessionEndGuard : public QObject
{
public:
    explicit SessionEndGuard(QWidget *window);
    ~SessionEndGuard() override;
    SessionEndGuard(const SessionEndGuard &) = delete;
    SessionEndGuard &operator=(const SessionEndGuard &) = delete;

private:
    void closeWindow();

    QPointer<QWidget> m_window;
};

// The folder of <lang>/LC_MESSAGES/ravelstock.mo: share/locale beside the
// program's bin folder, where both the build and an installation put it.
QString LocaleFolder();

class MessageBoxHandler;

// Start-up to shut-down: the single-instance guard, the main window, the
// event loop. Messages go to the given boxes, or to Qt message boxes when
// none are given. Always gives exit code 0.
int RunProgram(TApplication &app, MessageBoxHandler *boxes = nullptr);
