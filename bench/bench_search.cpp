// The search over a heavy user's 100,000 notes of mixed-language text: one-
// and two-word prefix queries beside scanning the folded texts in memory,
// keeping the index current after an edit beside one save of the notes
// table, and building the index in one batch beside folding the texts.

#include "figures.h"
#include "table_generator.h"

#include "app_error.h"
#include "items.h"
#include "search_index.h"
#include "search_query.h"
#include "text_folding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int NoteCount = 100000;
constexpr int Repetitions = 5;

// Planted words, so that each query matches a known share of the notes:
// the one-word query about 1 %, the two-word one about 0.1 % (3 % and 3 %).
constexpr int OneWordPercent = 1;
constexpr int TwoWordPercent = 3;
const QString OneWordQuery = QStringLiteral("Straßenb");
const QString TwoWordQuery = QStringLiteral("gedächtnis élève");

struct NoteText
{
    QString id;
    QString title;
    QString question;
    QString note;
};

std::vector<NoteText> notes;
// Each note's title, question and note folded and held together, as a
// program without an index would keep them to search.
QStringList foldedTexts;

struct Language
{
    std::vector<const char16_t *> words;
    std::vector<const char16_t *> questions;
};

const Language languages[] = {
    {{u"the", u"memory", u"of", u"a", u"river", u"and", u"its", u"banks", u"every", u"morning", u"student",
      u"learns", u"quickly", u"when", u"repetition", u"comes", u"at", u"right", u"time", u"history", u"war",
      u"treaty", u"signed", u"in", u"city", u"kingdom", u"language", u"grammar", u"verb", u"noun", u"chemistry",
      u"molecule", u"bond", u"energy", u"released", u"during", u"reaction", u"cell", u"membrane", u"protein",
      u"enzyme", u"theorem", u"proof", u"triangle", u"angle", u"square", u"root", u"number", u"prime", u"is",
      u"was", u"were", u"not", u"only", u"but", u"also", u"with", u"from", u"between", u"island", u"mountain"},
     {u"What is the capital of Australia?", u"Who signed the treaty?", u"When did the war end?",
      u"Which enzyme breaks down starch?", u"How many bones has the hand?"}},
    {{u"der", u"die", u"das", u"und", u"Übung", u"Gedanke", u"schön", u"Größe", u"Fluss", u"weiß", u"heißt",
      u"Straße", u"Mädchen", u"Bäume", u"Vögel", u"fließen", u"müssen", u"können", u"Prüfung", u"Lösung",
      u"Geschichte", u"Königreich", u"Wörterbuch", u"Grammatik", u"Zeitwort", u"ist", u"war", u"nicht", u"auch",
      u"mit", u"über", u"für", u"zwischen", u"Frühling", u"Kälte", u"Wärme", u"Gebäude", u"Brücke", u"Dorf",
      u"gemäß", u"außerdem", u"schließlich", u"täglich", u"ungefähr"},
     {u"Wie heißt die Hauptstadt von Österreich?", u"Was bedeutet „Fernweh“?", u"Wann fiel die Mauer?",
      u"Welche Farbe hat der Himmel?"}},
    {{u"le", u"la", u"les", u"et", u"être", u"très", u"où", u"déjà", u"français", u"garçon", u"cœur", u"sœur",
      u"naïf", u"Noël", u"forêt", u"hôpital", u"château", u"fenêtre", u"leçon", u"mémoire", u"répétition",
      u"histoire", u"royaume", u"verbe", u"traité", u"signé", u"pendant", u"guerre", u"rivière", u"matin",
      u"est", u"était", u"pas", u"aussi", u"avec", u"entre", u"île", u"montagne", u"écrire", u"réponse"},
     {u"Où se trouve la tour Eiffel ?", u"Quel est le pluriel de « cheval » ?", u"Qui a écrit Les Misérables ?"}},
    {{u"и", u"в", u"не", u"на", u"память", u"река", u"утро", u"студент", u"учит", u"быстро", u"когда",
      u"повторение", u"время", u"история", u"война", u"договор", u"город", u"язык", u"грамматика", u"глагол",
      u"был", u"была", u"тоже", u"между", u"остров", u"гора", u"ответ", u"вопрос"},
     {u"Как сказать «спасибо» по-польски?", u"Где находится Байкал?"}},
    {{u"και", u"το", u"η", u"ο", u"μνήμη", u"ποτάμι", u"πρωί", u"μαθητής", u"μαθαίνει", u"γρήγορα", u"όταν",
      u"επανάληψη", u"χρόνος", u"ιστορία", u"πόλεμος", u"συνθήκη", u"πόλη", u"γλώσσα", u"γραμματική", u"ρήμα",
      u"ήταν", u"επίσης", u"μεταξύ", u"νησί", u"βουνό", u"απάντηση"},
     {u"Τι σημαίνει «φιλοξενία»;", u"Ποια είναι η πρωτεύουσα της Κρήτης;"}},
};
// English most, then German and French, a little Russian and Greek.
constexpr int LanguageWeights[] = {50, 20, 15, 8, 7};

class TextGenerator
{
public:
    explicit TextGenerator(std::uint32_t seed) : m_engine(seed) {}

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
    NoteText note(int index)
    {
        NoteText n;
        n.id = QStringLiteral("%1").arg(uint(index) * 2654435761u, 8, 16, QLatin1Char('0'));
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

void generateNotes()
{
    TextGenerator g(20240611);
    notes.reserve(NoteCount);
    for (int i = 0; i < NoteCount; ++i)
        notes.push_back(g.note(i));
}

// Folds the texts as put() does before it indexes them.
double timeFolding()
{
    foldedTexts.clear();
    foldedTexts.reserve(NoteCount);
    const auto start = Clock::now();
    for (const NoteText &n : notes)
        foldedTexts.append(FoldForSearch(n.title) + QLatin1Char('\n') + FoldForSearch(n.question)
                           + QLatin1Char('\n') + FoldForSearch(n.note));
    return secondsSince(start);
}

std::unique_ptr<SearchIndex> searchIndex;

double timeIndexBuild(const QString &fileName)
{
    searchIndex.reset();
    QFile::remove(fileName);
    const auto start = Clock::now();
    searchIndex = std::make_unique<SearchIndex>(fileName);
    searchIndex->beginBatch();
    for (const NoteText &n : notes)
        searchIndex->put(n.id, n.title, n.question, n.note);
    searchIndex->commitBatch();
    return secondsSince(start);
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
    return v[v.size() / 2];
}

void searchBesideScan(benchmark::State &state, const char *name, const QString &userText)
{
    Paired &times = paired[name];
    for (auto _ : state) {
        auto start = Clock::now();
        times.scanned = scanFor(userText);
        times.baseline.push_back(secondsSince(start));
        start = Clock::now();
        const QStringList ids = searchIndex->search(userText);
        times.value.push_back(secondsSince(start));
        times.indexed = ids.size();
        state.SetIterationTime(times.value.back());
    }
    // Both sides must have done the same work.
    if (times.indexed != times.scanned || times.indexed == 0)
        state.SkipWithError("the index and the scan found different notes");
}

// An edit of a long note and its undo, in turn, so that the index keeps its size.
size_t editedNote = 0;
int edits = 0;

void putEdit(benchmark::State &state)
{
    const NoteText &n = notes[editedNote];
    const QString edited = n.note + QStringLiteral(" Eine Zeile mehr, une ligne de plus.");
    for (auto _ : state) {
        const QString &text = ++edits % 2 ? edited : n.note;
        const auto start = Clock::now();
        searchIndex->put(n.id, n.title, n.question, text);
        state.SetIterationTime(secondsSince(start));
    }
}

void saveTable(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        Items().Save();
        state.SetIterationTime(secondsSince(start));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QCoreApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        generateNotes();
        qsizetype characters = 0;
        for (size_t i = 0; i < notes.size(); ++i) {
            characters += notes[i].note.size();
            if (notes[i].note.size() > notes[editedNote].note.size())
                editedNote = i;
        }
        const double foldSeconds = timeFolding();
        const double buildSeconds = timeIndexBuild(QDir(program.folder().path()).filePath(QStringLiteral("Search.db")));
        std::fprintf(stderr, "%d notes, %lld characters of note text; folded in %.2f s, indexed in %.2f s\n",
                     NoteCount, qlonglong(characters), foldSeconds, buildSeconds);

        Items().Table() = GenerateNotesTable(NoteCount);
        Items().Save();

        benchmark::RegisterBenchmark("search_one_word_100k", [](benchmark::State &s) {
            searchBesideScan(s, "search_one_word_100k", OneWordQuery);
        })->Iterations(10)->Repetitions(Repetitions)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("search_two_word_prefix_100k", [](benchmark::State &s) {
            searchBesideScan(s, "search_two_word_prefix_100k", TwoWordQuery);
        })->Iterations(10)->Repetitions(Repetitions)->UseManualTime()->Unit(benchmark::kMillisecond);
        RegisterPair(Repetitions, "index_put_one_edit_100k", putEdit, 20, "items_save_100k", saveTable, 2);

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        searchIndex.reset();

        for (const char *name : {"search_one_word_100k", "search_two_word_prefix_100k"}) {
            const Paired &times = paired[name];
            std::fprintf(stderr, "%s: %lld notes found\n", name, qlonglong(times.indexed));
            if (!times.value.empty() && !times.baseline.empty())
                PrintTimeFigure(name, 0.05, median(times.value), median(times.baseline),
                                "linear_scan_of_folded_texts");
        }
        reporter.printPair("index_put_one_edit_100k", 0.25, "items_save_100k");
        // A one-off cost with nothing to set it against but its unavoidable part.
        std::fprintf(stderr, "index_build_100k ratio=%.2f value=%.2fs baseline=%.2fs baseline_is=fold_texts_only\n",
                     buildSeconds / foldSeconds, buildSeconds, foldSeconds);
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
