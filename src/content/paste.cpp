#include "paste.h"

#include "app_error.h"
#include "code_page.h"
#include "html_text.h"
#include "paste_html.h"
#include "paste_input.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_table.h"
#include "translate.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QStringList RtfTypes = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                              QStringLiteral("text/richtext")};
const QString HtmlType = QStringLiteral("text/html");
const QStringList PictureTypes = {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                  QStringLiteral("image/jpg"), QStringLiteral("image/gif"),
                                  QStringLiteral("image/bmp")};
const QStringList EmfTypes = {QStringLiteral("image/emf"), QStringLiteral("image/x-emf")};
const QStringList WmfTypes = {QStringLiteral("image/wmf"), QStringLiteral("image/x-wmf"),
                              QStringLiteral("windows/x-wmf")};

// HTML longer than this is not read as HTML, and a smaller offer goes in
// instead: Qt's reader, even of cleaned HTML, takes seconds for each few
// million characters.
constexpr qsizetype MaxHtmlCharacters = 16 * 1024 * 1024;

// CR LF and CR as LF, the line breaks a paste makes paragraphs of.
QString unixLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

qint32 le32(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
    return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

qint16 le16(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
    return qint16(quint16(p[0]) | quint16(p[1]) << 8);
}

// A metafile as the RTF picture it becomes; its size, in hundredths of a
// millimetre, comes from its own header.
bool metafileSource(QByteArray data, PictureSource &source)
{
    const PictureKind kind = SniffPicture(data);
    if (kind == PictureKind::Emf && data.size() >= 40) {
        source.picw = le32(data, 32) - le32(data, 24); // the frame
        source.pich = le32(data, 36) - le32(data, 28);
        source.tag = "\\emfblip";
    } else if (kind == PictureKind::Wmf) {
        if (le32(data, 0) == qint32(0x9AC6CDD7)) {
            // RTF holds the metafile without its placeable header.
            if (data.size() <= 22)
                return false;
            const int inch = quint16(le16(data, 14));
            if (inch > 0) {
                source.picw = (le16(data, 10) - le16(data, 6)) * 2540 / inch;
                source.pich = (le16(data, 12) - le16(data, 8)) * 2540 / inch;
            }
            data = data.mid(22);
        }
        source.tag = "\\wmetafile8";
    } else {
        return false;
    }
    source.data = data;
    source.metafileUnits = true;
    source.picw = std::max(source.picw, 0);
    source.pich = std::max(source.pich, 0);
    source.tag += "\\picw" + QByteArray::number(source.picw) + "\\pich" + QByteArray::number(source.pich);
    return true;
}

// What the data offers under the first of the types it has, bounded.
class Offer
{
public:
    explicit Offer(const QMimeData &mime) : m_mime(mime) { }

    QByteArray data(const QStringList &types)
    {
        for (const QString &type : types) {
            if (m_mime.hasFormat(type))
                return data(type);
        }
        return {};
    }

    QByteArray data(const QString &type)
    {
        QByteArray bytes = m_mime.data(type);
        if (bytes.size() > MaxPasteBytes) {
            m_tooLarge = true;
            return {};
        }
        return bytes;
    }

    // Plain text, its lines ended by LF.
    QString text()
    {
        if (!m_mime.hasText())
            return {};
        QString text = m_mime.text();
        // Counted as the note holds it, in UTF-16.
        if (text.size() > MaxPasteBytes / 2) {
            m_tooLarge = true;
            return {};
        }
        return unixLines(std::move(text));
    }

    QString html()
    {
        if (!m_mime.hasHtml() || data(HtmlType).isEmpty())
            return {};
        // The encoding a page gives in its <meta> or byte-order mark, else UTF-8.
        QString html = m_mime.html();
        if (html.size() > MaxHtmlCharacters) {
            m_tooLarge = true;
            return {};
        }
        return html;
    }

    // Nothing was taken, though something was on offer: it was too large.
    [[noreturn]] void refuse() const { throw AppError(Tr("What is on the clipboard is too large to go into a note.")); }
    bool tooLarge() const { return m_tooLarge; }

private:
    const QMimeData &m_mime;
    bool m_tooLarge = false;
};

// The style typed text would take: after a picture that is the picture's
// format, which must not pass on to text.
QTextCharFormat textFormat(const QTextCursor &cursor)
{
    QTextCharFormat format = cursor.charFormat();
    if (format.isImageFormat()) {
        for (const int property : PictureProperties)
            format.clearProperty(property);
    }
    return format;
}

// The style pasted HTML takes where it sets none: the font at the cursor.
QTextCharFormat baseStyle(const QTextCursor &cursor)
{
    const QTextCharFormat at = cursor.charFormat();
    const QFont font = cursor.document()->defaultFont();
    const QStringList families = at.fontFamilies().toStringList();
    QTextCharFormat base;
    base.setFontFamilies(
        QStringList(families.isEmpty() || families.first().isEmpty() ? font.family() : families.first()));
    base.setFontPointSize(at.hasProperty(QTextFormat::FontPointSize) && at.fontPointSize() > 0 ? at.fontPointSize()
                              : font.pointSizeF() > 0                                          ? font.pointSizeF()
                                                                                               : 10);
    return base;
}

// True when the document holds nothing to see: no picture, no character but white space.
bool isBlank(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
            return false;
    }
    return true;
}

// Paragraphs after the first in [start, end) lose their page breaks.
void dropPageBreaks(QTextDocument &document, int start, int end)
{
    QTextCursor cursor(&document);
    const QTextBlock last = document.findBlock(end);
    for (QTextBlock block = document.findBlock(start); block.isValid() && block != last;) {
        block = block.next();
        QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(QTextFormat::PageBreakPolicy))
            continue;
        format.clearProperty(QTextFormat::PageBreakPolicy);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

// The whole of the source document at the cursor, in place of its selection.
// Pasted into an empty paragraph, the first pasted paragraph keeps its own
// format, as at the start of a note, so that a heading pasted on a new line
// stays one; Qt gives a list's first item a paragraph of its own, and the
// empty one goes.
void insertDocument(QTextCursor &cursor, const QTextDocument &source)
{
    cursor.removeSelectedText();
    QTextDocument &target = *cursor.document();
    const bool emptyParagraph = cursor.block().length() <= 1 && cursor.position() > 0 && !cursor.block().textList();
    const int start = cursor.position();
    cursor.insertFragment(QTextDocumentFragment(&source));
    const QTextBlock first = target.findBlock(start);
    if (!emptyParagraph || QTextCursor(source.begin()).currentTable())
        return;
    QTextCursor fix(first);
    if (first.length() <= 1 && first.next().isValid() && first.next().textList()) {
        // The empty paragraph joins the one before it, which it leaves as it was.
        const QTextBlock previous = first.previous();
        if (previous.isValid() && QTextCursor(previous).currentFrame() == QTextCursor(first).currentFrame()) {
            fix.setPosition(first.position() - 1, QTextCursor::KeepAnchor);
            fix.removeSelectedText();
        }
        return;
    }
    // Formats of the source must lose their objects, which are the source's.
    QTextBlockFormat format = source.begin().blockFormat();
    format.clearProperty(QTextFormat::ObjectIndex);
    QTextCharFormat mark = source.begin().charFormat();
    mark.clearProperty(QTextFormat::ObjectIndex);
    fix.setBlockFormat(format);
    SetParagraphMark(fix, mark);
}

// RTF read in at the cursor. It goes straight into the note, as the RTF
// reader reads a paste: a copy through a hidden document would take half as
// long again as the reading.
bool pasteRtf(QTextCursor &cursor, const QByteArray &rtf)
{
    if (!IsRtf(rtf))
        return false;
    cursor.removeSelectedText();
    const int start = cursor.position();
    InsertRtf(cursor, rtf);
    dropPageBreaks(*cursor.document(), start, cursor.position());
    return true;
}

// Cleaned HTML read into a hidden document, then inserted; false when it
// holds nothing. The pictures it left out are counted all the same.
bool pasteHtml(QTextCursor &cursor, const QString &html, const QString &baseFolder, qint64 &pixelBudget,
               PasteResult &result)
{
    const CleanHtml clean = CleanPastedHtml(html, baseFolder);
    result.remotePictures += clean.remotePictures;
    result.lostPictures += clean.lostPictures;
    const std::unique_ptr<QTextDocument> document = NewHtmlDocument();
    ReadPastedHtml(*document, clean, baseStyle(cursor), *cursor.document(), pixelBudget, result.lostPictures);
    if (isBlank(*document))
        return false;
    insertDocument(cursor, *document);
    return true;
}

void insertPicture(QTextCursor &cursor, const PictureSource &source, qint64 &pixelBudget)
{
    cursor.insertImage(PreparePicture(*cursor.document(), source, pixelBudget));
}

void insertText(QTextCursor &cursor, const QString &text)
{
    cursor.insertText(text, textFormat(cursor));
}

// The text of HTML, read as a paste reads it, pictures left out.
QString htmlText(const QString &html)
{
    const std::unique_ptr<QTextDocument> document = NewHtmlDocument();
    document->setHtml(CleanPastedHtml(html).html);
    QString text = PlainTextOfBlocks(*document, 0, document->blockCount());
    // The empty paragraph Qt keeps after a table ends no line.
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The text of a file, when it is text: a byte-order mark says its encoding,
// else it must be UTF-8; a .txt file that is not is read as Windows-1252.
std::optional<QString> fileText(const QByteArray &bytes, bool textFile)
{
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8),
                           QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    if (!decoder.hasError() && !text.contains(QChar(0)))
        return unixLines(text);
    if (textFile)
        return unixLines(CodePage(1252).decode(bytes));
    return std::nullopt;
}

} // namespace

bool CanPasteIntoNote(const QMimeData &mime)
{
    const QStringList types = mime.formats();
    auto offers = [&](const QStringList &wanted) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const QString &t) { return types.contains(t); });
    };
    return offers(RtfTypes) || mime.hasHtml() || offers(PictureTypes) || mime.hasImage() || offers(EmfTypes)
        || offers(WmfTypes) || mime.hasText();
}

PasteResult PasteIntoNote(QTextCursor &cursor, const QMimeData &mime)
{
    PasteResult result;
    if (!cursor.document())
        return result;
    Offer offer(mime);
    qint64 pixelBudget = DocumentPixelBudget;
    cursor.beginEditBlock();
    auto done = [&] {
        cursor.endEditBlock();
        result.inserted = true;
        return result;
    };
    if (pasteRtf(cursor, offer.data(RtfTypes)))
        return done();
    if (const QString html = offer.html(); !html.isEmpty() && pasteHtml(cursor, html, {}, pixelBudget, result))
        return done();
    // Something else goes in after all: the HTML's pictures are no matter.
    const PasteResult html = result;
    result = {};
    for (const QString &type : PictureTypes) {
        PictureSource source;
        source.data = mime.hasFormat(type) ? offer.data(type) : QByteArray();
        if (IsBitmapPicture(source.data)) {
            // Kept as the bytes it came as; a photograph stays a JPEG.
            insertPicture(cursor, source, pixelBudget);
            return done();
        }
    }
    if (mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull()) {
            InsertPicture(cursor, image);
            return done();
        }
    }
    PictureSource metafile;
    if (metafileSource(offer.data(EmfTypes), metafile) || metafileSource(offer.data(WmfTypes), metafile)) {
        insertPicture(cursor, metafile, pixelBudget);
        return done();
    }
    if (const QString text = offer.text(); !text.isEmpty()) {
        insertText(cursor, text);
        return done();
    }
    cursor.endEditBlock();
    if (offer.tooLarge())
        offer.refuse();
    return html;
}

bool CanPastePlainTextIntoNote(const QMimeData &mime)
{
    const QStringList types = mime.formats();
    return mime.hasText() || mime.hasHtml()
        || std::any_of(RtfTypes.begin(), RtfTypes.end(), [&](const QString &t) { return types.contains(t); });
}

bool PastePlainTextIntoNote(QTextCursor &cursor, const QMimeData &mime)
{
    if (!cursor.document())
        return false;
    Offer offer(mime);
    QString text = offer.text();
    if (text.isEmpty()) {
        if (const QString html = offer.html(); !html.isEmpty())
            text = htmlText(html);
    }
    if (text.isEmpty()) {
        if (const QByteArray rtf = offer.data(RtfTypes); IsRtf(rtf)) {
            const std::unique_ptr<QTextDocument> document = CreateHiddenEditor();
            ReadRtfText(*document, rtf);
            text = PlainTextOfBlocks(*document, 0, document->blockCount());
        }
    }
    if (text.isEmpty()) {
        if (offer.tooLarge())
            offer.refuse();
        return false;
    }
    cursor.beginEditBlock();
    insertText(cursor, text);
    cursor.endEditBlock();
    return true;
}

QStringList DroppedFiles(const QMimeData &mime)
{
    QStringList files;
    for (const QUrl &url : mime.urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

PasteResult DropFilesIntoNote(QTextCursor &cursor, const QStringList &fileNames)
{
    PasteResult result;
    if (!cursor.document())
        return result;
    enum class Kind { Picture, Rtf, Html, Text };
    struct Item
    {
        Kind kind;
        QByteArray bytes;
        QString text;
        QString folder;
        PictureSource picture;
    };
    std::vector<Item> items;
    qint64 total = 0;
    // Every file is read and judged before anything goes in.
    for (const QString &fileName : fileNames) {
        Item item {Kind::Text, ReadPastedFile(fileName), {}, {}, {}};
        total += item.bytes.size();
        if (total > MaxPasteBytes)
            throw AppError(Tr("The dropped files are larger than %1 MB together, more than a note takes.")
                               .arg(MaxPasteBytes / (1024 * 1024)));
        const QFileInfo info(fileName);
        const QString suffix = info.suffix().toLower();
        const PictureKind picture = SniffPicture(item.bytes);
        if (picture != PictureKind::Unknown) {
            item.kind = Kind::Picture;
            item.picture.data = item.bytes;
            if ((picture == PictureKind::Emf || picture == PictureKind::Wmf) ? !metafileSource(item.bytes, item.picture)
                                                                             : !IsBitmapPicture(item.bytes))
                throw AppError(
                    Tr("The file \"%1\" is not a picture that can be shown.").arg(QDir::toNativeSeparators(fileName)));
        } else if (IsRtf(item.bytes)) {
            item.kind = Kind::Rtf;
        } else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")
                   || suffix == QLatin1String("xhtml")) {
            item.kind = Kind::Html;
            QStringDecoder decoder = QStringDecoder::decoderForHtml(item.bytes);
            if (!decoder.isValid())
                decoder = QStringDecoder(QStringConverter::Utf8);
            item.text = decoder(item.bytes);
            item.folder = info.absolutePath();
        } else if (const std::optional<QString> text = fileText(item.bytes, suffix == QLatin1String("txt"))) {
            item.text = *text;
        } else {
            throw AppError(Tr("The file \"%1\" cannot go into a note: only pictures, RTF documents, web pages and "
                              "text files can.")
                               .arg(QDir::toNativeSeparators(fileName)));
        }
        items.push_back(std::move(item));
    }
    qint64 pixelBudget = DocumentPixelBudget;
    cursor.beginEditBlock();
    for (const Item &item : items) {
        switch (item.kind) {
        case Kind::Picture:
            insertPicture(cursor, item.picture, pixelBudget);
            result.inserted = true;
            break;
        case Kind::Rtf:
            result.inserted = pasteRtf(cursor, item.bytes) || result.inserted;
            break;
        case Kind::Html:
            result.inserted = pasteHtml(cursor, item.text, item.folder, pixelBudget, result) || result.inserted;
            break;
        case Kind::Text:
            if (!item.text.isEmpty()) {
                insertText(cursor, item.text);
                result.inserted = true;
            }
            break;
        }
    }
    cursor.endEditBlock();
    return result;
}

QString PasteReport(const PasteResult &result)
{
    QStringList parts;
    if (const int n = result.remotePictures)
        parts << TrN("%1 picture on the web was left out.", "%1 pictures on the web were left out.", n).arg(n);
    if (const int n = result.lostPictures)
        parts << TrN("%1 picture could not be read and was left out.",
                     "%1 pictures could not be read and were left out.", n)
                     .arg(n);
    return parts.join(u' ');
}
