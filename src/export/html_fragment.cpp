/*
 * Turns a range of a QTextDocument's paragraphs into an HTML fragment and writes its pictures into
 * a media folder. blockHtml walks each paragraph's fragments, puts neighbouring runs with equal
 * RunStyle under one set of tags, and escapes their text through appendText. Each picture goes
 * through ExportPictures::add, which writes every distinct picture once, under a name made from
 * the MD5 of its bytes, and returns the src to use. When an ExportPictures is destroyed without
 * keep having been called, it removes the files and the folder it made. HtmlOfBlocks wraps each
 * paragraph in a div when more than one paragraph is asked for.
 */
#include "html_fragment.h"

#include "app_error.h"
#include "file_io.h"
#include "rtf_picture.h"
#include "translate.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <cmath>

namespace {

// The bytes a picture's file holds and their extension: the note's own
// bytes where a browser shows them, else the picture as the note shows it.
bool pictureFile(const QTextDocument &document, const QTextImageFormat &format, QByteArray &bytes, QString &extension)
{
    // PNG, JPEG and GIF data go out as their own bytes. Any other kind is drawn through
    // PictureImage and saved as PNG, and a null image gives false, so no file is written.
    const QByteArray data = format.property(PictureProperty::Data).toByteArray();
    switch (SniffPicture(data)) {
    case PictureKind::Png:
        bytes = data;
        extension = QStringLiteral("png");
        return true;
    case PictureKind::Jpeg:
        bytes = data;
        extension = QStringLiteral("jpg");
        return true;
    case PictureKind::Gif:
        bytes = data;
        extension = QStringLiteral("gif");
        return true;
    default:
        break;
    }
    const QImage image = PictureImage(document, format);
    if (image.isNull())
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    extension = QStringLiteral("png");
    // False also when encoding as PNG left the buffer empty.
    return !bytes.isEmpty();
}

// What of a run's look the fragment writes; runs alike share their tags.
struct RunStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QTextCharFormat::VerticalAlignment position = QTextCharFormat::AlignNormal;
    QString colour;
    QString link;

    bool operator==(const RunStyle &) const = default;
};

RunStyle styleOf(const QTextCharFormat &format)
{
    RunStyle style;
    // Only weights heavier than Medium count as bold. Example: DemiBold (600) is bold, Medium
    // (500) is not.
    style.bold = format.fontWeight() > QFont::Medium;
    style.italic = format.fontItalic();
    style.underline = format.underlineStyle() != QTextCharFormat::NoUnderline;
    style.strikeOut = format.fontStrikeOut();
    style.position = format.verticalAlignment();
    // Vertical alignments other than superscript and subscript are written as normal text.
    if (style.position != QTextCharFormat::AlignSuperScript && style.position != QTextCharFormat::AlignSubScript)
        style.position = QTextCharFormat::AlignNormal;
    // Black is what every reader shows anyway; on a dark theme it had better not be set.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        const QColor colour = format.foreground().color();
        // A colour is written only when it is set, is not NoBrush and is not pure black. name()
        // gives it as #rrggbb.
        if (colour.isValid() && colour.rgb() != qRgb(0, 0, 0))
            style.colour = colour.name();
    }
    if (format.isAnchor())
        style.link = format.anchorHref();
    return style;
}

void open(QString &out, const RunStyle &style)
{
    // Tags open from the link outwards and close below in reverse order, so they always nest.
    if (!style.link.isEmpty())
        out += QLatin1String("<a href=\"") + style.link.toHtmlEscaped() + QLatin1String("\">");
    if (!style.colour.isEmpty())
        out += QLatin1String("<span style=\"color:") + style.colour + QLatin1String("\">");
    if (style.bold)
        out += QLatin1String("<b>");
    if (style.italic)
        out += QLatin1String("<i>");
    if (style.underline)
        out += QLatin1String("<u>");
    if (style.strikeOut)
        out += QLatin1String("<s>");
    if (style.position == QTextCharFormat::AlignSuperScript)
        out += QLatin1String("<sup>");
    else if (style.position == QTextCharFormat::AlignSubScript)
        out += QLatin1String("<sub>");
}

void close(QString &out, const RunStyle &style)
{
    if (style.position == QTextCharFormat::AlignSuperScript)
        out += QLatin1String("</sup>");
    else if (style.position == QTextCharFormat::AlignSubScript)
        out += QLatin1String("</sub>");
    if (style.strikeOut)
        out += QLatin1String("</s>");
    if (style.underline)
        out += QLatin1String("</u>");
    if (style.italic)
        out += QLatin1String("</i>");
    if (style.bold)
        out += QLatin1String("</b>");
    if (!style.colour.isEmpty())
        out += QLatin1String("</span>");
    if (!style.link.isEmpty())
        out += QLatin1String("</a>");
}

// HTML readers fold white space: a space that would be folded away (at a
// line's ends, or after another) goes as a no-break space, and a tab keeps
// its own white-space rule.
void appendText(QString &out, const QString &blockText, qsizetype from, qsizetype to)
{
    // Positions outside the text, or at a line separator, are line edges. The whole paragraph's
    // text is checked, so a fragment boundary is not an edge. Example: "a  b" writes its first
    // space as a space and its second, which follows a space, as &nbsp;.
    auto lineEdge = [&](qsizetype i) { return i < 0 || i >= blockText.size() || blockText[i] == QChar::LineSeparator; };
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = blockText[i];
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\t':
            out += QLatin1String("<span style=\"white-space:pre\">&#9;</span>");
            break;
        case QChar::LineSeparator:
            out += QLatin1String("<br>");
            break;
        case QChar::Nbsp:
            out += QLatin1String("&nbsp;");
            break;
        case QChar::ObjectReplacementCharacter:
            // Object replacement characters are dropped. Pictures are written from their image
            // fragments instead.
            break;
        case u' ':
            if (lineEdge(i - 1) || lineEdge(i + 1) || blockText[i - 1] == u' ')
                out += QLatin1String("&nbsp;");
            else
                out += c;
            break;
        default:
            out += c;
            break;
        }
    }
}

QString blockHtml(const QTextDocument &document, const QTextBlock &block, ExportPictures &pictures)
{
    QString out;
    const QString text = block.text();
    RunStyle current;
    bool inRun = false;
    auto endRun = [&] {
        if (inRun)
            close(out, current);
        inRun = false;
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        // The fragment's offset within the paragraph, used to index the paragraph's text.
        const qsizetype from = fragment.position() - block.position();
        if (format.isImageFormat()) {
            const QTextImageFormat image = format.toImageFormat();
            // One fragment holds each of several pictures alike in a row.
            for (int i = 0; i < fragment.length(); ++i) {
                // Each character of an image fragment is one picture. A picture that gives no
                // source is skipped and does not end the open run.
                const QString source = pictures.add(document, image);
                if (source.isEmpty())
                    continue;
                endRun();
                out += QLatin1String("<img src=\"") + source.toHtmlEscaped() + u'"';
                // Width and height are written only when positive, rounded to whole pixels.
                if (image.width() > 0)
                    out += QLatin1String(" width=\"") + QString::number(std::lround(image.width())) + u'"';
                if (image.height() > 0)
                    out += QLatin1String(" height=\"") + QString::number(std::lround(image.height())) + u'"';
                out += u'>';
            }
            continue;
        }
        QString piece;
        appendText(piece, text, from, from + fragment.length());
        // Hidden text alone writes nothing, not even its tags.
        if (piece.isEmpty())
            continue;
        const RunStyle style = styleOf(format);
        // Tags change only when the style differs. Neighbouring fragments that differ only in what
        // RunStyle leaves out, such as font size, share one set of tags.
        if (!inRun || !(style == current)) {
            endRun();
            current = style;
            open(out, current);
            inRun = true;
        }
        out += piece;
    }
    // Closes the paragraph's last run.
    endRun();
    return out;
}

} // namespace

QString ExportMediaFolder(const QString &exportFileName)
{
    const QFileInfo file(exportFileName);
    // Example: "/x/deck.v2.txt" gives "/x/deck.v2_media". completeBaseName drops only the last
    // suffix.
    return file.dir().filePath(file.completeBaseName() + QLatin1String("_media"));
}

ExportPictures::ExportPictures(const QString &folder, const QString &reference)
    : m_folder(folder), m_reference(reference)
{ }

ExportPictures::~ExportPictures()
{
    // After keep, everything stays. Otherwise only files this object wrote are removed, and the
    // folder only if it made it. rmdir removes only an empty folder, so other files in it keep it.
    if (m_kept)
        return;
    for (const QString &file : std::as_const(m_written))
        QFile::remove(file);
    if (m_madeFolder)
        QDir().rmdir(m_folder);
}

QString ExportPictures::add(const QTextDocument &document, const QTextImageFormat &format)
{
    // The same picture in many notes is one file, and it is encoded once.
    const std::pair<QString, QByteArray> key {format.name(), format.property(PictureProperty::Data).toByteArray()};
    const auto found = m_sources.constFind(key);
    if (found != m_sources.cend())
        return found.value();
    QByteArray bytes;
    QString extension;
    QString source;
    if (pictureFile(document, format, bytes, extension)) {
        // The folder is made when the first picture is written, and an existing folder is used as
        // it is. Failing to make it throws AppError.
        if (!m_madeFolder && !QFileInfo(m_folder).isDir()) {
            if (!QDir().mkdir(m_folder))
                throw AppError(
                    Tr("Could not make the folder \"%1\" for the pictures.").arg(QDir::toNativeSeparators(m_folder)));
            m_madeFolder = true;
        }
        // The name is the 32 hex digits of the bytes' MD5 plus the extension, so the same bytes
        // give the same name across notes and exports.
        const QString name =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) + u'.' + extension;
        const QString fileName = QDir(m_folder).filePath(name);
        // A file of that name holds these very bytes, maybe for an export before: it stays as it is.
        if (!QFileInfo::exists(fileName)) {
            WriteNewFile(fileName, bytes, FileAccess::Shared);
            // Only files this object newly wrote are recorded, so an export that fails or is
            // cancelled removes just those.
            m_written << fileName;
        }
        source = m_reference + name;
    }
    m_sources.insert(key, source);
    return source;
}

void ExportPictures::keep()
{
    // Deferred writes are synced before the pictures are marked kept.
    SyncDeferredWrites();
    m_kept = true;
}

QString HtmlOfBlocks(const QTextDocument &document, int first, int end, ExportPictures &pictures)
{
    QString out;
    // Blocks first up to end - 1 are written, and the walk also stops at the document's last
    // block. A single block is written bare, without a div. Example: three blocks "A", empty, "C"
    // give <div>A</div>, the empty-paragraph div, then <div>C</div>. When end is not above first,
    // the result is empty.
    const bool several = end - first > 1;
    QTextBlock block = document.findBlockByNumber(first);
    for (int number = first; block.isValid() && number < end; block = block.next(), ++number) {
        const QString html = blockHtml(document, block, pictures);
        if (!several)
            out += html;
        else if (html.isEmpty())
            // Qt's HTML reader makes an empty paragraph of this, where a bare
            // <div><br></div> would give a line break too many.
            out += QLatin1String("<div style=\"-qt-paragraph-type:empty\"><br></div>");
        else
            out += QLatin1String("<div>") + html + QLatin1String("</div>");
    }
    return out;
}
