/*
 * Tests spell checking from the word splitter up to the editors and the options dialog. Pure
 * functions are checked with data rows, and TSpellChecker is built directly on the test
 * dictionaries. The shared Spelling() object is set up through SpellingFixture, whose reset
 * rebuilds the checker from the options and the dictionary folder. Editor tests load notes into
 * TAddItemsDialog and read the underline formats the layout carries. For the screen they count red
 * pixels in a grab. main builds the program's TApplication before running the tests.
 */
#include "add_items_dialog.h"
#include "app_error.h"
#include "app_folder_fixture.h"
#include "application.h"
#include "collection_state.h"
#include "options.h"
#include "options_dialog.h"
#include "personal_words.h"
#include "rich_text.h"
#include "rtf_writer.h"
#include "spell_checker.h"
#include "spell_dictionaries.h"
#include "spell_words.h"
#include "spelling.h"
#include "translate.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// Holds xx_TEST (UTF-8) and yy_LATIN (ISO8859-1), the only two dictionaries InstalledDictionaries
// finds there.
const QString DictionaryDir = QStringLiteral(TEST_DATA_DIR "/spell");

// The program's files in a folder of their own, the test dictionaries, and
// the options choosing one of them.
class SpellingFixture
{
public:
    // Options and the dictionary folder are set before reset, so the shared Spelling object builds
    // its checker from them; an empty name leaves the choice to the interface language.
    explicit SpellingFixture(const QString &dictionary = QStringLiteral("xx_TEST"),
                             const QString &dictionaryFolder = DictionaryDir)
    {
        Options().SetDefaults();
        Options().SpellingDictionary = dictionary;
        SetDictionaryFolderForTesting(dictionaryFolder);
        Spelling().reset();
    }
    // Restores the defaults, clears the folder override and resets again, so no checker built on
    // test dictionaries outlives the test.
    ~SpellingFixture()
    {
        Options().SetDefaults();
        SetDictionaryFolderForTesting(QString());
        Spelling().reset();
    }

    // Constructed before the constructor body runs, so the program's files already live in the
    // fixture's folder when options are set and reset is called.
    AppFolderFixture folder;
};

// The words of the paragraphs that the layout shows with the red wave.
QStringList underlined(const QTextDocument &document)
{
    QStringList words;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Reads the layout's additional formats, not the document's own character formats, so it
        // sees marks that are shown but not stored in the text.
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline
                && range.format.underlineColor() == QColor(Qt::red))
                words << block.text().mid(range.start, range.length);
        }
    }
    return words;
}

int redPixels(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts pixels whose red channel beats both green and blue by more than 60; pure red
            // (255,0,0) counts, grey (128,128,128) does not.
            red += c.red() - std::max(c.green(), c.blue()) > 60;
        }
    }
    return red;
}

QByteArray noteRtf(const QString &text)
{
    return WriteRtf(*PlainTextToRichText(text));
}

// The point of the editor's viewport over the middle of a word.
QPoint pointOfWord(QTextEdit *editor, const QString &word)
{
    // Uses the first occurrence and puts the cursor at its middle; "wrold" at index 6 in "hello
    // wrold, ..." gives position 6 + 5/2 = 8.
    const int at = int(editor->document()->toPlainText().indexOf(word));
    QTextCursor cursor(editor->document());
    cursor.setPosition(at + int(word.size()) / 2);
    return editor->cursorRect(cursor).center();
}

QAction *menuAction(QMenu *menu, const QString &name)
{
    // Returns the first action with that object name or nullptr, so a test can check that an entry
    // is absent.
    for (QAction *a : menu->actions()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

} // namespace

class TestSpelling : public QObject
{
    Q_OBJECT

private slots:
    void wordsToCheck_data();
    void wordsToCheck();
    void verdicts_data();
    void verdicts();
    void suggestions();
    void damagedDictionariesDoNoHarm();
    void dictionaryChoice_data();
    void dictionaryChoice();
    void installedDictionaries();
    void interfaceLanguageFollowsTheCatalogue();
    void personalWordsAreKept();
    void personalWordListReadsAnyBytes();
    void optionsStoreOnlyWhatTheUserChose();
    void editorUnderlinesOnScreenOnly();
    void editorMenuReplacesAddsAndIgnores();
    void optionsDialogChoosesTheDictionary();
    void noDictionaryEditorWorksAndOptionSaysWhy();
};

void TestSpelling::wordsToCheck_data()
{
    // Each row lists, in order, the words WordsToCheck should return; the other runs of the text
    // are not words to check.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("plain") << QStringLiteral("Hello, world! (note)") << QStringList {"Hello", "world", "note"};
    QTest::newRow("apostrophes inside stay")
        << QStringLiteral("don't l'homme don\u2019t") << QStringList {"don't", "l'homme", "don\u2019t"};
    QTest::newRow("apostrophes around go")
        << QStringLiteral("'quoted' students' rock'n'roll") << QStringList {"quoted", "students", "rock'n'roll"};
    QTest::newRow("hyphens split") << QStringLiteral("well-known") << QStringList {"well", "known"};
    // A run with a digit or underscore is skipped, so only "ok" is checked.
    QTest::newRow("digits and underscores") << QStringLiteral("1st abc123 x_y 42 ok") << QStringList {"ok"};
    // All-capital words and single letters are skipped: NASA, I, a and É go, while Ok stays.
    QTest::newRow("capitals and single letters") << QStringLiteral("NASA I a Ok É") << QStringList {"Ok"};
    // Web addresses, host names and mail addresses are skipped whole rather than split at their
    // punctuation.
    QTest::newRow("addresses") << QStringLiteral("see https://exmpl.org/pth www.exmpl.org me@exmpl.org now")
                               << QStringList {"see", "now"};
    // A base letter followed by a combining accent stays one word, like the precomposed form.
    QTest::newRow("combining marks") << QStringLiteral("cafe\u0301 na\u00efve")
                                     << QStringList {"cafe\u0301", "na\u00efve"};
    // Letters outside the BMP take two UTF-16 units each and must not split the word.
    QTest::newRow("letters beyond the BMP")
        << QStringLiteral("x \U0001D41A\U0001D41B y") << QStringList {"\U0001D41A\U0001D41B"};
    QTest::newRow("Chinese left alone") << QStringLiteral("\u6f22\u5b57 words") << QStringList {"words"};
    QTest::newRow("lone surrogate, picture") << QStringLiteral("ab\xD800"
                                                               "cd \uFFFC ef")
                                             << QStringList {"ab", "cd", "ef"};
    // A run of 61 letters is not checked at all.
    QTest::newRow("too long") << QString(61, u'a') + QStringLiteral(" ok") << QStringList {"ok"};
}

void TestSpelling::wordsToCheck()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QStringList found;
    // Each CheckedWord is a span of the text, read back here with in(text).
    for (const CheckedWord &word : WordsToCheck(text))
        found << word.in(text).toString();
    QCOMPARE(found, words);
}

void TestSpelling::verdicts_data()
{
    QTest::addColumn<QString>("dictionary");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");
    const QString utf8 = QStringLiteral("xx_TEST");
    const QString latin1 = QStringLiteral("yy_LATIN");
    QTest::newRow("word") << utf8 << QStringLiteral("hello") << true;
    QTest::newRow("misspelled") << utf8 << QStringLiteral("helo") << false;
    QTest::newRow("affixed") << utf8 << QStringLiteral("worlds") << true;
    QTest::newRow("capital at the start") << utf8 << QStringLiteral("Hello") << true;
    QTest::newRow("capitals inside") << utf8 << QStringLiteral("hELLo") << false;
    QTest::newRow("name") << utf8 << QStringLiteral("Paris") << true;
    QTest::newRow("name in small letters") << utf8 << QStringLiteral("paris") << false;
    QTest::newRow("apostrophe") << utf8 << QStringLiteral("don't") << true;
    QTest::newRow("typographic apostrophe") << utf8 << QStringLiteral("don\u2019t") << true;
    QTest::newRow("no apostrophe") << utf8 << QStringLiteral("dont") << false;
    QTest::newRow("accent") << utf8 << QStringLiteral("café") << true;
    QTest::newRow("accent missing") << utf8 << QStringLiteral("cafe") << false;
    QTest::newRow("other script") << utf8 << QStringLiteral("дом") << false;
    QTest::newRow("Latin-1 word") << latin1 << QStringLiteral("garçon") << true;
    QTest::newRow("Latin-1 misspelled") << latin1 << QStringLiteral("garcon") << false;
    // A word whose letters the Latin-1 dictionary cannot encode counts as correct instead of being
    // marked.
    QTest::newRow("beyond Latin-1 counts as correct") << latin1 << QStringLiteral("дом") << true;
}

void TestSpelling::verdicts()
{
    QFETCH(QString, dictionary);
    QFETCH(QString, word);
    QFETCH(bool, correct);
    TSpellChecker checker(DictionaryDir, dictionary);
    // The encoding comes from the dictionary's affix file: UTF-8 for xx_TEST, ISO8859-1 for
    // yy_LATIN.
    QCOMPARE(checker.encoding(),
             dictionary == QStringLiteral("xx_TEST") ? QStringLiteral("UTF-8") : QStringLiteral("ISO8859-1"));
    QCOMPARE(checker.isCorrect(word), correct);
    // Again from the verdicts kept.
    QCOMPARE(checker.isCorrect(word), correct);
}

void TestSpelling::suggestions()
{
    TSpellChecker checker(DictionaryDir, QStringLiteral("xx_TEST"));
    QVERIFY(checker.suggestions(u"helo").contains(QStringLiteral("hello")));
    // The unaccented word must be offered its accented form.
    QVERIFY(checker.suggestions(u"cafe").contains(QStringLiteral("café")));
    // Sixteen words are a letter away; the menu has room for eight.
    const QStringList many = checker.suggestions(u"xat");
    // Each suggestion offered must itself pass the checker.
    QCOMPARE(many.size(), TSpellChecker::MaxSuggestions);
    for (const QString &s : many)
        QVERIFY2(checker.isCorrect(s), qPrintable(s));

    TSpellChecker latin1(DictionaryDir, QStringLiteral("yy_LATIN"));
    QVERIFY(latin1.suggestions(u"garcon").contains(QStringLiteral("garçon")));
    // A word the Latin-1 dictionary cannot encode gets no suggestions.
    QVERIFY(latin1.suggestions(u"дом").isEmpty());
}

void TestSpelling::damagedDictionariesDoNoHarm()
{
    // A dictionary with no files makes the constructor throw AppError.
    QVERIFY_THROWS_EXCEPTION(AppError, TSpellChecker(DictionaryDir, QStringLiteral("zz_NONE")));

    QTemporaryDir dir;
    const auto write = [&dir](const char *name, const QByteArray &bytes) {
        writeFile(dir.filePath(QLatin1String(name)), bytes);
    };
    // 64 KiB of pseudo-random bytes from a fixed seed, so every run gets the same noise; the word
    // file is that noise from byte 100 on.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    quint32 seed = 7;
    for (char &c : noise) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    write("xx_NOISE.aff", noise);
    write("xx_NOISE.dic", noise.mid(100));
    // Building and querying a checker on noise must neither throw nor crash; the answers are not
    // checked.
    TSpellChecker damaged(dir.path(), QStringLiteral("xx_NOISE"));
    damaged.isCorrect(u"hello");
    damaged.suggestions(u"helo");

    // An encoding iconv does not know: plain ASCII words are still checked.
    write("xx_ODD.aff", "SET NO-SUCH-ENCODING\n");
    write("xx_ODD.dic", "1\nhello\n");
    TSpellChecker odd(dir.path(), QStringLiteral("xx_ODD"));
    QVERIFY(odd.isCorrect(u"hello"));
    QVERIFY(!odd.isCorrect(u"helo"));
    // A non-ASCII word that cannot be encoded counts as correct.
    QVERIFY(odd.isCorrect(u"héllo"));
}

void TestSpelling::dictionaryChoice_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    // The choice falls from an exact match, to the language's own country (de_DE, en_US), to any
    // country of that language, to American then any English, then to the first installed, and to
    // empty when none are installed.
    const QStringList german {"de_AT", "de_CH", "de_DE", "en_GB", "en_US"};
    QTest::newRow("German interface") << german << "de"
                                      << "de_DE";
    QTest::newRow("language and country") << german << "de_CH"
                                          << "de_CH";
    QTest::newRow("other German") << QStringList {"de_AT", "de_CH", "en_US"} << "de"
                                  << "de_AT";
    QTest::newRow("no German: American") << QStringList {"en_GB", "en_US", "fr_FR"} << "de"
                                         << "en_US";
    QTest::newRow("no German: any English") << QStringList {"en_GB", "fr_FR"} << "de"
                                            << "en_GB";
    QTest::newRow("English interface") << QStringList {"de_DE", "en_GB", "en_US"} << "en"
                                       << "en_US";
    QTest::newRow("only another language") << QStringList {"fr_FR"} << "de"
                                           << "fr_FR";
    QTest::newRow("none") << QStringList() << "de"
                          << "";
}

void TestSpelling::dictionaryChoice()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QCOMPARE(DictionaryForLanguage(installed, language), expected);
    if (!installed.isEmpty()) {
        // With checking on, an empty stored name and one no longer installed both fall back to the
        // language's choice, and an installed stored name wins; with checking off the result is
        // empty.
        QCOMPARE(ChosenDictionary(true, QString(), installed, language), expected);
        QCOMPARE(ChosenDictionary(true, installed.last(), installed, language), installed.last());
        QCOMPARE(ChosenDictionary(true, QStringLiteral("xx_GONE"), installed, language), expected);
        QCOMPARE(ChosenDictionary(false, installed.last(), installed, language), QString());
    }
}

void TestSpelling::installedDictionaries()
{
    // A .dic needs its .aff; anything else in the folder is no dictionary.
    QCOMPARE(InstalledDictionaries(DictionaryDir), (QStringList {"xx_TEST", "yy_LATIN"}));
    QTemporaryDir dir;
    // Empty files are enough, since only names count: de_DE has both files, fr_FR lacks its .aff
    // and en_US its .dic.
    for (const char *name : {"de_DE.dic", "de_DE.aff", "fr_FR.dic", "en_US.aff", "README"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(InstalledDictionaries(dir.path()), QStringList {"de_DE"});
    // A folder that does not exist gives an empty list rather than an error.
    QVERIFY(InstalledDictionaries(dir.filePath(QStringLiteral("missing"))).isEmpty());
    // Known codes get a language and country caption; others fall back to the code itself.
    QCOMPARE(DictionaryCaption(QStringLiteral("de_DE")), QStringLiteral("Deutsch (Deutschland)"));
    QCOMPARE(DictionaryCaption(QStringLiteral("xx_TEST")), QStringLiteral("xx_TEST"));
}

void TestSpelling::interfaceLanguageFollowsTheCatalogue()
{
    const QByteArray before = qgetenv("LANGUAGE");
    // LANGUAGE is put back on every exit, including a failed comparison that returns early.
    const auto restore = qScopeGuard([&before] { qputenv("LANGUAGE", before); });
    InitTranslations(LocaleFolder());
    // With LANGUAGE as it was, English is expected; setting it to de switches InterfaceLanguage
    // without initialising again.
    QCOMPARE(InterfaceLanguage(), QStringLiteral("en"));
    qputenv("LANGUAGE", "de");
    QCOMPARE(InterfaceLanguage(), QStringLiteral("de"));
}

void TestSpelling::personalWordsAreKept()
{
    SpellingFixture spelling;
    TSpellChecker *checker = Spelling().checker();
    QVERIFY(checker);
    // Ravelstock starts unknown to the test dictionary, so accepting it later proves the personal
    // list.
    QVERIFY(!checker->isCorrect(u"Ravelstock"));
    QSignalSpy changed(&Spelling(), &TSpelling::changed);
    Spelling().addPersonalWord(QStringLiteral("Ravelstock"));
    Spelling().addPersonalWord(QStringLiteral("grüß"));
    Spelling().addPersonalWord(QStringLiteral("Ravelstock"));
    // changed fires for every call, the duplicate too, yet the file holds each word once.
    QCOMPARE(changed.size(), 3);
    // The checker taken before the additions now accepts the word, so adding updates the live
    // checker.
    QVERIFY(checker->isCorrect(u"Ravelstock"));
    QCOMPARE(readFile(PersonalWordsFileName()), QByteArray("Ravelstock\ngr\xc3\xbc\xc3\x9f\n"));

    // A new checker, as at the next start, reads the list.
    Spelling().reset();
    QVERIFY(Spelling().checker() != nullptr);
    QVERIFY(Spelling().checker()->isCorrect(u"Ravelstock"));
    QVERIFY(Spelling().checker()->isCorrect(u"grüß"));
    QVERIFY(!Spelling().checker()->isCorrect(u"Ravelstok"));

    // A collection that another copy writes keeps the word for this run only.
    SetCollectionReadOnly(true);
    const auto writable = qScopeGuard([] { SetCollectionReadOnly(false); });
    Spelling().addPersonalWord(QStringLiteral("Zorp"));
    QVERIFY(Spelling().checker()->isCorrect(u"Zorp"));
    // The file is unchanged, so Zorp lives only in the running checker.
    QCOMPARE(readFile(PersonalWordsFileName()), QByteArray("Ravelstock\ngr\xc3\xbc\xc3\x9f\n"));
}

void TestSpelling::personalWordListReadsAnyBytes()
{
    AppFolderFixture folder;
    const QString fileName = PersonalWordsFileName();
    // A missing file reads as an empty list.
    QVERIFY(ReadPersonalWords(fileName).isEmpty());
    // Only first, spaced, été and last come back: the leading bytes and the carriage return do not
    // reach the word, spaces are trimmed, and the empty line, the bad and ctrl lines and the
    // repeated first are dropped.
    const QByteArray bytes("\xef\xbb\xbf"
                           "first\r\n\n  spaced  \nbad\xff\xfe\nctrl\x01x\nfirst\n"
                           "\xc3\xa9t\xc3\xa9\nlast");
    writeFile(fileName, bytes);
    QCOMPARE(ReadPersonalWords(fileName), (QStringList {"first", "spaced", "été", "last"}));
    // Adding keeps every line as it was, even those it does not read.
    AddPersonalWord(fileName, QStringLiteral("neu"));
    // The unterminated last line gets its newline before the new word, which ends with one.
    QCOMPARE(readFile(fileName), bytes + "\nneu\n");

    // A 9 MiB file reads as empty, and adding to it throws AppError without changing its size.
    writeFile(fileName, QByteArray(9 * 1024 * 1024, 'a'));
    QVERIFY(ReadPersonalWords(fileName).isEmpty());
    QVERIFY_THROWS_EXCEPTION(AppError, AddPersonalWord(fileName, QStringLiteral("neu")));
    QCOMPARE(QFileInfo(fileName).size(), 9 * 1024 * 1024);
}

void TestSpelling::optionsStoreOnlyWhatTheUserChose()
{
    AppFolderFixture folder;
    Options().SetDefaults();
    Options().Save();
    // With all defaults, nothing about spelling is written.
    QVERIFY(!readFile(GetOptionsFileName()).contains("Spell"));
    Options().CheckSpelling = false;
    Options().SpellingDictionary = QStringLiteral("de_AT");
    Options().Save();
    Options().SetDefaults();
    Options().Load();
    QVERIFY(!Options().CheckSpelling);
    QCOMPARE(Options().SpellingDictionary, QStringLiteral("de_AT"));
    // Back to the defaults, which a file once written must say too.
    Options().SetDefaults();
    Options().Save();
    // Set before Load to prove that Load takes the value from the file, which must now state the
    // default.
    Options().CheckSpelling = false;
    Options().Load();
    QVERIFY(Options().CheckSpelling);
    QVERIFY(Options().SpellingDictionary.isEmpty());
}

void TestSpelling::editorUnderlinesOnScreenOnly()
{
    SpellingFixture spelling;
    // Only wrold, helo, qestion and the typed zorp should be marked; hello, all-capital NASA,
    // don't and the typed notes pass.
    const QByteArray note = noteRtf(QStringLiteral("The wrold is helo.\nhello NASA don't"));
    const QByteArray question = noteRtf(QStringLiteral("Is the qestion a note?"));
    const auto typeInto = [](TAddItemsDialog &d) {
        d.rveNote->moveCursor(QTextCursor::End);
        QTest::keyClicks(d.rveNote, QStringLiteral(" notes zorp"));
    };

    TAddItemsDialog checked;
    checked.LoadContent(note, question);
    // The layout carries the marks as soon as the content loads, before the dialog is shown.
    QCOMPARE(underlined(*checked.rveNote->document()), (QStringList {"wrold", "helo"}));
    checked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&checked));
    QCOMPARE(underlined(*checked.rveQuestion->document()), QStringList {"qestion"});
    typeInto(checked);
    QCOMPARE(underlined(*checked.rveNote->document()), (QStringList {"wrold", "helo", "zorp"}));
    // The wave really reaches the screen: more than 20 strongly red pixels in the grab.
    QVERIFY(redPixels(checked.rveNote->viewport()) > 20);

    // Turning the option off and resetting the shared Spelling reaches every editor, the already
    // open one included.
    Options().CheckSpelling = false;
    Spelling().reset();
    TAddItemsDialog plain;
    plain.LoadContent(note, question);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    typeInto(plain);
    QVERIFY(underlined(*plain.rveNote->document()).isEmpty());
    QCOMPARE(redPixels(plain.rveNote->viewport()), 0);
    // The open editor followed the options too.
    QVERIFY(underlined(*checked.rveNote->document()).isEmpty());

    // The content is the same with and without checking and has no RTF wave underline, so marks
    // never reach the stored note.
    QCOMPARE(checked.Content(), plain.Content());
    QVERIFY(!checked.Content().contains("\\ulwave"));
}

void TestSpelling::editorMenuReplacesAddsAndIgnores()
{
    SpellingFixture spelling;
    TAddItemsDialog d;
    d.LoadContent(noteRtf(QStringLiteral("hello wrold, the helo helo")), noteRtf(QStringLiteral("helo is")));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // One menu object is found by name, and each request rebuilds its actions; it is hidden right
    // away so no popup stays open.
    auto *menu = d.findChild<QMenu *>(QStringLiteral("pmEditor"));
    QVERIFY(menu);
    const auto openMenuAt = [&](const QString &word) {
        // Emitting the signal stands in for a right click at the middle of the word.
        emit d.rveNote->customContextMenuRequested(pointOfWord(d.rveNote, word));
        menu->hide();
    };

    // Over a right word: the editing commands alone.
    openMenuAt(QStringLiteral("hello"));
    QVERIFY(!menuAction(menu, QStringLiteral("acSpellingAdd")));
    QCOMPARE(menu->actions().first()->objectName(), QStringLiteral("acUndo"));

    // Over a wrong one: its suggestions, Add and Ignore, then the commands.
    openMenuAt(QStringLiteral("wrold"));
    QStringList suggestions;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QStringLiteral("acSpellingSuggestion"))
            suggestions << a->text();
    }
    QVERIFY(suggestions.contains(QStringLiteral("world")));
    QVERIFY(suggestions.size() <= TSpellChecker::MaxSuggestions);
    // Add follows the suggestions and one more action, so its index is suggestions.size() + 1.
    QCOMPARE(menu->actions().indexOf(menuAction(menu, QStringLiteral("acSpellingAdd"))), suggestions.size() + 1);
    QVERIFY(menuAction(menu, QStringLiteral("acSpellingIgnore")));
    QVERIFY(menuAction(menu, QStringLiteral("acUndo")));
    QVERIFY(menuAction(menu, QStringLiteral("acSelectAll")));

    // A suggestion replaces the word, in one step of undo.
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("world"))
            a->trigger();
    }
    QCOMPARE(d.rveNote->toPlainText(), QStringLiteral("hello world, the helo helo"));
    QCOMPARE(underlined(*d.rveNote->document()), (QStringList {"helo", "helo"}));
    // One undo brings back the whole misspelled word, so the replacement is a single edit step.
    d.rveNote->undo();
    QCOMPARE(d.rveNote->toPlainText(), QStringLiteral("hello wrold, the helo helo"));
    d.rveNote->redo();

    // Ignore: every "helo" of both editors, for this editor only.
    openMenuAt(QStringLiteral("helo"));
    menuAction(menu, QStringLiteral("acSpellingIgnore"))->trigger();
    QVERIFY(underlined(*d.rveNote->document()).isEmpty());
    QVERIFY(underlined(*d.rveQuestion->document()).isEmpty());
    // Ignoring writes nothing to the personal word file.
    QVERIFY(!QFile::exists(PersonalWordsFileName()));
    {
        TAddItemsDialog other;
        other.LoadContent(noteRtf(QStringLiteral("helo")), QByteArray());
        // A dialog made afterwards still marks helo.
        QCOMPARE(underlined(*other.rveNote->document()), QStringList {"helo"});
    }

    // Add to Dictionary: kept in the list, and right in every editor.
    d.rveNote->moveCursor(QTextCursor::End);
    QTest::keyClicks(d.rveNote, QStringLiteral(" Zorp"));
    // Zorp is unknown before Add; the second dialog also loads it while it is still unknown.
    QCOMPARE(underlined(*d.rveNote->document()), QStringList {"Zorp"});
    TAddItemsDialog other;
    other.LoadContent(noteRtf(QStringLiteral("Zorp")), QByteArray());
    openMenuAt(QStringLiteral("Zorp"));
    menuAction(menu, QStringLiteral("acSpellingAdd"))->trigger();
    // Add writes the word on a line of its own and removes the mark from both dialogs at once.
    QCOMPARE(readFile(PersonalWordsFileName()), QByteArray("Zorp\n"));
    QVERIFY(underlined(*d.rveNote->document()).isEmpty());
    QVERIFY(underlined(*other.rveNote->document()).isEmpty());
}

void TestSpelling::optionsDialogChoosesTheDictionary()
{
    // With no stored name, the choice follows the interface language, which has no test dictionary
    // here.
    SpellingFixture spelling {QString()};
    TAddItemsDialog editor;
    editor.LoadContent(noteRtf(QStringLiteral("hello helo")), QByteArray());
    QCOMPARE(underlined(*editor.rveNote->document()), QStringList {"helo"});

    // Opens a new options dialog, picks an entry by caption and closes with OK or Cancel; only OK
    // changes Options.
    const auto choose = [](const QString &caption, bool ok) {
        TfrmOptionsDialog dialog;
        QVERIFY(dialog.cmbSpelling->isEnabled());
        QVERIFY(dialog.lblSpellingMissing->isHidden());
        dialog.cmbSpelling->setCurrentIndex(dialog.cmbSpelling->findText(caption));
        (ok ? dialog.btnOk : dialog.btnCancel)->click();
    };
    {
        // No dictionary of the interface's language: the first installed one, shown as chosen.
        TfrmOptionsDialog dialog;
        QStringList captions;
        for (int i = 0; i < dialog.cmbSpelling->count(); ++i)
            captions << dialog.cmbSpelling->itemText(i);
        // Off comes after the installed dictionaries, which appear under their captions.
        QCOMPARE(captions, (QStringList {"xx_TEST", "yy_LATIN", "Off"}));
        QCOMPARE(dialog.cmbSpelling->currentText(), QStringLiteral("xx_TEST"));
    }
    choose(QStringLiteral("Off"), false);
    // Cancel leaves checking on.
    QVERIFY(Options().CheckSpelling);
    choose(QStringLiteral("Off"), true);
    QVERIFY(!Options().CheckSpelling);
    QVERIFY(underlined(*editor.rveNote->document()).isEmpty());
    choose(QStringLiteral("yy_LATIN"), true);
    QVERIFY(Options().CheckSpelling);
    QCOMPARE(Options().SpellingDictionary, QStringLiteral("yy_LATIN"));
    QCOMPARE(Spelling().checker()->name(), QStringLiteral("yy_LATIN"));
    // Choosing yy_LATIN rebuilds the checker, and the open editor is checked again: helo is wrong
    // there too.
    QCOMPARE(underlined(*editor.rveNote->document()), QStringList {"helo"});
    // The dictionary the language would pick is stored as following the language.
    choose(QStringLiteral("xx_TEST"), true);
    QVERIFY(Options().SpellingDictionary.isEmpty());
    // The checker switches back even though the stored name is empty.
    QCOMPARE(Spelling().checker()->name(), QStringLiteral("xx_TEST"));
}

void TestSpelling::noDictionaryEditorWorksAndOptionSaysWhy()
{
    QTemporaryDir empty;
    // The dictionary folder is empty, so no checker can be built.
    SpellingFixture spelling(QString(), empty.path());
    QVERIFY(!Spelling().checker());
    TAddItemsDialog d;
    d.LoadContent(noteRtf(QStringLiteral("wrold")), QByteArray());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::keyClicks(d.rveNote, QStringLiteral("helo "));
    // Typing still works: the cursor starts at the beginning, so helo lands before wrold, and
    // nothing gets marked.
    QCOMPARE(d.rveNote->toPlainText(), QStringLiteral("helo wrold"));
    QVERIFY(underlined(*d.rveNote->document()).isEmpty());
    emit d.rveNote->customContextMenuRequested(pointOfWord(d.rveNote, QStringLiteral("wrold")));
    auto *menu = d.findChild<QMenu *>(QStringLiteral("pmEditor"));
    menu->hide();
    // With no checker, the menu starts with the editing commands.
    QCOMPARE(menu->actions().first()->objectName(), QStringLiteral("acUndo"));

    TfrmOptionsDialog options;
    options.show();
    QVERIFY(!options.cmbSpelling->isEnabled());
    QVERIFY(options.lblSpellingMissing->isVisible());
    // The label names a package to install, the combo box's tooltip repeats it, and the label must
    // sit above the OK button.
    QVERIFY(options.lblSpellingMissing->text().contains(QStringLiteral("hunspell-en-us")));
    QCOMPARE(options.cmbSpelling->toolTip(), options.lblSpellingMissing->text());
    QVERIFY(options.btnOk->geometry().top() > options.lblSpellingMissing->geometry().bottom());
    options.btnOk->click();
    // OK without any dictionary leaves CheckSpelling on.
    QVERIFY(Options().CheckSpelling);
}

int main(int argc, char **argv)
{
    // The program's own application object, so that failures reach its error handling.
    TApplication app(argc, argv);
    TestSpelling test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_spelling.moc"
