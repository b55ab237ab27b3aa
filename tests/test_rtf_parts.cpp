// The parts of the RTF reader that stand alone: tokens, field instructions,
// list levels, and the frames of groups.

#include "code_page.h"
#include "rtf_destinations.h"
#include "rtf_fields.h"
#include "rtf_formats.h"
#include "rtf_list.h"
#include "rtf_tokenizer.h"

#include <QTest>

#include <cstring>
#include <memory>

namespace {

// The tokens of some RTF, one a line, e.g. "word b 1 0" or "text x".
QString tokens(const QByteArray &rtf)
{
    // The tokenizer gets a begin and an end pointer, so it reads exactly the bytes of the array
    // and not up to a terminating zero.
    RtfTokenizer tokenizer(rtf.constData(), rtf.constData() + rtf.size());
    QStringList out;
    // Each token becomes one line of the result, so a test row can state the whole expected stream
    // as one string joined with newlines.
    for (RtfToken t = tokenizer.next(); t.kind != RtfToken::End; t = tokenizer.next()) {
        switch (t.kind) {
        case RtfToken::Open:
            out << QStringLiteral("{");
            break;
        case RtfToken::Close:
            out << QStringLiteral("}");
            break;
        case RtfToken::Word:
            // A control word shows its name, whether a number followed it (1 or 0) and the number,
            // so "\b" alone reads "word b 0 0".
            out << QStringLiteral("word %1 %2 %3")
                       .arg(QLatin1String(t.name.data(), qsizetype(t.name.size())))
                       .arg(int(t.hasParam))
                       .arg(t.param);
            break;
        case RtfToken::Symbol:
            // A symbol that is a line feed is written as LF, since a raw newline would break the
            // one-token-a-line layout.
            out << QStringLiteral("symbol %1").arg(t.symbol == '\n' ? QStringLiteral("LF") : QString(QChar(t.symbol)));
            break;
        // The value is printed in decimal: "\'e9" gives 233, and -1 when no hex digit follows the
        // quote.
        case RtfToken::Hex:
            out << QStringLiteral("hex %1").arg(t.param);
            break;
        case RtfToken::Binary:
            // The bytes of a \bin block come back in the token's name, and brackets around them
            // make an empty block visible.
            out << QStringLiteral("binary [%1]").arg(QLatin1String(t.name.data(), qsizetype(t.name.size())));
            break;
        case RtfToken::Text:
            out << QStringLiteral("text %1").arg(QChar(t.symbol));
            break;
        case RtfToken::LineEnd:
            out << QStringLiteral("line end");
            break;
        // The loop stops before an End token is handled; the case only completes the switch.
        case RtfToken::End:
            break;
        }
    }
    return out.join(u'\n');
}

} // namespace

// Tests the tokenizer, the search for the RTF start, field instructions, list levels and the group
// stack, each on its own.
class TestRtfParts : public QObject
{
    Q_OBJECT

private slots:
    void cutsTokens_data();
    void cutsTokens();
    void readsPictureHexOverLineBreaks();
    void findsTheStartOfRtf_data();
    void findsTheStartOfRtf();
    void readsFieldInstructions_data();
    void readsFieldInstructions();
    void readsListLevels_data();
    void readsListLevels();
    void groupsInheritPropertiesButNotWhatEnds();
};

void TestRtfParts::cutsTokens_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    // Two spaces follow \b: the first ends the word and is dropped, and the second comes out as
    // text, hence "text" followed by two spaces.
    QTest::newRow("word, its one space eaten") << QByteArray("{\\b  x}") << "{\nword b 0 0\ntext  \ntext x\n}";
    QTest::newRow("parameter, negative, ends the word")
        << QByteArray("\\li-720\\fi0x") << "word li 1 -720\nword fi 1 0\ntext x";
    // A minus with no digit after it is not taken as a parameter, so the word has none and the
    // minus comes out as text.
    QTest::newRow("a lone minus is no parameter") << QByteArray("\\li-x") << "word li 0 0\ntext -\ntext x";
    // The parameter is clamped to the int range: 2147483647 here, and -2147483648 in the next row.
    QTest::newRow("parameter beyond int is cut to it")
        << QByteArray("\\fs99999999999999999999 ") << "word fs 1 2147483647";
    QTest::newRow("negative parameter beyond int")
        << QByteArray("\\fs-99999999999999999999") << "word fs 1 -2147483648";
    // "\'e9" gives 233. "\'4g" takes only the one digit, giving 4, and leaves g as text. "\'zz"
    // gives -1 and leaves both z as text.
    QTest::newRow("hex of two, one and no digits")
        << QByteArray("\\'e9\\'4g\\'zz") << "hex 233\nhex 4\ntext g\nhex -1\ntext z\ntext z";
    QTest::newRow("symbols and escapes") << QByteArray("\\\\\\{\\}\\~\\*\\\n")
                                         << "symbol \\\nsymbol {\nsymbol }\nsymbol ~\nsymbol *\nsymbol LF";
    // CR and LF each give a line-end token of their own, so "\r\n" gives two.
    QTest::newRow("line ends are tokens of their own") << QByteArray("a\r\nb") << "text a\nline end\nline end\ntext b";
    // After "\bin4 " the next four bytes are taken raw, brace and backslash included; the final
    // brace is then a Close.
    QTest::newRow("binary data may hold braces and backslashes") << QByteArray("\\bin4 {\\}x}") << "binary [{\\}x]\n}";
    // The length asks for 99 bytes, but only two remain, and the block stops at the end of the
    // input.
    QTest::newRow("binary data cut at the end") << QByteArray("\\bin99 ab") << "binary [ab]";
    QTest::newRow("binary without a length is empty") << QByteArray("\\bin x") << "binary []\ntext x";
    QTest::newRow("negative binary length is empty") << QByteArray("\\bin-5x") << "binary []\ntext x";
    // A backslash as the last byte gives a line-end token, not a symbol.
    QTest::newRow("a backslash at the very end") << QByteArray("x\\") << "text x\nline end";
    QTest::newRow("a word at the very end") << QByteArray("\\par") << "word par 0 0";
}

void TestRtfParts::cutsTokens()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    // Bytes only up to the end given: a copy without the terminating zero.
    const std::unique_ptr<char[]> copy(new char[size_t(rtf.size())]);
    std::memcpy(copy.get(), rtf.constData(), size_t(rtf.size()));
    // fromRawData wraps the copy without copying it, so tokens() sees the buffer that has no
    // terminating zero.
    QCOMPARE(tokens(QByteArray::fromRawData(copy.get(), rtf.size())), expected);
}

void TestRtfParts::readsPictureHexOverLineBreaks()
{
    // The hex digits are split by a space, CR LF and a tab. 89, 50 and 4e make three bytes, and
    // the 7 has no partner before the brace.
    const QByteArray rtf = "89 5\r\n04e\t7}x";
    RtfTokenizer tokenizer(rtf.constData(), rtf.constData() + rtf.size());
    QCOMPARE(tokenizer.next().kind, RtfToken::Text);
    QByteArray data;
    // No digit is pending at the start; after the call, the 7 is held here for a digit that may
    // come next.
    int high = -1;
    tokenizer.readHex(data, high);
    QCOMPARE(data, QByteArray::fromHex("89504e"));
    QCOMPARE(high, 7); // waits for its partner
    // readHex stops at the brace without consuming it, so the next token is the Close.
    QCOMPARE(tokenizer.next().kind, RtfToken::Close);
}

void TestRtfParts::findsTheStartOfRtf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("start"); // -1: not RTF
    QTest::newRow("plain") << QByteArray("{\\rtf1 x}") << 0;
    // The start is at 7: three bytes of byte-order mark, a space, CR, LF and a tab come before the
    // brace.
    QTest::newRow("after a byte-order mark and white space") << QByteArray("\xEF\xBB\xBF \r\n\t{\\rtf1}") << 7;
    QTest::newRow("too short") << QByteArray("{\\rt") << -1;
    QTest::newRow("other text first") << QByteArray("x{\\rtf1}") << -1;
    QTest::newRow("case matters") << QByteArray("{\\RTF1}") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestRtfParts::findsTheStartOfRtf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    const char *found = RtfStart(bytes);
    // RtfStart returns a pointer into the bytes or null; the row's offset is measured from the
    // data's start.
    QCOMPARE(found ? int(found - bytes.constData()) : -1, start);
}

void TestRtfParts::readsFieldInstructions_data()
{
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<uint>("shows"); // the character of a SYMBOL field, in Windows-1252 for the document
    const int link = RtfFieldInstruction::Hyperlink;
    const int symbol = RtfFieldInstruction::Symbol;
    const int other = RtfFieldInstruction::Other;
    QTest::newRow("link") << "HYPERLINK \"https://example.org/a b\"" << link << "https://example.org/a b" << 0u;
    QTest::newRow("link, name in any case, unquoted")
        << " hyperlink https://example.org/ " << link << "https://example.org/" << 0u;
    // A \l bookmark becomes a target of "#" plus the bookmark with its surrounding spaces trimmed.
    QTest::newRow("link to a bookmark") << "HYPERLINK \\l \" part 2 \"" << link << "#part 2" << 0u;
    QTest::newRow("link with a bookmark")
        << "HYPERLINK \"https://x.org/\" \\l \"top\"" << link << "https://x.org/#top" << 0u;
    // The values after \o and \t are passed over, so the target is the URL that follows \m.
    QTest::newRow("values of \\o and \\t are no target")
        << "HYPERLINK \\o \"tip\" \\t \"_blank\" \\m \"https://y.org/\"" << link << "https://y.org/" << 0u;
    // Inside quotes, "\l" is text and not a switch.
    QTest::newRow("a quoted switch is the target") << "HYPERLINK \"\\l\"" << link << "\\l" << 0u;
    // Bytes 0x01 and 0x7F are dropped from the target.
    QTest::newRow("control characters leave the target")
        << QStringLiteral("HYPERLINK \"https://a\x01.org/\x7F\"") << link << "https://a.org/" << 0u;
    QTest::newRow("link without a target") << "HYPERLINK" << link << "" << 0u;
    QTest::newRow("unclosed quote runs to the end")
        << "HYPERLINK \"https://z.org/ x" << link << "https://z.org/ x" << 0u;
    // Code 97 in the Symbol font is expected to show as U+03B1.
    QTest::newRow("symbol of a symbol font") << "SYMBOL 97 \\f \"Symbol\" \\s 12" << symbol << "" << 0x3B1u;
    QTest::newRow("symbol in hex, Unicode") << "SYMBOL 0x263A \\u" << symbol << "" << 0x263Au;
    // Code 128 is read through the document's code page, 1252 here, and gives U+20AC.
    QTest::newRow("symbol of the document's code page") << "SYMBOL 128" << symbol << "" << 0x20ACu;
    QTest::newRow("symbol below a space shows nothing") << "SYMBOL 9" << symbol << "" << 0u;
    QTest::newRow("symbol beyond 16 bits shows nothing") << "SYMBOL 70000 \\u" << symbol << "" << 0u;
    QTest::newRow("symbol without a number") << "SYMBOL \\f Symbol" << symbol << "" << 0u;
    QTest::newRow("symbol alone") << "SYMBOL" << symbol << "" << 0u;
    QTest::newRow("other fields") << "PAGE \\* MERGEFORMAT" << other << "" << 0u;
    QTest::newRow("empty") << "" << other << "" << 0u;
}

void TestRtfParts::readsFieldInstructions()
{
    QFETCH(QString, instruction);
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(uint, shows);
    const RtfFieldInstruction field = ParseFieldInstruction(instruction);
    QCOMPARE(int(field.kind), kind);
    QCOMPARE(field.target, target);
    // SymbolFieldChar runs for every row, and it must give 0 for links and other fields.
    QCOMPARE(uint(SymbolFieldChar(field, CodePage(1252))), shows);
}

void TestRtfParts::readsListLevels_data()
{
    QTest::addColumn<int>("numbering"); // \levelnfc
    QTest::addColumn<int>("start");
    // In {2, 0, '.', ';'}, the count 2 covers the number code 0 and the period. The part before
    // the first code is the prefix ("") and the part after the last is the suffix (".").
    QTest::addColumn<QString>("levelText"); // \leveltext: a count, then codes 0 to 8 for the numbers
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("startProperty"); // 0: none
    const auto text = [](std::initializer_list<char16_t> chars) {
        QString s;
        for (char16_t c : chars)
            s.append(QChar(c));
        return s;
    };
    QTest::newRow("decimal with a period")
        << 0 << 1 << text({2, 0, '.', ';'}) << int(QTextListFormat::ListDecimal) << ""
        << "." << 0;
    // Numbering 4 with a start of 3 gives lower letters from c. Only a start other than 1 sets the
    // start property, here to 3.
    QTest::newRow("letters in parentheses, from c")
        << 4 << 3 << text({3, '(', 0, ')', ';'}) << int(QTextListFormat::ListLowerAlpha) << "("
        << ")" << 3;
    QTest::newRow("upper roman") << 1 << 1 << text({2, 0, '.', ';'}) << int(QTextListFormat::ListUpperRoman) << ""
                                 << "." << 0;
    // With two number codes, the period between them belongs to neither side: the prefix is empty
    // and the suffix is ")".
    QTest::newRow("several numbers: text around the first and last")
        << 0 << 1 << text({4, 0, '.', 1, ')', ';'}) << int(QTextListFormat::ListDecimal) << ""
        << ")" << 0;
    // The count 9 runs past the text, yet the semicolon still stays out of the suffix.
    QTest::newRow("a count too large keeps the semicolon out")
        << 0 << 1 << text({9, 0, '-', ';'}) << int(QTextListFormat::ListDecimal) << ""
        << "-" << 0;
    // The count 1 covers only the number code, so the period is lost.
    QTest::newRow("a count too small cuts the text")
        << 0 << 1 << text({1, 0, '.', ';'}) << int(QTextListFormat::ListDecimal) << ""
        << "" << 0;
    QTest::newRow("a bullet Qt draws") << 23 << 1 << text({1, 0x2022, ';'}) << int(QTextListFormat::ListDisc) << ""
                                       << "" << 0;
    QTest::newRow("a square bullet") << 23 << 1 << text({1, 0x25AA, ';'}) << int(QTextListFormat::ListSquare) << ""
                                     << "" << 0;
    // A bullet that Qt has no style for still shows as a disc, and the character itself is kept in
    // the ListBullet property.
    QTest::newRow("a bullet of its own") << 23 << 1 << text({1, 0x2713, ';'}) << int(QTextListFormat::ListDisc)
                                         << QString(QChar(0x2713)) << "" << 0;
    // Numbering 255 gives no list style, but the level still keeps its suffix.
    QTest::newRow("no number") << 255 << 1 << text({2, 0, '.', ';'}) << int(QTextListFormat::ListStyleUndefined) << ""
                               << "." << 0;
    QTest::newRow("no text") << 0 << 1 << QString() << int(QTextListFormat::ListDecimal) << ""
                             << "" << 0;
    // The count includes 0x1F and 0x7F, which are then dropped, leaving "." as the suffix.
    QTest::newRow("control characters leave the text")
        << 0 << 1 << text({4, 0x1F, 0, 0x7F, '.', ';'}) << int(QTextListFormat::ListDecimal) << ""
        << "." << 0;
}

void TestRtfParts::readsListLevels()
{
    QFETCH(int, numbering);
    QFETCH(int, start);
    QFETCH(QString, levelText);
    QFETCH(int, style);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(int, startProperty);
    RtfListLevel level;
    level.numbering = numbering;
    level.start = start;
    SetLevelText(level, levelText);
    // For every row, level 2 gives an indent of 3.
    const QTextListFormat format = ListFormatOf(level, 2);
    QCOMPARE(int(format.style()), style);
    QCOMPARE(format.indent(), 3);
    // Bullet rows keep their one character in the level's prefix. Numbered rows compare the
    // format's prefix and suffix. With no number, the format has none to compare, so the level's
    // own suffix is checked instead.
    if (numbering == 23) {
        QCOMPARE(level.prefix.trimmed().size(), 1);
        QCOMPARE(format.stringProperty(RtfProperty::ListBullet), prefix);
    } else if (numbering != 255) {
        QCOMPARE(format.numberPrefix(), prefix);
        QCOMPARE(format.numberSuffix(), suffix);
    } else {
        QCOMPARE(level.suffix, suffix);
    }
    // An unset property reads as 0, which the rows use to mean no start was given.
    QCOMPARE(format.intProperty(RtfProperty::ListStart), startProperty);
}

// A group's frame starts as its parent's, except for what began in the
// parent: a picture or list level ends with the group where it began.
void TestRtfParts::groupsInheritPropertiesButNotWhatEnds()
{
    RtfGroupStack groups;
    QVERIFY(groups.empty());
    groups.push();
    // The first group has no parent, so parent() is null.
    QVERIFY(!groups.parent());
    RtfGroup &outer = groups.top();
    outer.chr.bold = true;
    outer.para.leftIndent = 720;
    outer.dest = RtfDest::Picture;
    outer.ends = EndsPicture | EndsListLevel;
    outer.ignorable = true;
    outer.uc = 2;
    groups.push();
    const RtfGroup &inner = groups.top();
    QVERIFY(inner.chr.bold);
    QCOMPARE(inner.para.leftIndent, 720);
    QCOMPARE(inner.dest, RtfDest::Picture);
    QCOMPARE(inner.uc, 2);
    // The ends flags and ignorable belong only to the group that set them, so a new child starts
    // with none.
    QCOMPARE(inner.ends, quint8(0));
    QVERIFY(!inner.ignorable);
    QVERIFY(groups.parent() && groups.parent()->ends == (EndsPicture | EndsListLevel));
    QCOMPARE(groups.depth(), size_t(2));

    // Pushing stops once full() holds, at MaxDepth, and bold set in the outermost group still
    // reaches the deepest one.
    while (!groups.full())
        groups.push();
    QCOMPARE(groups.depth(), RtfGroupStack::MaxDepth);
    QVERIFY(groups.top().chr.bold);
}

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestRtfParts)
#include "test_rtf_parts.moc"
