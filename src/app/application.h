#pragma once

#include <QApplication>

// Reports a failure that leaves an event handler in an error box; the
// event loop then goes on with the next event.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Start-up to shut-down: the single-instance guard, the main window, the
// event loop. Always gives exit code 0.
int RunProgram(TApplication &app);
