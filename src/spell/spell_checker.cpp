#include "spell_checker.h"

#include "app_error.h"
#include "spell_words.h"
#include "translate.h"

#include <QDir>
#include <QFile>

#include <hunspell/hunspell.hxx>

#include <iconv.h>

#include <cerrno>

namespace {

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

// Enough verdicts for every word of a large collection; past it they are
// forgotten rather than kept without bound.
constexpr qsizetype MaxVerdicts = 200'000;

void checkReadable(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(Tr("Could not read the spelling dictionary \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

// Hunspell's names for the encodings of its dictionaries, as iconv knows them.
QByteArray iconvName(const std::string &hunspellName)
{
    const QByteArray name = QByteArray::fromStdString(hunspellName).trimmed();
    if (name.compare("microsoft-cp1251", Qt::CaseInsensitive) == 0)
        return "CP1251";
    if (name.compare("TIS620-2533", Qt::CaseInsensitive) == 0)
        return "TIS-620";
    return name;
}

// The whole text through an iconv converter; false when a character has no
// place in the target encoding or the input is not text in the source one.
bool convert(iconv_t converter, const QByteArray &in, std::string &out)
{
    out.clear();
    if (converter == NoConverter)
        return false;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    char buffer[256];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (done == size_t(-1) && errno != E2BIG)
            return false;
    }
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, size_t(outPtr - buffer));
    return true;
}

bool isAscii(const QString &word)
{
    for (const QChar c : word) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

} // namespace

TSpellChecker::TSpellChecker(const QString &folder, const QString &name) : m_name(name)
{
    const QString base = QDir(folder).filePath(name);
    const QString aff = base + QStringLiteral(".aff");
    const QString dic = base + QStringLiteral(".dic");
    checkReadable(aff);
    checkReadable(dic);
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    const QByteArray encoding = iconvName(m_hunspell->get_dict_encoding());
    m_utf8 = encoding.compare("UTF-8", Qt::CaseInsensitive) == 0 || encoding.compare("UTF8", Qt::CaseInsensitive) == 0;
    if (!m_utf8) {
        m_encoder = iconv_open(encoding.constData(), "UTF-8");
        m_decoder = iconv_open("UTF-8", encoding.constData());
    }
}

TSpellChecker::~TSpellChecker()
{
    for (void *converter : {m_encoder, m_decoder}) {
        if (converter != NoConverter)
            iconv_close(static_cast<iconv_t>(converter));
    }
}

QString TSpellChecker::encoding() const
{
    return QString::fromStdString(m_hunspell->get_dict_encoding());
}

bool TSpellChecker::toDictionary(const QString &word, std::string &out) const
{
    if (m_utf8) {
        out = word.toStdString();
        return true;
    }
    // A dictionary whose encoding iconv does not know still takes plain ASCII words.
    if (m_encoder == NoConverter && isAscii(word)) {
        out = word.toStdString();
        return true;
    }
    return convert(static_cast<iconv_t>(m_encoder), word.toUtf8(), out);
}

QString TSpellChecker::fromDictionary(const std::string &text) const
{
    if (m_utf8)
        return QString::fromStdString(text);
    std::string utf8;
    if (!convert(static_cast<iconv_t>(m_decoder), QByteArray::fromStdString(text), utf8))
        return {};
    return QString::fromStdString(utf8);
}

bool TSpellChecker::isCorrect(QStringView word)
{
    const QString form = DictionaryForm(word);
    const auto known = m_verdicts.constFind(form);
    if (known != m_verdicts.constEnd())
        return *known;
    std::string encoded;
    const bool correct = !toDictionary(form, encoded) || m_hunspell->spell(encoded);
    if (m_verdicts.size() >= MaxVerdicts)
        m_verdicts.clear();
    m_verdicts.insert(form, correct);
    return correct;
}

QStringList TSpellChecker::suggestions(QStringView word)
{
    std::string encoded;
    if (!toDictionary(DictionaryForm(word), encoded))
        return {};
    QStringList out;
    for (const std::string &suggestion : m_hunspell->suggest(encoded)) {
        const QString text = fromDictionary(suggestion);
        if (!text.isEmpty() && !out.contains(text))
            out << text;
        if (out.size() == MaxSuggestions)
            break;
    }
    return out;
}

void TSpellChecker::addWord(const QString &word)
{
    std::string encoded;
    if (!toDictionary(DictionaryForm(word), encoded) || encoded.empty())
        return;
    m_hunspell->add(encoded);
    // The word's other forms ("Word" at the start of a sentence) may have changed too.
    m_verdicts.clear();
}

void TSpellChecker::clearCache()
{
    m_verdicts.clear();
}
