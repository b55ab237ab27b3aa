#pragma once

#include <QtGlobal>

#include <string_view>

// The control words the reader acts on, grouped by the part that reads them.
enum class RtfWord : quint8 {
    // groups skipped whole
    SkipGroup,
    NonShpPict,
    // document and font table
    FontTable,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    FCharset,
    Cpg,
    F,
    // colour table
    ColorTable,
    Red,
    Green,
    Blue,
    // fields
    Field,
    FldInst,
    FldRslt,
    // shapes
    Shp,
    ShpInst,
    Sp,
    Sn,
    Sv,
    ShpTxt,
    ShpRslt,
    // list table and old-style numbers
    ListTable,
    ListOverrideTable,
    List,
    ListLevel,
    ListOverride,
    LevelText,
    Pn,
    PnTextBefore,
    PnTextAfter,
    ListId,
    LevelNfc,
    LevelStartAt,
    PnBullet,
    PnBody,
    PnLevel,
    PnNumbering,
    PnStart,
    PnFont,
    Ls,
    // characters
    Plain,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Dn,
    Fs,
    Cf,
    Cb,
    V,
    // paragraphs
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    PageBB,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    InTbl,
    Itap,
    Ilvl,
    // table rows
    TRowD,
    TrLeft,
    CellX,
    ClMrg,
    ClVMrg,
    Row,
    // text
    Par,
    Line,
    Tab,
    Page,
    Cell,
    NestCell,
    Char,
    U,
    Uc,
    ListText,
    // pictures
    Pict,
    PngBlip,
    JpegBlip,
    EmfBlip,
    WMetafile,
    DiBitmap,
    WBitmap,
    OtherPicture,
    PicW,
    PicH,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    WbmWord,
};

// Which part of the reader a word goes to.
enum class RtfPart : quint8 { Skip, Fonts, Colours, Fields, Shapes, Lists, Character, Paragraph, Rows, Text, Pictures };

struct RtfKeyword
{
    RtfWord word;
    RtfPart part;
    bool destination; // starts a destination: one that \* marks is not skipped
    char16_t value = 0; // the character of a Char, the numbering of a PnNumbering, ...
};

// The keyword of a control word's letters, or null for a word the reader ignores.
const RtfKeyword *FindRtfKeyword(std::string_view name);
