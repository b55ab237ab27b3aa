#pragma once

#include <QTextFormat>

// What RTF says that Qt's formats have no place for, kept in user
// properties so that a note written back says it again.
namespace RtfProperty {
constexpr int Underline = QTextFormat::UserProperty + 0x5210; // QByteArray: an underline word Qt draws as another
constexpr int ListStart = QTextFormat::UserProperty + 0x5211; // int: a list's first number, when not 1
constexpr int ListBullet = QTextFormat::UserProperty + 0x5212; // QString: a bullet Qt has no style for
constexpr int HiddenText = QTextFormat::UserProperty + 0x5213; // QString: the text of a hidden-text object
} // namespace RtfProperty

// Hidden text (\v) is one object character of no size that holds the text.
constexpr int HiddenTextObject = QTextFormat::UserObject + 0x52;

// \ul and its variants, each drawn in the nearest style Qt has. The first
// word of each style is the one written for it; the others are kept in
// RtfProperty::Underline.
struct RtfUnderline
{
    const char *word;
    QTextCharFormat::UnderlineStyle style;
};
inline constexpr RtfUnderline RtfUnderlines[] = {
    {"ulnone", QTextCharFormat::NoUnderline},        {"ul", QTextCharFormat::SingleUnderline},
    {"uldash", QTextCharFormat::DashUnderline},      {"uld", QTextCharFormat::DotLine},
    {"uldashd", QTextCharFormat::DashDotLine},       {"uldashdd", QTextCharFormat::DashDotDotLine},
    {"ulwave", QTextCharFormat::WaveUnderline},      {"uldb", QTextCharFormat::SingleUnderline},
    {"ulth", QTextCharFormat::SingleUnderline},      {"ulw", QTextCharFormat::SingleUnderline},
    {"ulhwave", QTextCharFormat::WaveUnderline},     {"ululdbwave", QTextCharFormat::WaveUnderline},
    {"ulldash", QTextCharFormat::DashUnderline},     {"ulthd", QTextCharFormat::DotLine},
    {"ulthdash", QTextCharFormat::DashUnderline},    {"ulthdashd", QTextCharFormat::DashDotLine},
    {"ulthdashdd", QTextCharFormat::DashDotDotLine}, {"ulthldash", QTextCharFormat::DashUnderline},
};
// Words from this index on are drawn as another style.
constexpr size_t RtfUnderlineVariants = 7;
