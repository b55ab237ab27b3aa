/*
 * Qt Test cases for the options object and the INI reader and writer beneath it. They cover
 * defaults on a first run, a Save then Load round trip, fallbacks for bad values and a garbage
 * file, the integer forms readInteger accepts, keeping foreign sections and lines on save, and
 * window placement records. Each case that reads or writes creates an AppFolderFixture, so the
 * options file lives in a temporary folder. Options() returns one shared object that init resets
 * before every case.
 */
#include "app_folder_fixture.h"
#include "ini_file.h"
#include "options.h"
#include "paths.h"

#include <QTest>

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Without this, values set in memory by an earlier case would carry into the next one.
    void init() { Options().SetDefaults(); }

    void firstRunGivesDefaultsAndWritesEveryKey();
    void readsWhatWasWritten();
    void badValuesGiveDefaults_data();
    void badValuesGiveDefaults();
    void garbageFileGivesDefaults();
    void integerForms_data();
    void integerForms();
    void keepsOtherSectionsAndUnknownLines();
    void windowPlacement();
};

void TestOptions::firstRunGivesDefaultsAndWritesEveryKey()
{
    AppFolderFixture folder;
    // With no file present, Load leaves the defaults in place.
    Options().Load();
    TOptions &o = Options();
    QVERIFY(o.ShowCategoriesTree);
    QVERIFY(o.SelectedCategory.isEmpty());
    QVERIFY(o.ShowWelcomeDialog);
    QVERIFY(!o.ShowQuestion);
    QCOMPARE(o.MaxIterations, 9);
    QCOMPARE(o.QuestionFont.family(), QStringLiteral("Arial"));
    QCOMPARE(o.QuestionFont.pointSize(), 10);
    QVERIFY(!o.QuestionFont.bold() && !o.QuestionFont.italic());
    QCOMPARE(o.QuestionFontCharset, 255);
    QCOMPARE(o.NoteFontCharset, 255);
    QCOMPARE(o.CsvImportFieldDelimiter, 0);
    QCOMPARE(o.SnapshotsKept, 10);

    o.ShowWelcomeDialog = false;
    o.Save();
    // Save writes every key in fixed order, with booleans as 0/1, LF line ends and default values
    // included. MaxIterations is not among the keys written.
    QCOMPARE(readFile(GetOptionsFileName()),
             QByteArray("[options]\n"
                        "ShowCategoriesTree=1\n"
                        "SelectedCategory=\n"
                        "ShowQuestion=0\n"
                        "ShowWelcomeDialog=0\n"
                        "QuestionFontName=Arial\n"
                        "QuestionFontSize=10\n"
                        "QuestionFontBold=0\n"
                        "QuestionFontItalic=0\n"
                        "QuestionFontCharset=255\n"
                        "NoteFontName=Arial\n"
                        "NoteFontSize=10\n"
                        "NoteFontBold=0\n"
                        "NoteFontItalic=0\n"
                        "NoteFontCharset=255\n"
                        "CsvImportFieldDelimiter=0\n"
                        "CsvImportDelimiterChosen=0\n"
                        "SnapshotsKept=10\n"));
}

void TestOptions::readsWhatWasWritten()
{
    AppFolderFixture folder;
    TOptions &o = Options();
    o.ShowCategoriesTree = false;
    o.SelectedCategory = QStringLiteral("k3x9a0b2c1");
    o.ShowQuestion = true;
    o.ShowWelcomeDialog = false;
    o.QuestionFont.setFamily(QStringLiteral("DejaVu Serif"));
    o.QuestionFont.setPointSize(14);
    o.QuestionFont.setBold(true);
    o.NoteFont.setItalic(true);
    o.NoteFontCharset = 204;
    o.CsvImportFieldDelimiter = 2;
    o.CsvImportDelimiterChosen = true;
    o.Save();

    // Resetting before Load proves each value below came from the file and not from memory.
    o.SetDefaults();
    o.Load();
    QVERIFY(!o.ShowCategoriesTree);
    QCOMPARE(o.SelectedCategory, QStringLiteral("k3x9a0b2c1"));
    QVERIFY(o.ShowQuestion);
    QVERIFY(!o.ShowWelcomeDialog);
    QCOMPARE(o.QuestionFont.family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(o.QuestionFont.pointSize(), 14);
    QVERIFY(o.QuestionFont.bold());
    QVERIFY(!o.QuestionFont.italic());
    QVERIFY(o.NoteFont.italic());
    QCOMPARE(o.NoteFontCharset, 204);
    QCOMPARE(o.CsvImportFieldDelimiter, 2);
    QVERIFY(o.CsvImportDelimiterChosen);
}

// Each row writes one odd value and the test checks every field, so the untouched fields must stay
// at their defaults. Any nonzero boolean is true, and charset 460 keeps its low byte, 460 − 256 =
// 204. A delimiter outside the known list is kept as written, "yes" is not a boolean, and section
// and key names match in any case, with blanks trimmed.
void TestOptions::badValuesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addRow("size not a number") << QByteArray("[options]\nQuestionFontSize=abc\n");
    QTest::addRow("bold 2 is true") << QByteArray("[options]\nQuestionFontBold=2\n");
    QTest::addRow("charset missing") << QByteArray("[options]\nQuestionFontName=Courier\n");
    QTest::addRow("charset low byte") << QByteArray("[options]\nNoteFontCharset=460\n");
    QTest::addRow("delimiter out of list kept") << QByteArray("[options]\nCsvImportFieldDelimiter=7\n");
    QTest::addRow("boolean not a number") << QByteArray("[options]\nShowCategoriesTree=yes\n");
    QTest::addRow("section and key in other case") << QByteArray("[OPTIONS]\n  showquestion = 1 \n");
}

void TestOptions::badValuesGiveDefaults()
{
    QFETCH(QByteArray, file);
    AppFolderFixture folder;
    writeFile(GetOptionsFileName(), file);
    Options().Load();
    const TOptions &o = Options();
    const QByteArray tag = QTest::currentDataTag();
    // Font size stays 10 in every row, including the non-numeric one.
    QCOMPARE(o.QuestionFont.pointSize(), 10);
    QCOMPARE(o.QuestionFont.bold(), tag == "bold 2 is true");
    QCOMPARE(o.NoteFontCharset, tag == "charset low byte" ? 204 : 255);
    QCOMPARE(o.QuestionFontCharset, 255);
    QCOMPARE(o.CsvImportFieldDelimiter, tag == "delimiter out of list kept" ? 7 : 0);
    QVERIFY(o.ShowCategoriesTree);
    QCOMPARE(o.ShowQuestion, tag == "section and key in other case");
    QCOMPARE(o.MaxIterations, 9);
}

void TestOptions::garbageFileGivesDefaults()
{
    AppFolderFixture folder;
    QByteArray garbage;
    // 5000 bytes from (i × 7919) mod 256, followed by an unclosed section header, a key with no
    // name, a MaxIterations line and an empty section name. All defaults must survive.
    for (int i = 0; i < 5000; ++i)
        garbage += char((i * 7919) % 256);
    garbage += "\n[options\n=1\nMaxIterations=3\n[]\n";
    writeFile(GetOptionsFileName(), garbage);
    Options().Load();
    QVERIFY(Options().ShowCategoriesTree);
    QVERIFY(Options().ShowWelcomeDialog);
    QCOMPARE(Options().QuestionFont.pointSize(), 10);
    QCOMPARE(Options().MaxIterations, 9);
}

// readInteger accepts decimal, a minus sign, 0x and $ hex, and surrounding blanks. Text, trailing
// text, a value over the int range, an empty value or a lone sign return the default passed, -1
// here.
void TestOptions::integerForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addRow("decimal") << "42" << 42;
    QTest::addRow("negative") << "-3" << -3;
    QTest::addRow("hex 0x") << "0x1F" << 31;
    QTest::addRow("hex dollar") << "$ff" << 255;
    QTest::addRow("blanks") << "  12 " << 12;
    QTest::addRow("text") << "abc" << -1;
    QTest::addRow("trailing text") << "12abc" << -1;
    QTest::addRow("too large") << "99999999999" << -1;
    QTest::addRow("empty") << "" << -1;
    QTest::addRow("sign only") << "-" << -1;
}

void TestOptions::integerForms()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    AppFolderFixture folder;
    // The options file path serves only as a scratch INI file with section s and key k.
    writeFile(GetOptionsFileName(), "[s]\nk=" + text.toUtf8() + "\n");
    QCOMPARE(IniFile(GetOptionsFileName()).readInteger(QStringLiteral("s"), QStringLiteral("k"), -1), value);
}

void TestOptions::keepsOtherSectionsAndUnknownLines()
{
    AppFolderFixture folder;
    // CRLF lines, a comment, another section, a blank line and an unknown key in [options].
    writeFile(GetOptionsFileName(), "; kept\r\n[frmMain]\r\nleft=5\r\n\r\n[options]\r\nExtra=x\r\nShowQuestion=1\r\n");
    Options().Load();
    QVERIFY(Options().ShowQuestion);
    Options().Save();
    const QByteArray saved = readFile(GetOptionsFileName());
    // Save keeps the existing lines in their order with LF ends, updates ShowQuestion in place,
    // and adds the missing keys after the lines already in the section.
    QVERIFY(
        saved.startsWith("; kept\n[frmMain]\nleft=5\n\n[options]\nExtra=x\nShowQuestion=1\nShowCategoriesTree=1\n"));
    QCOMPARE(saved.count("ShowQuestion="), 1);
}

void TestOptions::windowPlacement()
{
    AppFolderFixture folder;
    const WindowPlacement current {QRect(10, 20, 300, 200), false};
    // Nothing stored: the window keeps what it has.
    WindowPlacement read = ReadWindowPlacement(QStringLiteral("frmMain"), current, true);
    QCOMPARE(read.normal, current.normal);
    QVERIFY(!read.maximized);

    // Rectangles are stored as edges, with right = left + width. So 50 + 640 = 690 and 60 + 480 =
    // 540, and for the dialog 1 + 3 = 4 and 2 + 4 = 6. The last argument decides whether a
    // maximized key is written.
    WriteWindowPlacement(QStringLiteral("frmMain"), {QRect(50, 60, 640, 480), true}, true);
    WriteWindowPlacement(QStringLiteral("AddItemsDialog"), {QRect(1, 2, 3, 4), true}, false);
    const QByteArray file = readFile(GetOptionsFileName());
    QVERIFY(file.contains("[frmMain]\nleft=50\ntop=60\nright=690\nbottom=540\nmaximized=1\n"));
    QVERIFY(file.contains("[AddItemsDialog]\nleft=1\ntop=2\nright=4\nbottom=6\n"));
    QVERIFY(!file.contains("[AddItemsDialog]\nleft=1\ntop=2\nright=4\nbottom=6\nmaximized"));

    read = ReadWindowPlacement(QStringLiteral("frmMain"), current, true);
    QCOMPARE(read.normal, QRect(50, 60, 640, 480));
    QVERIFY(read.maximized);
    // With the flag false, the stored maximized value is not read.
    QVERIFY(!ReadWindowPlacement(QStringLiteral("frmMain"), current, false).maximized);
}

QTEST_MAIN(TestOptions)
#include "test_options.moc"
