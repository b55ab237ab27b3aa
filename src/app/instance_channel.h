#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// How a second start reaches the copy already running on the same
// collection: a local socket in the user's own runtime folder, which only
// the user can enter. The running copy listens; the second start asks it to
// come to the front, and to import a file, then ends.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit InstanceServer(const QString &socketPath, QObject *parent = nullptr);
    ~InstanceServer() override;
    // False when nobody can be reached this way; the program runs all the same.
    bool listen();

signals:
    // Come to the front; import the file when one is named.
    void requested(const QString &importFile);

private:
    void readRequest(class QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
};

// The socket of the copy that holds the collection with this key (see CollectionKey).
QString InstanceSocketPath(const QString &runtimeFolder, const QString &collectionKey);

// Asks the running copy to come to the front and to import the file (empty
// for none). True once it has answered; false when none listens.
bool AskRunningCopy(const QString &socketPath, const QString &importFile, int timeoutMs = 3000);
