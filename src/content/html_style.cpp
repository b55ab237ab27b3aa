/*
 * Turns the CSS of a pasted style attribute into the few declarations a note keeps, in forms Qt's
 * HTML reader accepts. CleanCssStyle splits the attribute into declarations and lowercases each
 * one. Colours go to CssColour, lengths to cssPixels and keyword checks to IsOneOf, while
 * IsPageInk and IsPagePaper drop the web page's plain text and ground colours. The InheritedStyle
 * passed in is both read and written: it records whether a colour or background is set and the
 * size in points, so later declarations and anything it is passed on to see them.
 */
#include "html_style.h"

#include <QColor>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// CSS's fixed ratio of 96 pixels to 72 points, so 12px is 9pt and 12pt is 16px.
constexpr double PointsPerPixel = 0.75;

// Lets only bare words through as colour names, so anything with digits, hyphens or brackets is
// refused before QColor reads it.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A CSS length in pixels: px, pt, or a bare 0.
std::optional<double> cssPixels(QStringView value)
{
    // Only px, pt and a bare 0 are read; em, % and other unitless numbers give nullopt. For "12pt"
    // the suffix is cut and the factor 1/0.75 turns 12 into 16 pixels, and "3 px" works because
    // the number is trimmed again.
    QStringView v = value.trimmed();
    double factor = 1;
    if (v.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) {
        v.chop(2);
    } else if (v.endsWith(QLatin1String("pt"), Qt::CaseInsensitive)) {
        v.chop(2);
        factor = 1 / PointsPerPixel;
    } else if (v != u"0") {
        return std::nullopt;
    }
    bool ok = false;
    const double n = v.trimmed().toDouble(&ok);
    // A non-finite result is refused, so callers only clamp and multiply finite numbers.
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n * factor;
}

} // namespace

QColor CssColour(QStringView value)
{
    // Lowercased once so the prefix tests and QColor's name lookup see one case.
    const QString v = value.trimmed().toString().toLower();
    if (v.startsWith(u'#')) {
        // Only #rgb and #rrggbb are taken, the lengths 4 and 7 counting the '#'; forms with alpha
        // digits give an invalid colour.
        if (v.size() != 4 && v.size() != 7)
            return {};
        return QColor::fromString(v);
    }
    if (v.startsWith(QLatin1String("rgb"))) {
        // Takes the first '(' and the first ')'; the name before the bracket is not checked
        // further, so rgb and rgba are read alike.
        const qsizetype open = v.indexOf(u'(');
        const qsizetype close = v.indexOf(u')');
        if (open < 0 || close < open)
            return {};
        QString inside = v.mid(open + 1, close - open - 1);
        // Comma and space separated forms both become comma lists: "rgb(10 20 30 / 50%)" gives the
        // four parts 10, 20, 30 and 50%.
        inside.replace(u'/', u',').replace(u' ', u',');
        QStringList parts = inside.split(u',', Qt::SkipEmptyParts);
        if (parts.size() != 3 && parts.size() != 4)
            return {};
        int channels[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const bool percent = parts[i].endsWith(u'%');
            const double n = (percent ? parts[i].chopped(1) : parts[i]).toDouble(&ok);
            if (!ok)
                return {};
            // A percentage is scaled to 0..255, so 50% gives 127.5, rounded to 128; out-of-range
            // numbers are clamped, so 300 becomes 255.
            channels[i] = std::clamp(int(std::lround(percent ? n * 2.55 : n)), 0, 255);
        }
        double alpha = 1;
        if (parts.size() == 4) {
            bool ok = false;
            const bool percent = parts[3].endsWith(u'%');
            alpha = (percent ? parts[3].chopped(1) : parts[3]).toDouble(&ok) / (percent ? 100 : 1);
            if (!ok)
                return {};
        }
        // Written as !(alpha > 0) so that a NaN alpha is refused too; a zero alpha makes the
        // colour invalid, and any positive alpha is dropped, the colour coming back opaque.
        if (!(alpha > 0))
            return {};
        return QColor(channels[0], channels[1], channels[2]);
    }
    // What is left must be a bare name of ASCII letters other than transparent; QColor decides
    // whether it names a colour and gives an invalid one if not.
    if (v.isEmpty() || v == QLatin1String("transparent") || !std::all_of(v.begin(), v.end(), isAsciiLetter))
        return {};
    return QColor::fromString(v);
}

// The ink and the paper of a web page: black or dark grey writing, white or
// light grey ground. Set on every run that a browser copies, they would make
// a note unreadable under a dark theme, and the note has its own anyway.
bool IsPageInk(const QColor &c)
{
    // Ink is a near grey whose channels lie within 24 of each other and peak at 80 or less:
    // (40,40,50) counts, (40,40,90) does not.
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return high - low <= 24 && high <= 80;
}

bool IsPagePaper(const QColor &c)
{
    // Paper is a near grey whose darkest channel is at least 235: (240,240,245) counts,
    // (230,240,250) does not.
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return high - low <= 24 && low >= 235;
}

QString CssNumber(double n)
{
    // Six significant digits in 'g' form drop trailing zeros, so 9.0 is written 9 and 13.5 stays
    // 13.5.
    return QString::number(n, 'g', 6);
}

bool IsOneOf(QStringView value, std::initializer_list<const char *> words)
{
    // Compares exactly, so values must already be trimmed and lowercased, as CleanCssStyle makes
    // them.
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return value == QLatin1String(w); });
}

// The declarations of a style attribute that a note keeps, written anew;
// what they set is passed on in around.
QString CleanCssStyle(QStringView style, InheritedStyle &around)
{
    QString out;
    qsizetype start = 0;
    int parens = 0;
    QChar quote;
    // Runs one past the end, so the last declaration, often without a closing ';', is handled at i
    // == size as if a ';' stood there.
    for (qsizetype i = 0; i <= style.size(); ++i) {
        if (i < style.size()) {
            const QChar c = style[i];
            // Inside quotes nothing counts, so a ';' in a quoted name does not split a
            // declaration; an unclosed quote swallows the rest of the attribute.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'')
                quote = c;
            else if (c == u'(')
                ++parens;
            else if (c == u')')
                parens = std::max(0, parens - 1);
            // A ';' inside parentheses belongs to the declaration; only a top-level ';' or the end
            // closes one.
            if (c != u';' || parens > 0)
                continue;
        }
        const QStringView declaration = style.sliced(start, i - start);
        start = i + 1;
        const qsizetype colon = declaration.indexOf(u':');
        // No colon, or a colon with no property before it, skips the piece; this also covers empty
        // pieces between ";;".
        if (colon <= 0)
            continue;
        const QString property = declaration.first(colon).trimmed().toString().toLower();
        QString value = declaration.sliced(colon + 1).trimmed().toString().toLower();
        // chopped(10) removes exactly the ten characters of "!important".
        if (value.endsWith(QLatin1String("!important")))
            value = value.chopped(10).trimmed();
        // Any declaration naming a url, whatever its property, is dropped whole, so no address
        // reaches Qt's reader.
        if (value.contains(QLatin1String("url(")))
            continue;
        if (property == QLatin1String("color")) {
            const QColor c = CssColour(value);
            // Page ink is kept only when a colour is set around: black inside red text must stay
            // black, while black alone is the page's default. Keeping any colour sets coloured for
            // what follows.
            if (c.isValid() && (around.coloured || !IsPageInk(c))) {
                out += QLatin1String("color:") + c.name() + u';';
                around.coloured = true;
            }
        } else if (property == QLatin1String("background-color") || property == QLatin1String("background")) {
            const QColor c = CssColour(value);
            // The background shorthand is kept only when its whole value is one colour; a value of
            // several words gives an invalid colour and is dropped.
            if (c.isValid() && (around.shaded || !IsPagePaper(c))) {
                out += QLatin1String("background-color:") + c.name() + u';';
                around.shaded = true;
            }
        } else if (property == QLatin1String("font-weight")) {
            bool numeric = false;
            const int weight = value.toInt(&numeric);
            // toInt fails on words, so the numbers 1 to 1000 and the four keywords pass, while
            // "bold 700" fails both tests.
            if ((numeric && weight >= 1 && weight <= 1000) || IsOneOf(value, {"normal", "bold", "bolder", "lighter"}))
                out += QLatin1String("font-weight:") + value + u';';
        } else if (property == QLatin1String("font-style")) {
            if (IsOneOf(value, {"normal", "italic", "oblique"}))
                out += QLatin1String("font-style:") + value + u';';
        } else if (property == QLatin1String("font-size")) {
            // Qt's reader takes points and pixels; sizes relative to a known one become points.
            std::optional<double> points;
            // Absolute sizes come first: "16px" becomes 12 points. Relative sizes need a size set
            // around; with around.points 10, "1.5em" and "150%" both give 15 points. rem is
            // excluded because it also ends in "em" but is relative to the root.
            if (const std::optional<double> px = cssPixels(value); px && *px > 0) {
                points = *px * PointsPerPixel;
            } else if (around.points > 0 && !value.endsWith(QLatin1String("rem"))
                       && (value.endsWith(QLatin1String("em")) || value.endsWith(u'%'))) {
                bool ok = false;
                const bool percent = value.endsWith(u'%');
                const double n = (percent ? value.chopped(1) : value.chopped(2)).toDouble(&ok);
                if (ok && n > 0 && std::isfinite(n))
                    points = around.points * (percent ? n / 100 : n);
            }
            if (points) {
                // Clamped to 1..MaxCssPoints and stored in around, so relative sizes nested inside
                // build on it.
                around.points = std::clamp(*points, 1.0, MaxCssPoints);
                out += QLatin1String("font-size:") + CssNumber(around.points) + QLatin1String("pt;");
            } else if (IsOneOf(value, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"})) {
                // A keyword size has no known value in points, so relative sizes are dropped again
                // until an absolute size is set.
                around.points = 0;
                out += QLatin1String("font-size:") + value + u';';
            }
        } else if (property == QLatin1String("text-decoration") || property == QLatin1String("text-decoration-line")) {
            QStringList lines;
            // Unknown words such as colours or styles are left out; the line kinds keep their
            // order.
            for (const QString &word : value.split(u' ', Qt::SkipEmptyParts)) {
                if (IsOneOf(word, {"underline", "line-through", "overline", "none"}))
                    lines << word;
            }
            if (!lines.isEmpty())
                out += QLatin1String("text-decoration:") + lines.join(u' ') + u';';
        } else if (property == QLatin1String("vertical-align")) {
            if (IsOneOf(value, {"sub", "super", "baseline"}))
                out += QLatin1String("vertical-align:") + value + u';';
        } else if (property == QLatin1String("text-align")) {
            // Logical and prefixed values are mapped to what Qt knows: start to left, end to
            // right, anything ending in "-center" to center.
            if (value == QLatin1String("start"))
                value = QStringLiteral("left");
            else if (value == QLatin1String("end"))
                value = QStringLiteral("right");
            else if (value.endsWith(QLatin1String("-center")))
                value = QStringLiteral("center");
            if (IsOneOf(value, {"left", "right", "center", "justify"}))
                out += QLatin1String("text-align:") + value + u';';
        } else if (property == QLatin1String("list-style-type") || property == QLatin1String("list-style")) {
            for (QString word : value.split(u' ', Qt::SkipEmptyParts)) {
                // lower-latin and upper-latin become lower-alpha and upper-alpha. Only the first
                // known word of a shorthand is written, so "square inside" gives square.
                word.replace(QLatin1String("latin"), QLatin1String("alpha"));
                if (IsOneOf(word,
                            {"disc", "circle", "square", "decimal", "lower-alpha", "upper-alpha", "lower-roman",
                             "upper-roman", "none"})) {
                    out += QLatin1String("list-style-type:") + word + u';';
                    break;
                }
            }
        } else if (property == QLatin1String("white-space")) {
            if (IsOneOf(value, {"normal", "pre", "nowrap", "pre-wrap", "pre-line"}))
                out += QLatin1String("white-space:") + value + u';';
        } else if (property == QLatin1String("margin-left") || property == QLatin1String("text-indent")) {
            // Only px, pt or 0 pass cssPixels. margin-left is held to 0..2000 and text-indent to
            // -2000..2000, both written in pixels: 15pt becomes 20px.
            if (const std::optional<double> px = cssPixels(value))
                out += property + u':'
                    + CssNumber(std::clamp(*px, property == QLatin1String("text-indent") ? -2000.0 : 0.0, 2000.0))
                    + QLatin1String("px;");
        } else if (property == QLatin1String("-qt-list-indent") || property == QLatin1String("-qt-block-indent")) {
            bool ok = false;
            // Qt's own indent levels are clamped to 0..MaxCssListDepth; a value that is not an
            // integer drops the declaration.
            const int indent = value.toInt(&ok);
            if (ok)
                out += property + u':' + QString::number(std::clamp(indent, 0, MaxCssListDepth)) + u';';
        }
    }
    return out;
}
