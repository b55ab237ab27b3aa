// The search over a heavy user's 100,000 notes of mixed-language text kept
// in RTF content files, as the program sees it: one- and two-word prefix
// queries shown in the notes list beside scanning the folded texts in
// memory, one more character typed in the main window's search field beside
// the window showing All (and the same in the list model alone), the index
// built from nothing beside reading every content file as plain text, and
// one edit taken up beside one save of the notes table.

#include "figures.h"
#include "table_generator.h"

#include "app_error.h"
#include "categories.h"
#include "file_io.h"
#include "items.h"
#include "main_window.h"
#include "note_texts.h"
#include "notes_list.h"
#include "notes_search.h"
#include "options.h"
#include "paths.h"
#include "rich_text.h"
#include "search_query.h"
#include "text_folding.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int NoteCount = 100000;
constexpr int Repetitions = 5;
// A build reads every content file: two of them take a minute or more.
constexpr int BuildRepetitions = 2;

// Planted words, so that each query matches a known share of the notes:
// the one-word query about 1 %, the two-word one about 0.1 % (3 % and 3 %).
constexpr int OneWordPercent = 1;
constexpr int TwoWordPercent = 3;
const QString OneWordQuery = QStringLiteral("Straßenb");
const QString TwoWordQuery = QStringLiteral("gedächtnis élève");
// Typed so far, before one more character: a word matching 3 % of the notes,
// and a prefix of "Straße" matching about half of them.
const QString LongWordTyped = QStringLiteral("gedächtni");
const QString ShortPrefixTyped = QStringLiteral("stra");

struct NoteText
{
    QString title;
    QString question;
    QString note;
};

// The notes in the table's order.
std::vector<Bookmark> bookmarks;
// Each note's title, question and note folded and held together, as a
// program without an index would keep them to search.
QStringList foldedTexts;
// Whether each note is listed under All, which leaves out the Trash.
std::vector<bool> listedInAll;
// The categories of All, in the tree's order.
QStringList categoryIds;

QString indexFileName;
std::unique_ptr<NotesSearch> notesSearch;
TNotesList *notesList = nullptr;

struct Language
{
    std::vector<const char16_t *> words;
    std::vector<const char16_t *> questions;
};

const Language languages[] = {
    {{u"the",    u"memory",  u"of",       u"a",        u"river",    u"and",    u"its",        u"banks",
      u"every",  u"morning", u"student",  u"learns",   u"quickly",  u"when",   u"repetition", u"comes",
      u"at",     u"right",   u"time",     u"history",  u"war",      u"treaty", u"signed",     u"in",
      u"city",   u"kingdom", u"language", u"grammar",  u"verb",     u"noun",   u"chemistry",  u"molecule",
      u"bond",   u"energy",  u"released", u"during",   u"reaction", u"cell",   u"membrane",   u"protein",
      u"enzyme", u"theorem", u"proof",    u"triangle", u"angle",    u"square", u"root",       u"number",
      u"prime",  u"is",      u"was",      u"were",     u"not",      u"only",   u"but",        u"also",
      u"with",   u"from",    u"between",  u"island",   u"mountain"},
     {u"What is the capital of Australia?", u"Who signed the treaty?", u"When did the war end?",
      u"Which enzyme breaks down starch?", u"How many bones has the hand?"}},
    {{u"der",      u"die",         u"das",     u"und",     u"Übung",      u"Gedanke",    u"schön",      u"Größe",
      u"Fluss",    u"weiß",        u"heißt",   u"Straße",  u"Mädchen",    u"Bäume",      u"Vögel",      u"fließen",
      u"müssen",   u"können",      u"Prüfung", u"Lösung",  u"Geschichte", u"Königreich", u"Wörterbuch", u"Grammatik",
      u"Zeitwort", u"ist",         u"war",     u"nicht",   u"auch",       u"mit",        u"über",       u"für",
      u"zwischen", u"Frühling",    u"Kälte",   u"Wärme",   u"Gebäude",    u"Brücke",     u"Dorf",       u"gemäß",
      u"außerdem", u"schließlich", u"täglich", u"ungefähr"},
     {u"Wie heißt die Hauptstadt von Österreich?", u"Was bedeutet „Fernweh“?", u"Wann fiel die Mauer?",
      u"Welche Farbe hat der Himmel?"}},
    {{u"le",       u"la",      u"les",     u"et",      u"être",       u"très",     u"où",      u"déjà",
      u"français", u"garçon",  u"cœur",    u"sœur",    u"naïf",       u"Noël",     u"forêt",   u"hôpital",
      u"château",  u"fenêtre", u"leçon",   u"mémoire", u"répétition", u"histoire", u"royaume", u"verbe",
      u"traité",   u"signé",   u"pendant", u"guerre",  u"rivière",    u"matin",    u"est",     u"était",
      u"pas",      u"aussi",   u"avec",    u"entre",   u"île",        u"montagne", u"écrire",  u"réponse"},
     {u"Où se trouve la tour Eiffel ?", u"Quel est le pluriel de « cheval » ?", u"Qui a écrit Les Misérables ?"}},
    {{u"и",       u"в",       u"не",     u"на",     u"память",     u"река",   u"утро",
      u"студент", u"учит",    u"быстро", u"когда",  u"повторение", u"время",  u"история",
      u"война",   u"договор", u"город",  u"язык",   u"грамматика", u"глагол", u"был",
      u"была",    u"тоже",    u"между",  u"остров", u"гора",       u"ответ",  u"вопрос"},
     {u"Как сказать «спасибо» по-польски?", u"Где находится Байкал?"}},
    {{u"και",        u"το",   u"η",         u"ο",      u"μνήμη",   u"ποτάμι",  u"πρωί",    u"μαθητής", u"μαθαίνει",
      u"γρήγορα",    u"όταν", u"επανάληψη", u"χρόνος", u"ιστορία", u"πόλεμος", u"συνθήκη", u"πόλη",    u"γλώσσα",
      u"γραμματική", u"ρήμα", u"ήταν",      u"επίσης", u"μεταξύ",  u"νησί",    u"βουνό",   u"απάντηση"},
     {u"Τι σημαίνει «φιλοξενία»;", u"Ποια είναι η πρωτεύουσα της Κρήτης;"}},
};
// English most, then German and French, a little Russian and Greek.
constexpr int LanguageWeights[] = {50, 20, 15, 8, 7};

class TextGenerator
{
public:
    explicit TextGenerator(std::uint32_t seed) : m_engine(seed) { }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool chance(int percent) { return between(1, 100) <= percent; }

    const Language &language()
    {
        int roll = between(1, 100);
        for (size_t i = 0; i < std::size(LanguageWeights); ++i) {
            if ((roll -= LanguageWeights[i]) <= 0)
                return languages[i];
        }
        return languages[0];
    }

    void appendSentence(QString &text, const Language &language)
    {
        const int words = between(4, 16);
        for (int w = 0; w < words; ++w) {
            const QString word = QString::fromUtf16(language.words[size_t(between(0, int(language.words.size()) - 1))]);
            text += w == 0 ? word.left(1).toUpper() + word.mid(1) : word;
            text += w + 1 < words ? (chance(8) ? QStringLiteral(", ") : QStringLiteral(" ")) : QStringLiteral(". ");
        }
    }

    // Most notes are short; a few run to a page.
    NoteText note()
    {
        NoteText n;
        const double u = between(0, 1000000) / 1e6;
        const int length = 200 + int(3800 * u * u);
        while (n.note.size() < length)
            appendSentence(n.note, language());
        n.note.chop(1);
        // The planted words go in at a word start somewhere in the note.
        const auto plant = [this, &n](const QString &word) {
            qsizetype at = n.note.indexOf(QLatin1Char(' '), between(0, int(n.note.size()) - 1));
            at = at < 0 ? n.note.size() : at;
            n.note.insert(at, QLatin1Char(' ') + word);
        };
        if (chance(OneWordPercent))
            plant(QStringLiteral("Straßenbahnhaltestelle"));
        if (chance(TwoWordPercent))
            plant(QStringLiteral("Gedächtnispalast"));
        if (chance(TwoWordPercent))
            plant(QStringLiteral("élèves"));
        if (chance(30)) {
            const Language &l = language();
            n.question = QString::fromUtf16(l.questions[size_t(between(0, int(l.questions.size()) - 1))]);
        }
        n.title = n.note.left(60);
        if (const qsizetype space = n.title.lastIndexOf(QLatin1Char(' ')); space > 30)
            n.title.truncate(space);
        return n;
    }

private:
    std::mt19937 m_engine;
};

QByteArray contentOf(const NoteText &n)
{
    if (n.question.isEmpty())
        return PlainTextToRtf(n.note);
    QString questionTitle;
    return JoinPlainQuestionAndNote(n.question, n.note, questionTitle);
}

// The longest note, edited and put back in turn by the edit benchmark.
Bookmark editedNote;
NoteText editedText;

// Gives each note of the table a generated text: its title, and a content
// file written as the store writes new notes, synced once at the end.
// Each text is also folded and held, for the scan.
void writeNotes()
{
    TextGenerator g(20240611);
    NotesTable &table = Items().Table();
    bookmarks.reserve(size_t(table.count()));
    foldedTexts.reserve(table.count());
    listedInAll.reserve(size_t(table.count()));
    if (!QDir().mkpath(GetDataFolder()))
        throw AppError(QStringLiteral("could not make %1").arg(GetDataFolder()));
    for (const Bookmark b : table) {
        NoteText n = g.note();
        NoteRecord &r = table.record(b);
        r.title = n.title;
        WriteNewFile(GetItemFileName(r.uniqueId), contentOf(n));
        foldedTexts.append(FoldForSearch(n.title) + QLatin1Char('\n') + FoldForSearch(n.question) + QLatin1Char('\n')
                           + FoldForSearch(n.note));
        listedInAll.push_back(r.categoryId != TrashCategoryId);
        bookmarks.push_back(b);
        if (n.note.size() > editedText.note.size()) {
            editedNote = b;
            editedText = std::move(n);
        }
    }
    SyncDeferredWrites();
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isSurrogate() || c.category() == QChar::Other_PrivateUse;
}

bool hasWordStarting(QStringView text, QStringView prefix)
{
    for (qsizetype from = text.indexOf(prefix); from >= 0; from = text.indexOf(prefix, from + 1)) {
        if (from == 0 || !isWordCharacter(text[from - 1]))
            return true;
    }
    return false;
}

// What searching takes without an index: the query folded once, then every
// held text checked for a word starting with each query word.
qsizetype scanFor(const QString &userText)
{
    const QStringList words = SearchWords(FoldForSearch(userText));
    qsizetype found = 0;
    for (const QString &text : std::as_const(foldedTexts)) {
        found += std::all_of(words.begin(), words.end(),
                             [&text](const QString &word) { return hasWordStarting(text, word); });
    }
    return found;
}

// What the scan finds among the notes All lists: what the window must show.
qsizetype scanListedInAll(const QString &userText)
{
    const QStringList words = SearchWords(FoldForSearch(userText));
    qsizetype found = 0;
    for (qsizetype i = 0; i < foldedTexts.size(); ++i) {
        const QString &text = foldedTexts[i];
        found += listedInAll[size_t(i)] && std::all_of(words.begin(), words.end(), [&text](const QString &word) {
                     return hasWordStarting(text, word);
                 });
    }
    return found;
}

// The machines are shared: value and baseline are timed in turn within one
// iteration, so a change of load touches both alike.
struct Paired
{
    std::vector<double> value;
    std::vector<double> baseline;
    qsizetype indexed = -1;
    qsizetype scanned = -1;
};
std::map<std::string, Paired> paired;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void removeIndexFiles()
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(indexFileName + QLatin1String(suffix));
}

// The index made from nothing, as at the first start with search: every
// note's stamp looked at, its content file read and its texts indexed.
// Gives the seconds, or a negative number when the build failed.
double timeBuild()
{
    notesSearch.reset();
    removeIndexFiles();
    notesSearch = std::make_unique<NotesSearch>(indexFileName);
    const auto start = Clock::now();
    notesSearch->start();
    notesSearch->waitForBuild();
    const double seconds = secondsSince(start);
    if (!notesSearch->failure().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(notesSearch->failure()));
        return -1;
    }
    return seconds;
}

// What no build can do without: every content file read and made plain text.
double timeReadingTexts()
{
    const NotesTable &table = Items().Table();
    const auto start = Clock::now();
    qsizetype characters = 0;
    for (const Bookmark b : bookmarks) {
        const NoteTexts texts = ReadNoteTexts(GetItemFileName(table.record(b).uniqueId));
        characters += texts.question.size() + texts.note.size();
    }
    benchmark::DoNotOptimize(characters);
    return secondsSince(start);
}

void indexBuild(benchmark::State &state)
{
    Paired &times = paired["search_index_build_100k"];
    for (auto _ : state) {
        times.baseline.push_back(timeReadingTexts());
        const double seconds = timeBuild();
        if (seconds < 0) {
            state.SkipWithError("the index could not be built");
            break;
        }
        times.value.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::fprintf(stderr, "search index: %.0f MB\n",
                 (QFile(indexFileName).size() + QFile(indexFileName + QStringLiteral("-wal")).size()) / 1e6);
}

// The benchmarks after the build run on its index; run alone, they build it first.
bool haveIndex(benchmark::State &state)
{
    if (!notesSearch && timeBuild() < 0) {
        state.SkipWithError("the index could not be built");
        return false;
    }
    return true;
}

// What the user waits for after typing: the matching notes found and the
// list for All filled with them, the index searched while the list walks
// the table, as the window does it.
qsizetype searchAndShow(const QString &userText)
{
    const NotesSearch::Found found = notesSearch->searchAhead(userText);
    notesList->setFilter(found);
    notesList->fillAll(categoryIds);
    return found.get() ? found.get()->size() : -1;
}

void searchBesideScan(benchmark::State &state, const char *name, const QString &userText)
{
    if (!haveIndex(state))
        return;
    Paired &times = paired[name];
    for (auto _ : state) {
        auto start = Clock::now();
        times.scanned = scanFor(userText);
        times.baseline.push_back(secondsSince(start));
        start = Clock::now();
        times.indexed = searchAndShow(userText);
        times.value.push_back(secondsSince(start));
        state.SetIterationTime(times.value.back());
    }
    // Both sides must have done the same work.
    if (times.indexed != times.scanned || times.indexed <= 0)
        state.SkipWithError("the index and the scan found different notes");
}

// The list model alone: it shows what was typed so far; one more character searches anew.
void typeOneMore(benchmark::State &state, const char *name, const QString &typed, const QString &oneMore)
{
    if (!haveIndex(state))
        return;
    Paired &times = paired[name];
    for (auto _ : state) {
        auto start = Clock::now();
        notesList->setFilter(nullptr);
        notesList->fillAll(categoryIds);
        times.baseline.push_back(secondsSince(start));
        searchAndShow(typed);
        start = Clock::now();
        times.indexed = searchAndShow(oneMore);
        times.value.push_back(secondsSince(start));
        state.SetIterationTime(times.value.back());
    }
    times.scanned = scanFor(oneMore);
    if (times.indexed != times.scanned || times.indexed <= 0)
        state.SkipWithError("the index and the scan found different notes");
}

// Made by the first window benchmark from the collection as saved; gone before the application.
std::unique_ptr<TfrmMain> window;

// The window over the saved collection, shown, with its index checked.
TfrmMain *shownWindow()
{
    if (!window) {
        // The window opens the index the benchmarks above built, and is its only user from now on.
        notesSearch.reset();
        Items().CreateTable();
        const auto start = Clock::now();
        window = std::make_unique<TfrmMain>();
        window->resize(1000, 800);
        window->show();
        QApplication::processEvents();
        window->search().waitForBuild();
        QApplication::processEvents();
        std::fprintf(stderr, "main window shown and its index checked in %.1f s\n", secondsSince(start));
    }
    return window.get();
}

// The notes the list shows, counted as the window counts them for the user.
qsizetype shownNotes(const TNotesList &list)
{
    qsizetype notes = 0;
    for (int t = 0; t < list.rowCount(); ++t) {
        const QModelIndex top = list.index(t, 0);
        notes += list.isGroupRow(top) ? list.rowCount(top) : 1;
    }
    return notes;
}

// As the user sees it: the window on All shows what was typed so far, one
// more character goes into the field and is searched as the field's timer
// does it. Beside it, the window showing All with nothing searched, as when
// the user selects All: both make the list anew and fit its columns.
void typeOneMoreInWindow(benchmark::State &state, const char *name, const QString &typed, const QString &oneMore)
{
    TfrmMain *w = shownWindow();
    if (!w->search().failure().isEmpty()) {
        state.SkipWithError(qPrintable(w->search().failure()));
        return;
    }
    QLineEdit *field = w->searchField();
    Paired &times = paired[name];
    qsizetype shownForAll = -1;
    int i = 0;
    for (auto _ : state) {
        SelectCategory(w->categories(), categoryIds[i++ % categoryIds.size()]);
        // An emptied field searches at once, without the timer.
        field->clear();
        QApplication::processEvents();
        auto start = Clock::now();
        SelectCategory(w->categories(), QString());
        QApplication::processEvents();
        times.baseline.push_back(secondsSince(start));
        shownForAll = shownNotes(w->notesList());
        field->setText(typed);
        w->ApplySearch();
        QApplication::processEvents();
        start = Clock::now();
        field->setText(oneMore);
        w->ApplySearch();
        QApplication::processEvents();
        times.value.push_back(secondsSince(start));
        state.SetIterationTime(times.value.back());
    }
    times.indexed = shownNotes(w->notesList());
    times.scanned = scanListedInAll(oneMore);
    if (shownForAll != std::count(listedInAll.begin(), listedInAll.end(), true))
        state.SkipWithError("All did not show every note");
    else if (times.indexed != times.scanned || times.indexed <= 0)
        state.SkipWithError("the window and the scan found different notes");
}

// A word found only in the edited version of the edited note.
const QString EditMark = QStringLiteral("Zeilenwechselprobe");

// The longest note edited, title and text, and put back in turn, so that
// the index keeps its size; the index takes up each edit at once.
void oneEdit(benchmark::State &state)
{
    if (!haveIndex(state))
        return;
    const QByteArray contents[] = {
        contentOf(editedText),
        contentOf({editedText.title + QStringLiteral(" (neu)"), editedText.question,
                   editedText.note + QLatin1Char(' ') + EditMark + QStringLiteral(", une ligne de plus.")}),
    };
    const QString titles[] = {editedText.title, editedText.title + QStringLiteral(" (neu)")};
    Paired &times = paired["search_one_edit_100k"];
    int edited = 0;
    try {
        for (auto _ : state) {
            edited = 1 - edited;
            Items().WriteContent(editedNote, contents[edited]);
            Items().SetTitle(editedNote, titles[edited]);
            auto start = Clock::now();
            notesSearch->catchUp();
            times.value.push_back(secondsSince(start));
            state.SetIterationTime(times.value.back());
            // The edit goes into the table, so that the save timed next writes it whole, with nothing changed.
            Items().Compact();
            start = Clock::now();
            Items().Save();
            times.baseline.push_back(secondsSince(start));
        }
    } catch (const AppError &e) {
        state.SkipWithError(qPrintable(e.message()));
        return;
    }
    const std::shared_ptr<const NoteFilter> found = notesSearch->search(EditMark);
    if (!notesSearch->failure().isEmpty() || !found || found->size() != edited)
        state.SkipWithError("the index did not take up the edit");
}

void registerTimed(const char *name, std::function<void(benchmark::State &)> function, int iterations,
                   int repetitions = Repetitions)
{
    benchmark::RegisterBenchmark(name, std::move(function))
        ->Iterations(iterations)
        ->Repetitions(repetitions)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    // The main window needs widgets; content files are read through rich-text documents, which need fonts.
    const BenchProgram<QApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        Items().CreateTable();
        Items().Table() = GenerateNotesTable(NoteCount);
        // Written before the content files, so that the day's snapshot it takes is small.
        Items().Save();
        categoryIds = WriteCategoriesOfTable(Items().Table());
        auto start = Clock::now();
        writeNotes();
        const double writeSeconds = secondsSince(start);
        Items().Save();
        qint64 bytes = 0;
        for (const Bookmark b : bookmarks)
            bytes += QFile(Items().ContentFileName(b)).size();
        std::fprintf(stderr, "%d notes, %.1f MB of content files written in %.1f s; %d categories\n", NoteCount,
                     bytes / 1e6, writeSeconds, int(categoryIds.size()));
        // Where the window looks for it, so that the window opens the index built here.
        indexFileName = GetSearchIndexFileName();
        // A long-time user has seen the getting-started dialog; it would wait for a click.
        Options().ShowWelcomeDialog = false;
        Options().Save();
        TNotesList list;
        notesList = &list;

        registerTimed("search_index_build_100k", indexBuild, 1, BuildRepetitions);
        registerTimed(
            "search_one_word_100k",
            [](benchmark::State &s) { searchBesideScan(s, "search_one_word_100k", OneWordQuery); }, 10);
        registerTimed(
            "search_two_word_prefix_100k",
            [](benchmark::State &s) { searchBesideScan(s, "search_two_word_prefix_100k", TwoWordQuery); }, 10);
        registerTimed(
            "search_type_one_more_character_model_100k/long_word",
            [](benchmark::State &s) {
            typeOneMore(s, "search_type_one_more_character_model_100k/long_word", LongWordTyped, LongWordTyped + u's');
            },
            5);
        registerTimed(
            "search_type_one_more_character_model_100k/short_prefix",
            [](benchmark::State &s) {
            typeOneMore(s, "search_type_one_more_character_model_100k/short_prefix", ShortPrefixTyped,
                        ShortPrefixTyped + u's');
            },
            5);
        registerTimed("search_one_edit_100k", oneEdit, 10);
        // Last: the window reads the table anew, and the benchmarks above hold bookmarks into the old one.
        registerTimed(
            "search_type_one_more_character_100k/long_word",
            [](benchmark::State &s) {
            typeOneMoreInWindow(s, "search_type_one_more_character_100k/long_word", LongWordTyped,
                                LongWordTyped + u's');
            },
            5);
        registerTimed(
            "search_type_one_more_character_100k/short_prefix",
            [](benchmark::State &s) {
            typeOneMoreInWindow(s, "search_type_one_more_character_100k/short_prefix", ShortPrefixTyped,
                                ShortPrefixTyped + u's');
            },
            5);

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        window.reset();
        notesSearch.reset();
        notesList = nullptr;

        const auto figure = [](const char *name, double goal, const char *baselineIs) {
            const Paired &times = paired[name];
            if (times.value.empty() || times.baseline.empty())
                return;
            if (times.indexed >= 0)
                std::fprintf(stderr, "%s: %lld notes found\n", name, qlonglong(times.indexed));
            PrintTimeFigure(name, goal, median(times.value), median(times.baseline), baselineIs);
        };
        figure("search_one_word_100k", 0.05, "linear_scan_of_folded_texts");
        figure("search_two_word_prefix_100k", 0.05, "linear_scan_of_folded_texts");

        // Each figure is the worse of a long word and a short prefix that matches half the notes.
        const auto worseOfTwo = [](const std::string &name, double goal, const char *baselineIs) {
            std::string worse;
            double worseRatio = -1;
            for (const std::string &typed : {name + "/long_word", name + "/short_prefix"}) {
                const Paired &times = paired[typed];
                if (times.value.empty() || times.baseline.empty())
                    continue;
                const double ratio = median(times.value) / median(times.baseline);
                std::fprintf(stderr, "%s: %lld notes found, %.1f ms beside %.1f ms, ratio %.2f\n", typed.c_str(),
                             qlonglong(times.indexed), median(times.value) * 1e3, median(times.baseline) * 1e3, ratio);
                if (ratio > worseRatio) {
                    worse = typed;
                    worseRatio = ratio;
                }
            }
            if (!worse.empty())
                PrintTimeFigure(name, goal, median(paired[worse].value), median(paired[worse].baseline), baselineIs);
        };
        worseOfTwo("search_type_one_more_character_100k", 1.5, "main_window_select_all_without_search");
        worseOfTwo("search_type_one_more_character_model_100k", 1.5, "fill_all_without_filter");

        std::fprintf(stderr, "search_index_build_100k: %d repetition(s)\n", BuildRepetitions);
        figure("search_index_build_100k", 2.0, "read_content_files_as_plain_text");
        figure("search_one_edit_100k", 0.25, "items_save_100k");
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
