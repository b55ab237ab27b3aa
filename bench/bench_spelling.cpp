// A note of 20,000 words opened with spell checking: the content file read
// into a document with the spelling highlighter attached and laid out, every
// word checked against a dictionary that has seen none of them yet. Beside
// it, the same note read and laid out without checking. The system's en_US
// dictionary when it is installed, else the small one of the tests.

#include "figures.h"

#include "app_error.h"
#include "options.h"
#include "rich_text.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "spell_checker.h"
#include "spell_dictionaries.h"
#include "spell_highlighter.h"
#include "spelling.h"

#include <QApplication>
#include <QFileInfo>
#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Passed to RegisterPair as the repetition count of the checked and unchecked opens; the
// opened-again case goes through RegisterTimed, which takes no such count.
constexpr int Repetitions = 7;
// makeNote draws exactly this many words, and the benchmark names in main say 20000, so the two
// must change together.
constexpr int NoteWords = 20'000;

// Built once in main before anything is registered; every iteration of every case reads this same
// RTF, so checked and unchecked runs parse identical input.
QByteArray noteRtf;

// Everyday English, with about one word in fifty mistyped.
QString makeNote()
{
    const QStringList vocabulary =
        QStringLiteral(
            "the of and to in is was that for it with as his on be at by had are but from or have an they which one "
            "you "
            "were her all she there would their we him been has when who will more no if out so said what up its about "
            "into than them can only other new some could time these two may then do first any my now such like our "
            "over "
            "man me even most made after also did many before must through back years where much your way well down "
            "should because each just those people how too little state good very make world still own see men work "
            "long "
            "get here between both life being under never day same another know while last might us great old year off "
            "come since against go came right used take three himself few house use during without again place around "
            "however home small found thought went say part once general high upon school every don't does got united "
            "left number course war until always away something fact though water less public put think almost hand "
            "enough far took head yet government system better set told nothing night end why called didn't eyes find "
            "going look asked later knew point next program city business give group toward young days let room "
            "president "
            "side social given present several order national possible rather second face per among form important "
            "often "
            "things looked early white case John become large big need four within felt along children saw best church "
            "ever least power development light thing seemed family interest want members mind country area others "
            "done "
            "turned although open God service certain kind problem began different door thus help sense means whole "
            "matter perhaps itself York times law human line above name example action company hands local show "
            "whether "
            "five history gave today either act feet across taken past quite anything seen having death week "
            "experience "
            "body word half really field am car words already themselves information tell together college shall money "
            "period held keep sure probably free seems political real cannot behind miss question answer review note")
            .split(u' ');
    // A fixed seed gives the same note, with the same misspelled words, on every run, so timings
    // can be compared between runs.
    QRandomGenerator rng(11);
    QString text;
    for (int i = 0; i < NoteWords; ++i) {
        QString word = vocabulary[int(rng.bounded(quint32(vocabulary.size())))];
        // Swaps the second and third letters of about one word in fifty that has more than three
        // letters: "which" becomes "wihch", while "good" swaps o for o and stays as it is.
        if (rng.bounded(50) == 0 && word.size() > 3)
            std::swap(word[1], word[2]);
        text += word;
        // A full stop follows every twelfth word, and a line break every 120th. With 20,000 words
        // that makes 166 line breaks, and the last 80 words end on a plain space.
        text += i % 120 == 119 ? QStringLiteral(".\n") : i % 12 == 11 ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    return text;
}

// A document as an editor shows it: with a layout, whose changes reach the
// highlighter, before the text comes.
std::unique_ptr<QTextDocument> shownDocument()
{
    std::unique_ptr<QTextDocument> document = CreateHiddenEditor();
    // documentLayout() creates the default layout if the document has none, so the layout is in
    // place while ReadRtf inserts the text.
    document->documentLayout();
    // A fixed width gives line breaking something to work to, so every run lays out the same
    // lines.
    document->setTextWidth(600);
    return document;
}

void layOut(QTextDocument &document)
{
    // The document's size depends on the layout of its blocks, so asking for it is what lays the
    // note out; DoNotOptimize keeps the call from being dropped.
    benchmark::DoNotOptimize(document.size());
}

// The note read and laid out, with the words checked or not; a checker that
// forgets the words it knows checks each one as a note opened the first time does.
void openNote(benchmark::State &state, bool checked, bool wordsKnown)
{
    TSpellChecker *checker = Spelling().checker();
    for (auto _ : state) {
        // The cache is cleared before the clock starts, so forgetting the words is not timed.
        if (checked && !wordsKnown)
            checker->clearCache();
        const auto start = Clock::now();
        const std::unique_ptr<QTextDocument> document = shownDocument();
        // Empty in the unchecked case, so both cases run the same steps except for attaching a
        // highlighter.
        std::optional<TSpellHighlighter> highlighter;
        if (checked)
            highlighter.emplace(document.get());
        // The highlighter is attached before the text arrives, so reading the note also checks
        // each block it inserts.
        ReadRtf(*document, noteRtf);
        layOut(*document);
        // The highlighter is declared after the document, so it is destroyed first, while its
        // document still exists; both go at the end of the iteration, outside the timed span.
        state.SetIterationTime(secondsSince(start));
    }
}

void openChecked(benchmark::State &state)
{
    openNote(state, true, false);
}

void openUnchecked(benchmark::State &state)
{
    openNote(state, false, false);
}

// Once the words are known, as for a note opened again.
void openCheckedKnownWords(benchmark::State &state)
{
    openNote(state, true, true);
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        // Uses en_US when the system has it; otherwise main switches to the small dictionary
        // shipped in the bench data folder.
        const bool system = InstalledDictionaries(DictionaryFolder()).contains(QStringLiteral("en_US"));
        if (!system)
            SetDictionaryFolderForTesting(QStringLiteral(BENCH_DATA_DIR));
        Options().SpellingDictionary = system ? QStringLiteral("en_US") : QStringLiteral("xx_TEST");
        Spelling().reset();
        // The clock starts before the first checker() call after reset, so the time printed covers
        // whatever that call does to provide the dictionary.
        const auto loadStart = Clock::now();
        TSpellChecker *checker = Spelling().checker();
        // A null checker or one with another name means the chosen dictionary is not in use; the
        // program stops rather than time a different one.
        if (!checker || checker->name() != Options().SpellingDictionary) {
            std::fprintf(stderr, "the dictionary %s could not be read\n", qPrintable(Options().SpellingDictionary));
            return 1;
        }
        std::fprintf(stderr, "dictionary %s (%s), read once in %.1f ms\n", qPrintable(checker->name()),
                     system ? "the system's" : "the tests' small one: most words count as misspelled",
                     secondsSince(loadStart) * 1000);

        const QString text = makeNote();
        // The text becomes rich text and then RTF, so each case reads RTF the way a content file
        // would hold it.
        noteRtf = WriteRtf(*PlainTextToRichText(text));
        {
            const std::unique_ptr<QTextDocument> document = shownDocument();
            TSpellHighlighter highlighter(document.get());
            ReadRtf(*document, noteRtf);
            // Untimed pass: each extra format range the highlighter set on a block's layout is
            // counted as one underlined word. The pass also fills the checker's cache, so even the
            // first opened-again run finds every word known.
            int underlined = 0;
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                underlined += int(block.layout()->formats().size());
            std::fprintf(stderr, "note of %d words, %lld bytes of RTF, %d words underlined\n", NoteWords,
                         qlonglong(noteRtf.size()), underlined);
        }

        // Pairs opening with checking against opening without it; they are compared at the end
        // against a goal of 1.5.
        RegisterPair(Repetitions, "note_of_20000_words_opened_with_spell_checking", openChecked, 5,
                     "note_of_20000_words_opened_without_checking", openUnchecked, 5);
        RegisterTimed("note_of_20000_words_opened_again_with_spell_checking", openCheckedKnownWords, 5);
        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        // The opened-again case has no goal and is printed on standard error only.
        if (reporter.has("note_of_20000_words_opened_again_with_spell_checking"))
            std::fprintf(stderr, "opened again, words known: %.1f ms\n",
                         reporter.medianSeconds("note_of_20000_words_opened_again_with_spell_checking") * 1000);
        // The goal: opening with spell checking takes at most 1.5 times as long as opening without
        // it.
        reporter.printPair("note_of_20000_words_opened_with_spell_checking", 1.5,
                           "note_of_20000_words_opened_without_checking");
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
