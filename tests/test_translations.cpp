/*
 * Runs the program's windows under the German environment that main() sets up and checks their
 * captions against the compiled German catalogue. initTestCase loads the catalogue into
 * m_catalogue once and confirms one known lookup, and init resets options and the note table
 * before each test. The per-window test builds a window by name, gathers its actions, buttons and
 * labels, and reports each lettered caption that is neither a translation from the catalogue nor
 * one of them with its %N places filled in. Other tests check the second-instance message, chosen
 * menu and action captions, list and header texts, and the icon sizes.
 */
#include "about_dialog.h"
#include "add_items_dialog.h"
#include "app_folder_fixture.h"
#include "application.h"
#include "import_dialog.h"
#include "items.h"
#include "main_window.h"
#include "message_boxes.h"
#include "options.h"
#include "options_dialog.h"
#include "single_instance.h"
#include "stats_dialog.h"
#include "translate.h"
#include "welcome_dialog.h"
#include "shown_boxes.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSet>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>

// The program as it meets a German user's desktop, with the catalogue the build made.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test, so each one starts from default options and a freshly created note
    // table.
    void init()
    {
        Options().SetDefaults();
        Items().CreateTable();
    }

    void startUpMessageComesInGerman();
    void mainWindowCaptions_data();
    void mainWindowCaptions();
    void listsAndHeadersComeInGerman();
    void noCaptionIsLeftInEnglish_data();
    void noCaptionIsLeftInEnglish();
    void windowsCarryTheDesktopIcon();

private:
    // Gives null for a name it doesn't know; for "main window" the test builds the main window
    // itself instead of through this.
    static std::unique_ptr<QWidget> makeWindow(const QString &name);

    // Maps each msgid to its msgstr. It is filled once in initTestCase and read by
    // noCaptionIsLeftInEnglish to tell which captions are German.
    QHash<QString, QString> m_catalogue;
};

namespace {

// Every msgid with its msgstr, read from a compiled catalogue (.mo).
QHash<QString, QString> readCatalogue(const QString &fileName)
{
    QHash<QString, QString> entries;
    const QByteArray mo = readFile(fileName);
    // Reads four bytes at an offset in the machine's byte order. A read that would run past the
    // end gives 0, so a short or missing file yields zero counts and no entries.
    auto word = [&mo](qsizetype at) -> quint32 {
        quint32 value = 0;
        if (at >= 0 && at + 4 <= mo.size())
            std::memcpy(&value, mo.constData() + at, 4);
        return value;
    };
    // A file that doesn't start with the expected marker gives an empty table, which the size
    // check in initTestCase then reports.
    if (word(0) != 0x950412de)
        return entries;
    auto text = [&](quint32 table, quint32 i) {
        // Each table row is 8 bytes, a length and then an offset. For example, row 2 of a table at
        // 28 reads its length at 44 and its offset at 48.
        const quint32 length = word(table + 8 * i), offset = word(table + 8 * i + 4);
        return QString::fromUtf8(mo.mid(offset, length));
    };
    // The header holds the entry count at 8 and the offsets of the original and translated tables
    // at 12 and 16. Row i of one table pairs with row i of the other.
    const quint32 count = word(8), originals = word(12), translations = word(16);
    for (quint32 i = 0; i < count; ++i)
        entries.insert(text(originals, i), text(translations, i));
    return entries;
}

bool hasLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

QString captionOf(QObject *object)
{
    // A QMenu is also a QWidget, so it has to be tested before the window-title fallback at the
    // end. Any other object gives a marker text naming its class instead of a caption.
    if (auto *menu = qobject_cast<QMenu *>(object))
        return menu->title();
    if (auto *action = qobject_cast<QAction *>(object))
        return action->text();
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(object))
        return label->text();
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->windowTitle();
    return QStringLiteral("<no caption: %1>").arg(QLatin1String(object->metaObject()->className()));
}

} // namespace

void TestTranslations::initTestCase()
{
    // The environment main() set: no generated German locale is needed.
    QCOMPARE(QByteArray(std::setlocale(LC_MESSAGES, nullptr)), QByteArray("C.UTF-8"));
    // The program's own setup is loaded before the .mo is read directly, so the Tr() comparison
    // below goes through the real lookup path.
    InitTranslations(LocaleFolder());
    const QString catalogue = LocaleFolder() + QStringLiteral("/de/LC_MESSAGES/ravelstock.mo");
    m_catalogue = readCatalogue(catalogue);
    // More than 100 entries tells a real catalogue apart from the empty table that readCatalogue
    // gives for a wrong or absent file.
    QVERIFY2(m_catalogue.size() > 100, qPrintable(QStringLiteral("no German catalogue at ") + catalogue));
    QCOMPARE(Tr("&File"), QStringLiteral("&Datei"));
}

void TestTranslations::startUpMessageComesInGerman()
{
    ShownBoxes boxes;
    AppFolderFixture folder;
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Points the runtime folder at a fresh temporary one and restores the old value on exit, so
    // that the program's start and the guard below use the same folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restore = qScopeGuard([&oldRuntime] { qputenv("XDG_RUNTIME_DIR", oldRuntime); });
    SingleInstanceGuard running(runtime.path());
    // Holding the lock first makes RunProgram meet a running instance, show the German message
    // once and return 0.
    QVERIFY(running.tryAcquire());

    // The program's own start finds the catalogue in the build's share/locale.
    QCOMPARE(RunProgram(*static_cast<TApplication *>(QCoreApplication::instance()), &boxes), 0);
    QCOMPARE(boxes.shown, QStringList {QStringLiteral("Eine andere Instanz dieses Programms läuft bereits!")});
}

void TestTranslations::mainWindowCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addRow("File menu") << "mnuFile"
                               << "&Datei";
    QTest::addRow("Notes menu") << "mnuNotes"
                                << "&Notizen";
    QTest::addRow("Help menu") << "mnuHelp"
                               << "&Hilfe";
    QTest::addRow("Exit") << "acFileExit"
                          << "&Beenden";
    QTest::addRow("Import") << "acFileImport"
                            << "&Importieren...";
    QTest::addRow("Delete Note") << "acNoteDelete"
                                 << "Notiz lö&schen";
    QTest::addRow("Add Category") << "acCategoryAdd"
                                  << "&Kategorie hinzufügen";
}

void TestTranslations::mainWindowCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    AppFolderFixture folder;
    TfrmMain window;
    // Searching over QObject finds menus, actions and widgets alike, and captionOf then picks the
    // text that fits each type.
    QObject *object = window.findChild<QObject *>(name);
    QVERIFY2(object, qPrintable(name));
    QCOMPARE(captionOf(object), caption);
}

void TestTranslations::listsAndHeadersComeInGerman()
{
    AppFolderFixture folder;
    TfrmMain window;
    // The first two rows of the category model and every column header of the note list have to
    // come through the catalogue.
    const QAbstractItemModel *categories = window.findChild<QTreeView *>(QStringLiteral("vtreeCategories"))->model();
    QCOMPARE(categories->index(0, 0).data().toString(), QStringLiteral("Alle"));
    QCOMPARE(categories->index(1, 0).data().toString(), QStringLiteral("Papierkorb"));
    const QAbstractItemModel *notes = window.findChild<QTreeView *>(QStringLiteral("vtreeItems"))->model();
    QStringList headers;
    for (int column = 0; column < notes->columnCount(); ++column)
        headers << notes->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers,
             (QStringList {QStringLiteral("Notiz"), QStringLiteral("Fällig am"), QStringLiteral("Kategorie")}));
}

std::unique_ptr<QWidget> TestTranslations::makeWindow(const QString &name)
{
    if (name == QLatin1String("main window"))
        return std::make_unique<TfrmMain>();
    if (name == QLatin1String("note editor"))
        return std::make_unique<TAddItemsDialog>();
    if (name == QLatin1String("import"))
        return std::make_unique<TImportFromCsvDialog>();
    if (name == QLatin1String("statistics"))
        return std::make_unique<TfrmStatsDialog>();
    if (name == QLatin1String("options"))
        return std::make_unique<TfrmOptionsDialog>();
    if (name == QLatin1String("getting started"))
        return std::make_unique<TfrmWelcomeDialog>();
    if (name == QLatin1String("about"))
        return std::make_unique<TfrmAboutDialog>();
    return nullptr;
}

void TestTranslations::noCaptionIsLeftInEnglish_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window :
         {"main window", "note editor", "import", "statistics", "options", "getting started", "about"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

// A caption set without Tr(), or one the catalogue lacks, shows up in English.
void TestTranslations::noCaptionIsLeftInEnglish()
{
    QFETCH(QString, window);
    AppFolderFixture folder;
    // The main window makes the data folder the dialogs may look at.
    TfrmMain main;
    // For the main window no second window is made: the pointer stays null and top falls back to
    // main.
    const std::unique_ptr<QWidget> shown = window == QLatin1String("main window") ? nullptr : makeWindow(window);
    QWidget *top = shown ? shown.get() : &main;
    QVERIFY(top);
    QSet<QString> german;
    // A caption made from a text with places (%1) is that text with anything in them.
    QList<QRegularExpression> germanWithPlaces;
    static const QRegularExpression place(QStringLiteral("%\\d"));
    // Every translated text is collected. A text with places also becomes an anchored pattern in
    // which each place matches anything, so "%1 von %2" matches "3 von 7".
    for (auto it = m_catalogue.cbegin(); it != m_catalogue.cend(); ++it) {
        german.insert(it.value());
        if (it.value().contains(place)) {
            QStringList parts = it.value().split(place);
            for (QString &part : parts)
                part = QRegularExpression::escape(part);
            germanWithPlaces << QRegularExpression(
                QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))));
        }
    }
    auto isGerman = [&](const QString &caption) {
        return german.contains(caption)
            || std::any_of(germanWithPlaces.cbegin(), germanWithPlaces.cend(),
                           [&caption](const QRegularExpression &re) { return re.match(caption).hasMatch(); });
    };
    QStringList english;
    QList<QObject *> captioned;
    // A dialog's own window title is checked as well; the main window's title is not added.
    if (shown)
        captioned << shown.get();
    // Separators carry no caption and are left out.
    for (QAction *action : top->findChildren<QAction *>())
        if (!action->isSeparator())
            captioned << action;
    // A toolbar button shows its action's caption, which is checked as the action.
    for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
        const auto *tool = qobject_cast<QToolButton *>(button);
        if (!tool || !tool->defaultAction())
            captioned << button;
    }
    for (QLabel *label : top->findChildren<QLabel *>())
        captioned << label;
    for (QObject *object : captioned) {
        const QString caption = captionOf(object);
        // Captions with no letter, such as numbers, punctuation or empty text, are never counted
        // as English.
        if (hasLetter(caption) && !isGerman(caption))
            english << QStringLiteral("%1: \"%2\"").arg(object->objectName(), caption);
    }
    // Objects with the same name and caption produce identical entries, so each is reported only
    // once.
    english.removeDuplicates();
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(", "))));
}

void TestTranslations::windowsCarryTheDesktopIcon()
{
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("ravelstock"));
    // Each of the four square sizes must be offered by the application icon, and a missing one is
    // named in the failure message.
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (const int size : {16, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

int main(int argc, char **argv)
{
    // A German user: gettext follows LANGUAGE under any locale but "C", and
    // C.UTF-8 is built into the C library.
    qputenv("LC_ALL", "C.UTF-8");
    // Both variables are set before TApplication is built, so everything it sets up at start sees
    // them. initTestCase then checks that LC_MESSAGES ended up as C.UTF-8.
    qputenv("LANGUAGE", "de");
    TApplication app(argc, argv);
    TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_translations.moc"
