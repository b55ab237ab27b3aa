#include "metafile_draw.h"

#include <QList>
#include <QPainter>
#include <QtNumeric>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Past this the SVG is not worth drawing; the address-space limit stops the rest.
constexpr qsizetype MaxSvgBytes = 64 << 20;

int appendSvg(char *text, void *context)
{
    auto *out = static_cast<QByteArray *>(context);
    const qsizetype length = qsizetype(std::strlen(text));
    if (out->size() + length > MaxSvgBytes)
        return EOF;
    out->append(text, length);
    return 0;
}

int restartSvg(void *context)
{
    static_cast<QByteArray *>(context)->clear();
    return 0;
}

// GDI draws a pen of one unit as one pixel; libemf2svg writes it at its
// scaled width, a hair over a pixel, which Qt strokes as an outline, some
// forty times slower on a chart's long lines than its stroker for lines up
// to a pixel wide. Such lines are drawn a pixel wide, as GDI draws them.
QByteArray thinHairlines(const QByteArray &svg)
{
    static const QByteArray attribute = "stroke-width=\"";
    QByteArray out;
    out.reserve(svg.size());
    qsizetype from = 0;
    for (qsizetype at = svg.indexOf(attribute); at >= 0; at = svg.indexOf(attribute, from)) {
        const qsizetype value = at + attribute.size();
        const qsizetype end = svg.indexOf('"', value);
        if (end < 0)
            break;
        out.append(svg.constData() + from, value - from);
        QByteArray number = svg.mid(value, end - value);
        if (number.endsWith("px"))
            number.chop(2);
        bool ok = false;
        const double width = number.toDouble(&ok);
        if (ok && width >= 1 && width < 1.05)
            out.append("0.99");
        else
            out.append(svg.constData() + value, end - value);
        from = end;
    }
    out.append(svg.constData() + from, svg.size() - from);
    return out;
}

double attributeValue(const QByteArray &svg, qsizetype from, qsizetype to, const char *name)
{
    const QByteArray key = QByteArray(" ") + name + "=\"";
    const qsizetype at = svg.indexOf(key, from);
    if (at < 0 || at >= to)
        return qQNaN();
    bool ok = false;
    const double value = svg.mid(at + key.size(), svg.indexOf('"', at + key.size()) - at - key.size()).toDouble(&ok);
    return ok ? value : qQNaN();
}

// libemf2svg clips every element to the picture's frame, which takes Qt SVG
// a third of its time on a chart; a clip to the whole picture or more clips
// nothing and is left out.
QByteArray dropFrameClips(QByteArray svg)
{
    const qsizetype root = svg.indexOf("<svg ");
    const qsizetype rootEnd = root < 0 ? -1 : svg.indexOf('>', root);
    if (rootEnd < 0)
        return svg;
    const double width = attributeValue(svg, root, rootEnd, "width");
    const double height = attributeValue(svg, root, rootEnd, "height");
    double dx = 0;
    double dy = 0;
    const qsizetype group = svg.indexOf("<g transform=\"translate(", rootEnd);
    if (group < 0 || std::sscanf(svg.constData() + group, "<g transform=\"translate(%lf, %lf)", &dx, &dy) != 2
        || !(width > 0) || !(height > 0))
        return svg;
    QList<QByteArray> frameClips;
    static const QByteArray clipStart = "<clipPath id=\"";
    // One frame clip is the rule; past a few, the rest are left in place.
    for (qsizetype at = svg.indexOf(clipStart); at >= 0 && frameClips.size() < 8; at = svg.indexOf(clipStart, at + 1)) {
        const qsizetype idEnd = svg.indexOf('"', at + clipStart.size());
        const QByteArray id = svg.mid(at + clipStart.size(), idEnd - at - clipStart.size());
        double x[5];
        double y[5];
        static const char rectanglePath[] = "\"><path d=\"M %lf,%lf L %lf,%lf L %lf,%lf L %lf,%lf L %lf,%lf Z";
        if (idEnd < 0
            || std::sscanf(svg.constData() + idEnd, rectanglePath, &x[0], &y[0], &x[1], &y[1], &x[2], &y[2], &x[3],
                           &y[3], &x[4], &y[4])
                != 10)
            continue;
        const bool rectangle =
            x[0] == x[3] && x[0] == x[4] && x[1] == x[2] && y[0] == y[1] && y[0] == y[4] && y[2] == y[3];
        if (rectangle && x[0] + dx <= 0 && y[0] + dy <= 0 && x[1] + dx >= width && y[2] + dy >= height)
            frameClips << id;
    }
    for (const QByteArray &id : frameClips)
        svg.replace(" clip-path=\"url(#" + id + ")\"", "");
    return svg;
}

QByteArray emfToSvg(const QByteArray &data, QSize size)
{
    // The library takes its input as writable memory.
    std::vector<char> copy(data.cbegin(), data.cend());
    generatorOptions options = {};
    char noNamespace[] = ""; // with a prefix it closes some elements without one
    options.nameSpace = noNamespace;
    options.verbose = false;
    // Files with EMF+ records carry plain EMF records as well; the EMF+
    // reader is the younger and less tried part of the library.
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char *svg = nullptr;
    size_t length = 0;
    const int ok = emf2svg(copy.data(), copy.size(), &svg, &length, &options);
    QByteArray out;
    if (ok && svg && qsizetype(length) <= MaxSvgBytes)
        out = dropFrameClips(thinHairlines(QByteArray(svg, qsizetype(length))));
    std::free(svg);
    return out;
}

QByteArray wmfToSvg(const QByteArray &data, const MetafileFrame &frame, QSize size)
{
    wmfAPI_Options options = {};
    options.function = wmf_svg_function;
    // Messages would go to standard output, which carries the answers.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI *api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None || !api)
        return {};
    std::vector<unsigned char> copy(data.cbegin(), data.cend());
    QByteArray out;
    // libwmf's own memory stream grows 256 bytes at a time.
    wmfStream stream = {&out, appendSvg, restartSvg};
    char description[] = "";
    bool played = false;
    wmfD_Rect box = {};
    if (wmf_mem_open(api, copy.data(), long(copy.size())) == wmf_E_None && wmf_scan(api, 0, &box) == wmf_E_None) {
        if (frame.known) {
            box.TL.x = float(frame.left);
            box.TL.y = float(frame.top);
            box.BR.x = float(frame.right);
            box.BR.y = float(frame.bottom);
        }
        wmf_svg_t *svg = WMF_SVG_GetData(api);
        svg->out = &stream;
        svg->Description = description;
        svg->bbox = box;
        svg->width = unsigned(size.width());
        svg->height = unsigned(size.height());
        svg->flags |= WMF_SVG_INLINE_IMAGES;
        played = box.BR.x > box.TL.x && box.BR.y > box.TL.y && wmf_play(api, 0, &box) == wmf_E_None;
    }
    // Closing the device may still write to the stream.
    wmf_api_destroy(api);
    if (!played)
        out.clear();
    return out;
}

} // namespace

// libemf2svg looks up the font of text given as glyph numbers through
// fontconfig and then shuts fontconfig down, under the feet of Qt, which
// draws the SVG's text with it in the same process: fontconfig asserts, or
// Qt reads freed fonts. Defined here, the shutdown is skipped in the
// programs that draw metafiles; the process ending frees the rest.
extern "C" void FcFini()
{ }

QByteArray MetafileToSvg(MetafileType type, const QByteArray &data, QSize size)
{
    if (!size.isValid() || size.isEmpty())
        return {};
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const MetafileCheck check = CheckMetafile(type, bytes, size_t(data.size()));
    if (!check.ok)
        return {};
    const QByteArray whole = data.left(qsizetype(check.length));
    return type == MetafileType::Emf ? emfToSvg(whole, size) : wmfToSvg(whole, check.frame, size);
}

QImage DrawMetafile(MetafileType type, const QByteArray &data, QSize size)
{
    const QByteArray svg = MetafileToSvg(type, data, size);
    if (svg.isEmpty())
        return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    // libemf2svg keeps the picture's proportions, so its SVG may fall short of
    // the size by part of a pixel. Stretched by that much, every line would
    // take Qt's slow stroker; drawn at its own scale, centred, none does.
    QRectF target(QPointF(0, 0), QSizeF(size));
    const QSizeF own = renderer.viewBoxF().size();
    if (own.width() > 0 && own.height() > 0) {
        const QSizeF fitted = own.scaled(QSizeF(size), Qt::KeepAspectRatio);
        if (size.width() - fitted.width() < 1 && size.height() - fitted.height() < 1)
            target =
                QRectF(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter, target);
    painter.end();
    return image;
}
