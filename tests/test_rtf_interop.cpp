// Files written by word processors, read and written again by this program,
// then both read by LibreOffice: it must find the same text, and the same
// tables, lists, merged cells and links, in ours as in the original.

#include "rich_text.h"
#include "rtf_reader.h"
#include "rtf_writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>

#include <exception>

namespace {

const QString RtfData = QStringLiteral(TEST_DATA_DIR "/rtf/");
constexpr int SofficeMilliseconds = 120 * 1000;
// An original with one word changed, converted beside the others, shows
// that a difference in LibreOffice's text does not go unseen.
const QString ChangedControl = QStringLiteral("changed-control");

QString sofficeProgram()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// LibreOffice writes a byte-order mark first and, on this system, ends lines
// with LF; neither says anything about the document. Trailing spaces are left
// alone, since a lost or added space is a real difference.
QStringList textLines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // Whether the file ends with a line break is not a property of the document.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first line where the texts part, with two lines around it from each.
QString difference(const QStringList &expected, const QStringList &actual)
{
    qsizetype line = 0;
    while (line < expected.size() && line < actual.size() && expected[line] == actual[line])
        ++line;
    if (line == expected.size() && line == actual.size())
        return {};
    const auto excerpt = [line](const QStringList &lines) {
        QStringList shown;
        for (qsizetype i = qMax<qsizetype>(0, line - 2); i < qMin(lines.size(), line + 3); ++i)
            shown << QStringLiteral("  %1%2 |%3|").arg(QChar(i == line ? u'>' : u' ')).arg(i + 1, 3).arg(lines[i]);
        if (line >= lines.size())
            shown << QStringLiteral("  >%1 (end of text)").arg(line + 1, 3);
        return shown.join(u'\n');
    };
    return QStringLiteral("the texts part at line %1 (of %2 expected, %3 in ours)\nexpected:\n%4\nours:\n%5")
        .arg(line + 1)
        .arg(expected.size())
        .arg(actual.size())
        .arg(excerpt(expected), excerpt(actual));
}

// What LibreOffice made of a document's structure, from its flat ODF. A
// table inside a cell comes back as that cell's paragraphs, by design: the
// outermost tables and their merged cells are what is compared.
QStringList structure(const QByteArray &fodt)
{
    const QString xml = QString::fromUtf8(fodt);
    QStringList links;
    static const QRegularExpression link(QStringLiteral("<text:a [^>]*xlink:href=\"([^\"]*)\""));
    for (const QRegularExpressionMatch &m : link.globalMatch(xml))
        links << m.captured(1);
    int tables = 0;
    int covered = 0;
    int depth = 0;
    QXmlStreamReader reader(fodt);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() == QLatin1String("table:table")) {
            if (depth++ == 0)
                ++tables;
        } else if (reader.isStartElement() && reader.qualifiedName() == QLatin1String("table:covered-table-cell")) {
            if (depth == 1)
                ++covered;
        } else if (reader.isEndElement() && reader.qualifiedName() == QLatin1String("table:table")) {
            --depth;
        }
    }
    return {QStringLiteral("tables: %1").arg(tables),
            QStringLiteral("lists: %1").arg(xml.count(QRegularExpression(QStringLiteral("<text:list[ >]")))),
            QStringLiteral("merged cells: %1").arg(covered),
            QStringLiteral("links: ") + links.join(QLatin1String(", "))};
}

} // namespace

class TestRtfInterop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void harnessSeesAChangedWord();
    void libreOfficeReadsTheSameText_data();
    void libreOfficeReadsTheSameText();
    void libreOfficeSeesTheSameStructure_data();
    void libreOfficeSeesTheSameStructure();

private:
    void fixtures();
    // Converts every file of the folder in one run of LibreOffice, with a
    // profile of its own so that test runs side by side do not meet.
    void convert(const QString &filter, const QString &outputFolder);
    QByteArray output(const QString &name, const QString &side, const QString &extension) const;

    QTemporaryDir m_folder;
    QString m_soffice;
    QString m_inputs;
    QMap<QString, QString> m_fixtures; // name -> path
    QMap<QString, QString> m_readErrors; // name -> what ReadRtf said
};

void TestRtfInterop::initTestCase()
{
    m_soffice = sofficeProgram();
    if (m_soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; on Debian: apt-get install libreoffice-writer-nogui");
    QVERIFY(m_folder.isValid());
    // To look at the files of a failed run: LibreOffice's text and flat ODF of the original and of ours.
    if (qEnvironmentVariableIsSet("RAVELSTOCK_KEEP_INTEROP_FILES")) {
        m_folder.setAutoRemove(false);
        qInfo("files kept in %s", qPrintable(m_folder.path()));
    }
    m_inputs = m_folder.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(m_inputs));

    for (const QFileInfo &file : QDir(RtfData + QStringLiteral("structure")).entryInfoList({QStringLiteral("*.rtf")}))
        m_fixtures.insert(file.completeBaseName(), file.filePath());
    QVERIFY2(!m_fixtures.isEmpty(), "no fixtures under tests/data/rtf/structure");
    for (const char *name : {"libreoffice", "pandoc"})
        m_fixtures.insert(QString::fromLatin1(name), RtfData + QString::fromLatin1(name) + QStringLiteral(".rtf"));

    for (auto it = m_fixtures.cbegin(); it != m_fixtures.cend(); ++it) {
        QFile file(it.value());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(it.value()));
        const QByteArray original = file.readAll();
        QVERIFY(QFile::copy(it.value(), m_inputs + u'/' + it.key() + QStringLiteral("-original.rtf")));
        QByteArray ours;
        try {
            const std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
            ReadRtf(*doc, original);
            ours = WriteRtf(*doc);
        } catch (const std::exception &e) {
            m_readErrors.insert(it.key(), QString::fromUtf8(e.what()));
            continue;
        }
        QFile written(m_inputs + u'/' + it.key() + QStringLiteral("-ours.rtf"));
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write(ours) == ours.size());
    }
    QFile pandoc(RtfData + QStringLiteral("pandoc.rtf"));
    QVERIFY(pandoc.open(QIODevice::ReadOnly));
    QByteArray changed = pandoc.readAll();
    QVERIFY(changed.contains("Mixed styles"));
    changed.replace("Mixed styles", "Muddled styles");
    QFile control(m_inputs + u'/' + ChangedControl + QStringLiteral("-ours.rtf"));
    QVERIFY(control.open(QIODevice::WriteOnly) && control.write(changed) == changed.size());
    control.close();

    convert(QStringLiteral("txt:Text"), m_folder.filePath(QStringLiteral("txt")));
    convert(QStringLiteral("fodt"), m_folder.filePath(QStringLiteral("fodt")));
}

void TestRtfInterop::convert(const QString &filter, const QString &outputFolder)
{
    QStringList files;
    for (const QFileInfo &file : QDir(m_inputs).entryInfoList({QStringLiteral("*.rtf")}))
        files << file.filePath();
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    const QString profile = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("profile"))).toString();
    soffice.start(m_soffice,
                  QStringList {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=") + profile,
                               QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outputFolder}
                      + files);
    if (!soffice.waitForFinished(SofficeMilliseconds)) {
        soffice.kill();
        soffice.waitForFinished();
        QFAIL(qPrintable(QStringLiteral("LibreOffice did not finish converting to %1 within %2 s")
                             .arg(filter)
                             .arg(SofficeMilliseconds / 1000)));
    }
    QVERIFY2(soffice.exitStatus() == QProcess::NormalExit && soffice.exitCode() == 0,
             qPrintable(QStringLiteral("LibreOffice failed converting to %1:\n%2")
                            .arg(filter, QString::fromLocal8Bit(soffice.readAll()))));
}

QByteArray TestRtfInterop::output(const QString &name, const QString &side, const QString &extension) const
{
    QFile file(m_folder.filePath(extension + u'/' + name + u'-' + side + u'.' + extension));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestRtfInterop::fixtures()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : m_fixtures.keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestRtfInterop::harnessSeesAChangedWord()
{
    const QByteArray original = output(QStringLiteral("pandoc"), QStringLiteral("original"), QStringLiteral("txt"));
    const QByteArray changed = output(ChangedControl, QStringLiteral("ours"), QStringLiteral("txt"));
    QVERIFY(!original.isEmpty() && !changed.isEmpty());
    const QString report = difference(textLines(original), textLines(changed));
    QVERIFY2(report.contains(QLatin1String("|Muddled styles")) && report.contains(QLatin1String("|Mixed styles")),
             qPrintable(report));
}

void TestRtfInterop::libreOfficeReadsTheSameText_data()
{
    fixtures();
}

// Where LibreOffice does not show the text of the original as a person sees
// it (a symbol font's letters stand for Greek, arrows and checks there), the
// fixture has that text beside it, as <name>.txt.
void TestRtfInterop::libreOfficeReadsTheSameText()
{
    QFETCH(QString, name);
    QVERIFY2(!m_readErrors.contains(name), qPrintable(QStringLiteral("ReadRtf failed: ") + m_readErrors.value(name)));
    QByteArray expected = output(name, QStringLiteral("original"), QStringLiteral("txt"));
    QFile seen(QFileInfo(m_fixtures.value(name)).path() + u'/' + name + QStringLiteral(".txt"));
    if (seen.open(QIODevice::ReadOnly))
        expected = seen.readAll();
    const QByteArray ours = output(name, QStringLiteral("ours"), QStringLiteral("txt"));
    QVERIFY2(!expected.isEmpty(), "LibreOffice could not read the original");
    QVERIFY2(!ours.isEmpty(), "LibreOffice could not read the file we wrote");
    const QString report = difference(textLines(expected), textLines(ours));
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void TestRtfInterop::libreOfficeSeesTheSameStructure_data()
{
    fixtures();
}

void TestRtfInterop::libreOfficeSeesTheSameStructure()
{
    QFETCH(QString, name);
    QVERIFY2(!m_readErrors.contains(name), qPrintable(QStringLiteral("ReadRtf failed: ") + m_readErrors.value(name)));
    const QByteArray original = output(name, QStringLiteral("original"), QStringLiteral("fodt"));
    const QByteArray ours = output(name, QStringLiteral("ours"), QStringLiteral("fodt"));
    QVERIFY2(!original.isEmpty(), "LibreOffice could not read the original");
    QVERIFY2(!ours.isEmpty(), "LibreOffice could not read the file we wrote");
    QCOMPARE(structure(ours), structure(original));
}

QTEST_MAIN(TestRtfInterop)
#include "test_rtf_interop.moc"
