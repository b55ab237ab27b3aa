/*
 * Carries a second start's request to the copy already running, over a local socket. A request is
 * the greeting line followed by one request line: either SHOW, or IMPORT with the file's path
 * percent-encoded. The running copy answers OK, disconnects and emits requested with the file,
 * which is empty for SHOW. listen must run before any request can arrive, and readRequest runs on
 * every readyRead of an accepted socket.
 */
#include "instance_channel.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// A connection whose data does not begin with exactly this line is aborted.
const QByteArray Greeting = "RAVELSTOCK 1\n";
const QByteArray ShowRequest = "SHOW\n";
const QByteArray ImportRequest = "IMPORT ";
const QByteArray Answer = "OK\n";
// A request is a line or two: anything longer is not from the program.
constexpr qint64 MaxRequest = 64 * 1024;

} // namespace

InstanceServer::InstanceServer(const QString &socketPath, QObject *parent) : QObject(parent), m_path(socketPath)
{ }

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen()
{
    m_server = new QLocalServer(this);
    // Only the user running the program may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // Left behind by a copy that ended without closing it: this copy holds
        // the single-instance lock, so no live copy owns it.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
    return true;
}

void InstanceServer::readRequest(QLocalSocket *socket)
{
    // More than MaxRequest bytes waiting is cut off before anything is parsed.
    if (socket->bytesAvailable() > MaxRequest) {
        socket->abort();
        return;
    }
    // peek leaves the bytes in the socket, so a request still missing a line waits for the next
    // readyRead with everything it has so far.
    const QByteArray data = socket->peek(MaxRequest);
    // Greeting and request, each a whole line.
    if (data.count('\n') < 2)
        return;
    // Both lines have arrived, so they are drained; any bytes after the request line are discarded
    // too.
    socket->readAll();
    if (!data.startsWith(Greeting)) {
        socket->abort();
        return;
    }
    // The request line including its newline, e.g. "RAVELSTOCK 1\nSHOW\n" gives "SHOW\n", which is
    // compared with ShowRequest as a whole.
    const QByteArray request = data.mid(Greeting.size(), data.indexOf('\n', Greeting.size()) - Greeting.size() + 1);
    QString file;
    if (request.startsWith(ImportRequest)) {
        // The trailing newline is chopped before decoding, e.g. "IMPORT /tmp/a%20b.csv\n" gives
        // "/tmp/a b.csv".
        file = QString::fromUtf8(QByteArray::fromPercentEncoding(request.mid(ImportRequest.size()).chopped(1)));
        // Only a file the user could have named: the import dialog takes it from there.
        if (!QFileInfo(file).isAbsolute()) {
            socket->abort();
            return;
        }
    } else if (request != ShowRequest) {
        socket->abort();
        return;
    }
    // The answer is sent before requested is emitted, so the waiting start is released before the
    // connected slot runs.
    socket->write(Answer);
    socket->flush();
    socket->disconnectFromServer();
    emit requested(file);
}

QString InstanceSocketPath(const QString &runtimeFolder, const QString &collectionKey)
{
    // e.g. runtime "/run/user/1000" with key "abc" gives "/run/user/1000/Ravelstock.1.abc.socket".
    return runtimeFolder
        + (collectionKey.isEmpty() ? QStringLiteral("/Ravelstock.1.socket")
                                   : QStringLiteral("/Ravelstock.1.%1.socket").arg(collectionKey));
}

bool AskRunningCopy(const QString &socketPath, const QString &importFile, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Percent-encoding keeps '/' but encodes a newline, so any path still makes exactly one
    // request line.
    QByteArray request = Greeting;
    if (importFile.isEmpty())
        request += ShowRequest;
    else
        request += ImportRequest + importFile.toUtf8().toPercentEncoding("/") + '\n';
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    // Each wait gets the full timeout afresh, and reading stops once Answer's length has arrived.
    while (answer.size() < Answer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith(Answer);
}
