/*
 * Reads field instructions and tracks the fields open around the text being read. RtfFields::word
 * pushes a field for \field in text, sends a \fldinst group to the instruction destination, and at
 * \fldrslt parses the innermost field's gathered instruction; a hyperlink target joins m_links and
 * its 1-based index becomes the group's link. instructionChar gathers the instruction, and take
 * pops the innermost field once endsAt reports its group closing. ParseFieldInstruction knows
 * HYPERLINK and SYMBOL; SymbolFieldChar turns a SYMBOL field into its character.
 */
#include "rtf_fields.h"

#include "code_page.h"

namespace {

// UTF-16 units kept of one instruction; instructionChar drops any beyond it.
constexpr qsizetype MaxInstructionLength = 4096;

// A word of a field instruction; quoted ones are never switches.
struct FieldWord
{
    QString text;
    bool quoted;
};

// A double quote opens a word that runs to the next quote, or to the end when none follows, and it
// also ends an unquoted word. Example: HYPERLINK "a b"\l x gives HYPERLINK, a b (quoted), \l and
// x.
std::vector<FieldWord> fieldWords(const QString &instruction)
{
    std::vector<FieldWord> words;
    for (qsizetype i = 0; i < instruction.size();) {
        const QChar c = instruction.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            const qsizetype end = instruction.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? instruction.size() : end;
            words.push_back({instruction.mid(i + 1, stop - i - 1), true});
            i = stop + 1;
        } else {
            qsizetype end = i;
            while (end < instruction.size() && !instruction.at(end).isSpace() && instruction.at(end) != u'"')
                ++end;
            words.push_back({instruction.mid(i, end - i), false});
            i = end;
        }
    }
    return words;
}

// Only a two-character word matches, in either case, so letter must be given in lower case.
bool isSwitch(const FieldWord &word, char16_t letter)
{
    return !word.quoted && word.text.size() == 2 && word.text.at(0) == u'\\' && word.text.at(1).toLower() == letter;
}

QString hyperlinkTarget(const std::vector<FieldWord> &words)
{
    QString target;
    QString bookmark;
    for (size_t i = 1; i < words.size(); ++i) {
        // \l names a bookmark; \o, \t take a value; \m and \n none.
        if (isSwitch(words[i], u'l') && i + 1 < words.size()) {
            bookmark = words[++i].text;
        } else if ((isSwitch(words[i], u'o') || isSwitch(words[i], u't')) && i + 1 < words.size()) {
            ++i;
        } else if (!words[i].quoted && words[i].text.startsWith(u'\\')) {
            continue;
        } else if (target.isEmpty()) {
            target = words[i].text;
        }
    }
    if (!bookmark.isEmpty())
        target += u'#' + bookmark.trimmed();
    // Control characters are no part of an address, and the writer leaves them out.
    target.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return target.trimmed();
}

// words[1] is the code, decimal or hex after 0x. When it fails to parse, is 0 or exceeds 0xFFFF,
// code stays 0 and the switches are not read. Example: SYMBOL 0xF0B7 \f "Symbol" gives code 0xF0B7
// and whatever SymbolFontOf finds for Symbol.
void readSymbol(const std::vector<FieldWord> &words, RtfFieldInstruction &field)
{
    if (words.size() < 2)
        return;
    bool ok = false;
    const QString &number = words[1].text;
    const uint code = number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? number.mid(2).toUInt(&ok, 16)
                                                                                  : number.toUInt(&ok);
    if (!ok || code == 0 || code > 0xFFFF)
        return;
    field.code = code;
    for (size_t i = 2; i < words.size(); ++i) {
        if (isSwitch(words[i], u'f') && i + 1 < words.size())
            field.font = SymbolFontOf(words[++i].text, -1);
        else if (isSwitch(words[i], u'u'))
            field.unicode = true;
    }
}

} // namespace

RtfFieldInstruction ParseFieldInstruction(const QString &instruction)
{
    RtfFieldInstruction field;
    const std::vector<FieldWord> words = fieldWords(instruction);
    if (words.empty())
        return field;
    const QString &name = words.front().text;
    if (name.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) == 0) {
        field.kind = RtfFieldInstruction::Hyperlink;
        field.target = hyperlinkTarget(words);
    } else if (name.compare(QLatin1String("SYMBOL"), Qt::CaseInsensitive) == 0) {
        field.kind = RtfFieldInstruction::Symbol;
        readSymbol(words, field);
    }
    return field;
}

char32_t SymbolFieldChar(const RtfFieldInstruction &field, const CodePage &documentPage)
{
    const uint code = field.code;
    if (field.kind != RtfFieldInstruction::Symbol || code == 0)
        return 0;
    if (field.font != SymbolFont::None)
        return SymbolToUnicode(field.font, code);
    if (field.unicode || code < 0x80)
        return code >= 0x20 ? code : 0;
    return code <= 0xFF && documentPage.isSingleByte() ? documentPage.charOf(uchar(code)) : 0;
}

void RtfFields::word(const RtfKeyword &k, RtfGroup &group, size_t depth)
{
    switch (k.word) {
    // Only a field in text is tracked, so endsAt and take never see one opened in a table, a shape
    // or a skipped group.
    case RtfWord::Field:
        if (group.dest == RtfDest::Text)
            m_fields.push_back(RtfField {depth, false, {}, {}, false});
        break;
    case RtfWord::FldInst:
        group.dest = group.dest == RtfDest::Text ? RtfDest::FieldInstruction : RtfDest::Skip;
        break;
    case RtfWord::FldRslt: {
        // The result of a hyperlink field is a link to its target.
        if (group.dest != RtfDest::Text || m_fields.empty())
            break;
        // The instruction group comes before the result, so its text is complete here.
        const RtfFieldInstruction field = ParseFieldInstruction(m_fields.back().instruction);
        if (field.kind != RtfFieldInstruction::Hyperlink || field.target.isEmpty())
            break;
        // Adjacent results with the same target share one entry; the stored index is 1-based, as
        // link() expects.
        if (m_links.isEmpty() || m_links.last() != field.target)
            m_links.append(field.target);
        group.chr.link = int(m_links.size());
        break;
    }
    default:
        break;
    }
}

void RtfFields::instructionChar(char16_t c)
{
    if (!m_fields.empty() && m_fields.back().instruction.size() < MaxInstructionLength)
        m_fields.back().instruction.append(QChar(c));
}

// Needs at least one open field, as endsAt reports for the group that is closing.
RtfField RtfFields::take()
{
    RtfField field = std::move(m_fields.back());
    m_fields.pop_back();
    return field;
}
