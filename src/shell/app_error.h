#pragma once

#include <QString>
#include <stdexcept>

// A failure the user can act on: the message names what went wrong and,
// where there is one, the file. The event loop shows it in an error box.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) { }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The message of any failure: an AppError's own text, else what the library said.
inline QString ErrorMessage(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromLocal8Bit(e.what());
}

// The user chose not to go on with the start (for example, to leave a
// collection that another copy of the program writes): the program ends
// quietly.
class StartCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "start cancelled"; }
};

// The user chose to restore a backup rather than open the collection as it
// stands (a damaged journal, say): the window offers the backups and then
// reads the collection again.
class RestoreRequested : public std::exception
{
public:
    const char *what() const noexcept override { return "restore requested"; }
};
