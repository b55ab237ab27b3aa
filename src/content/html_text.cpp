/*
 * Turns HTML from imported files into a QTextDocument that a note can use. LooksLikeHtml tells
 * HTML from plain text by finding one tag from a fixed list, and DecodeCharacterReferences
 * resolves named and numeric references in text kept as plain. NewHtmlDocument makes a document
 * that loads no resources, records no undo and uses the note's default font. SetRichTextHtml then
 * fills a document, cutting [sound:...] markers before parsing and zeroing block margins after.
 * HtmlToRichText runs the two in that order.
 */
#include "html_text.h"

#include "code_page.h"
#include "rich_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A document that loads nothing: an imported file must not make the
// program read pictures or style sheets from wherever its HTML points.
class OfflineDocument : public QTextDocument
{
protected:
    // Returning an empty QVariant for every resource type and address leaves any picture or style
    // sheet named in the HTML unloaded, whatever its scheme.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// Tags that such files use; an unknown word between angle brackets is text.
const QRegularExpression &tagPattern()
{
    // A listed tag name, then optionally whitespace and attributes without angle brackets, an
    // optional '/' and the '>': "<br/>" and "<p class=x>" match, but "<brand>" and "a < b > c" do
    // not.
    static const QRegularExpression pattern(
        QStringLiteral("</?(b|i|u|s|em|strong|br|p|div|span|font|sub|sup|img|ul|ol|li|table|tr|td|th|"
                       "h[1-6]|hr|a|strike|del|ins|small|big|code|pre|blockquote|center)(\\s[^<>]*)?/?\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QHash<QString, char32_t> &namedReferences()
{
    static const QHash<QString, char32_t> names = [] {
        // Built by the lambda on first use; the static lets later calls reuse the table.
        QHash<QString, char32_t> out;
        // ISO 8859-1: U+00A0 to U+00FF in order.
        static const char *const latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
            "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
            "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
            "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
            "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
            "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
            "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
        // The position in the list gives the code point, nbsp at index 0 being U+00A0, so the list
        // must stay in code point order.
        for (int i = 0; i < int(std::size(latin1)); ++i)
            out.insert(QLatin1String(latin1[i]), char32_t(0xA0 + i));
        // Greek capitals from U+0391 (U+03A2 is no letter), small letters from U+03B1.
        static const char *const greek[] = {"alpha",   "beta", "gamma", "delta",  "epsilon", "zeta", "eta",
                                            "theta",   "iota", "kappa", "lambda", "mu",      "nu",   "xi",
                                            "omicron", "pi",   "rho",   "sigmaf", "sigma",   "tau",  "upsilon",
                                            "phi",     "chi",  "psi",   "omega"};
        for (int i = 0; i < int(std::size(greek)); ++i) {
            QString name = QLatin1String(greek[i]);
            // Each small letter is stored at U+03B1 + i and its capitalised name at U+0391 + i, so
            // alpha is U+03B1 and Alpha U+0391. sigmaf at U+03C2 has no capital, which leaves
            // U+03A2 empty and keeps sigma and Sigma at U+03C3 and U+03A3.
            out.insert(name, char32_t(0x3B1 + i));
            if (name != QLatin1String("sigmaf")) {
                name[0] = name[0].toUpper();
                out.insert(name, char32_t(0x391 + i));
            }
        }
        static const struct
        {
            const char *name;
            char32_t c;
        } others[] = {{"quot", 34},     {"amp", 38},      {"apos", 39},      {"lt", 60},        {"gt", 62},
                      {"OElig", 338},   {"oelig", 339},   {"Scaron", 352},   {"scaron", 353},   {"Yuml", 376},
                      {"fnof", 402},    {"circ", 710},    {"tilde", 732},    {"thetasym", 977}, {"upsih", 978},
                      {"piv", 982},     {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},
                      {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},
                      {"lsquo", 8216},  {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},
                      {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230},
                      {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250},
                      {"oline", 8254},  {"frasl", 8260},  {"euro", 8364},    {"image", 8465},   {"weierp", 8472},
                      {"real", 8476},   {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},
                      {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},
                      {"uArr", 8657},   {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704},
                      {"part", 8706},   {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},
                      {"notin", 8713},  {"ni", 8715},     {"prod", 8719},    {"sum", 8721},     {"minus", 8722},
                      {"lowast", 8727}, {"radic", 8730},  {"prop", 8733},    {"infin", 8734},   {"ang", 8736},
                      {"and", 8743},    {"or", 8744},     {"cap", 8745},     {"cup", 8746},     {"int", 8747},
                      {"there4", 8756}, {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},
                      {"equiv", 8801},  {"le", 8804},     {"ge", 8805},      {"sub", 8834},     {"sup", 8835},
                      {"nsub", 8836},   {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855},
                      {"perp", 8869},   {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970},
                      {"rfloor", 8971}, {"lang", 9001},   {"rang", 9002},    {"loz", 9674},     {"spades", 9824},
                      {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830}};
        // Names are case-sensitive keys: lArr and larr map to different numbers.
        for (const auto &o : others)
            out.insert(QLatin1String(o.name), o.c);
        return out;
    }();
    return names;
}

bool isAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The character of a reference's body (between "&" and ";"), or 0 when it names none.
char32_t referenceCharacter(QStringView body)
{
    // Numeric forms: "#150" is decimal, "#x2014" hexadecimal.
    if (body.startsWith(u'#')) {
        QStringView digits = body.sliced(1);
        int base = 10;
        if (digits.startsWith(u'x') || digits.startsWith(u'X')) {
            digits = digits.sliced(1);
            base = 16;
        }
        // More than eight digits is refused outright and the reference stays as written; eight hex
        // digits already pass the last code point.
        if (digits.isEmpty() || digits.size() > 8)
            return 0;
        bool ok = false;
        const uint value = digits.toUInt(&ok, base);
        // A digit that does not fit the base, as in "#12a", makes toUInt fail, and the reference
        // stays text.
        if (!ok)
            return 0;
        // Nothing that is no character: NUL, a surrogate half, past the last plane.
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return 0xFFFD;
        // Files made on Windows write its code page's numbers, &#150; for a dash, as browsers read them.
        if (value >= 0x80 && value <= 0x9F) {
            static const CodePage windows1252(1252);
            // The number is looked up as a byte in code page 1252; the static builds the CodePage
            // once.
            return windows1252.charOf(static_cast<unsigned char>(value));
        }
        // Control characters would end lines or show as nothing.
        if ((value < 0x20 && value != u'\t' && value != u'\n') || value == 0x7F)
            return 0xFFFD;
        // Tab and line feed pass through, as does every other code point that reaches here.
        return char32_t(value);
    }
    // Named references are looked up exactly as written; an unknown name gives 0, so the reference
    // is kept.
    return namedReferences().value(body.toString(), 0);
}

} // namespace

bool LooksLikeHtml(QStringView text)
{
    // The cheap test for '<' spares the regular expression on text without any.
    if (!text.contains(u'<'))
        return false;
    return tagPattern().match(text).hasMatch();
}

QString DecodeCharacterReferences(QStringView text)
{
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // Reference names are short: "thetasym" and "&#x10FFFF" are among the longest.
    constexpr qsizetype LongestBody = 10;
    while (amp >= 0) {
        qsizetype end = amp + 1;
        // The body is scanned over letters, digits and '#' and stops once it is longer than
        // LongestBody, so a stray '&' in long text costs little.
        while (end < text.size() && end - amp - 1 <= LongestBody && (isAsciiAlnum(text[end]) || text[end] == u'#'))
            ++end;
        // Only a non-empty body followed by ';' is a reference: "&copy" without one, or "& " with
        // an empty body, stays as written.
        if (end < text.size() && text[end] == u';' && end > amp + 1) {
            const char32_t c = referenceCharacter(text.sliced(amp + 1, end - amp - 1));
            // Replaced text is never scanned again: "&amp;lt;" becomes "&lt;", not "<", because
            // the next search runs in the input after this '&'.
            if (c != 0) {
                out += text.sliced(from, amp - from);
                out += QChar::fromUcs4(c);
                from = end + 1;
            }
        }
        amp = text.indexOf(u'&', amp + 1);
    }
    // Appends the text after the last replaced reference; references that named nothing stay in it
    // literally.
    out += text.sliced(from);
    return out;
}

std::unique_ptr<QTextDocument> NewHtmlDocument()
{
    std::unique_ptr<QTextDocument> document = std::make_unique<OfflineDocument>();
    // No undo history is kept, so the margin edits made by SetRichTextHtml leave no undo steps in
    // this document.
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(NoteDefaultFont());
    return document;
}

void SetRichTextHtml(QTextDocument &document, const QString &html)
{
    // Markers such as "[sound:clip.mp3]" are cut out before parsing; the contains test spares the
    // copy and the regular expression for HTML without them.
    static const QRegularExpression sound(QStringLiteral("\\[sound:[^\\]]*\\]"));
    if (html.contains(QLatin1String("[sound:"))) {
        QString text = html;
        document.setHtml(text.remove(sound));
    } else {
        document.setHtml(html);
    }
    // Paragraph spacing of HTML (<p>, <h1>) is no part of a note's look.
    QTextCursor cursor(&document);
    // One edit block makes all the margin changes a single change of the document.
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Blocks with no vertical margins are left alone, so only blocks that had spacing, such as
        // paragraphs and headings, are rewritten.
        if (format.topMargin() == 0 && format.bottomMargin() == 0)
            continue;
        format.setTopMargin(0);
        format.setBottomMargin(0);
        cursor.setPosition(block.position());
        // A cursor anywhere in the block sets that block's whole format, so the other block
        // settings copied in format are kept.
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}

std::unique_ptr<QTextDocument> HtmlToRichText(const QString &html)
{
    std::unique_ptr<QTextDocument> document = NewHtmlDocument();
    SetRichTextHtml(*document, html);
    return document;
}
