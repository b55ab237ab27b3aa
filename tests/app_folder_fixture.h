#pragma once

#include "clock.h"
#include "paths.h"
#include "random.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Keeps the program's files in a fresh temporary folder for one test, and
// puts the clock and the random generator back afterwards.
class AppFolderFixture
{
public:
    AppFolderFixture()
    {
        QVERIFY2(m_dir.isValid(), "no temporary folder");
        SetAppFolderForTesting(m_dir.path());
        CreateAppFolders();
    }
    ~AppFolderFixture()
    {
        SetAppFolderForTesting(QString());
        SetNowForTesting(std::nullopt);
        SetRandomForTesting({});
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

inline QByteArray readFile(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
