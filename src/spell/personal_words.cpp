#include "personal_words.h"

#include "app_error.h"
#include "file_io.h"
#include "paths.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace {

// Hundreds of thousands of words; anything larger is not a list someone made.
constexpr qint64 MaxListBytes = 8 * 1024 * 1024;
constexpr qsizetype MaxWordLength = 100;

bool isWord(QStringView line)
{
    if (line.isEmpty() || line.size() > MaxWordLength)
        return false;
    for (const QChar c : line) {
        if (c == QChar::ReplacementCharacter || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The first bytes of the file, at most MaxListBytes; empty when there is no
// file. Throws AppError when the file cannot be read.
QByteArray readStart(const QString &fileName, bool *whole = nullptr)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            Tr("Could not read the file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    QByteArray bytes = file.read(MaxListBytes);
    if (file.error() != QFileDevice::NoError)
        throw AppError(
            Tr("Could not read the file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    if (whole)
        *whole = file.atEnd();
    return bytes;
}

} // namespace

QString PersonalWordsFileName()
{
    return GetAppFolder() + QStringLiteral("PersonalWords.txt");
}

QStringList ReadPersonalWords(const QString &fileName)
{
    QByteArray bytes;
    try {
        bytes = readStart(fileName);
    } catch (const AppError &) {
        return {};
    }
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(bytes);
    QStringList words;
    QSet<QString> seen;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (!isWord(line))
            continue;
        QString word = line.toString();
        if (!seen.contains(word)) {
            seen.insert(word);
            words << word;
        }
    }
    return words;
}

void AddPersonalWord(const QString &fileName, const QString &word)
{
    bool whole = true;
    QByteArray bytes = readStart(fileName, &whole);
    if (!whole)
        throw AppError(Tr("Could not add the word to the file \"%1\": the file is too large.")
                           .arg(QDir::toNativeSeparators(fileName)));
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    bytes += word.toUtf8() + '\n';
    ReplaceFile(fileName, bytes);
}
