#include "import_text.h"

#include "code_page.h"

#include <QStringDecoder>

namespace {

constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF");

// Windows-1252 text seldom holds a byte pair that is also UTF-8, and then
// beside many bytes that are not; a UTF-8 file with bytes pasted in from
// elsewhere has the reverse. Past so many bad bytes a file is no longer
// looked at: it is Windows-1252.
constexpr qsizetype MultiByteCharactersPerBadByte = 4;
constexpr qsizetype MostBadUtf8Bytes = 10000;

} // namespace

QString DecodeWindows1252(QByteArrayView bytes)
{
    return DecodeSingleByte(bytes, *SingleByteEncoding(QStringLiteral("CP1252")));
}

FoundEncoding FindImportEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(Utf8Mark))
        return {QStringLiteral("UTF-8"), 3, CensusUtf8(bytes.sliced(3)).badBytes};
    if (bytes.startsWith("\xFF\xFE"))
        return {QStringLiteral("UTF-16LE"), 2, bytes.size() % 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {QStringLiteral("UTF-16BE"), 2, bytes.size() % 2};
    const Utf8Census census = CensusUtf8(bytes, MostBadUtf8Bytes);
    if (census.badBytes == 0
        || (census.badBytes <= MostBadUtf8Bytes && census.multiByteCharacters > 0
            && census.badBytes * MultiByteCharactersPerBadByte <= census.multiByteCharacters))
        return {QStringLiteral("UTF-8"), 0, census.badBytes};
    const QString windows1252 = QStringLiteral("CP1252");
    return {windows1252, 0, CountUndefinedBytes(bytes, *SingleByteEncoding(windows1252))};
}

DecodedText DecodeImportTextCounted(const QByteArray &bytes, const QString &encodingName)
{
    const QByteArrayView view(bytes);
    if (encodingName.isEmpty()) {
        // Most files are valid UTF-8, which Qt's decoder finds in the one pass that decodes them.
        if (!view.startsWith("\xFF\xFE") && !view.startsWith("\xFE\xFF")) {
            const QByteArrayView text = view.startsWith(Utf8Mark) ? view.sliced(Utf8Mark.size()) : view;
            QStringDecoder utf8(QStringConverter::Utf8,
                                QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
            QString decoded = utf8.decode(text);
            if (!utf8.hasError())
                return {std::move(decoded), 0};
        }
        const FoundEncoding found = FindImportEncoding(view);
        return DecodeText(view.sliced(found.markLength), found.name);
    }
    if (IsUtf8Name(encodingName) && view.startsWith(Utf8Mark))
        return DecodeText(view.sliced(Utf8Mark.size()), encodingName);
    return DecodeText(view, encodingName);
}

QString DecodeImportText(const QByteArray &bytes)
{
    return DecodeImportTextCounted(bytes).text;
}
