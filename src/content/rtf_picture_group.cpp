/*
 * Collects one RTF picture group and tracks the shape groups around it. start opens a picture only
 * when none is open, and only in text, a field instruction or a shape's picture property. word
 * records the format keyword and size words, and hex and binary append the data. finish hands the
 * picture over with a tag rebuilt from its format words, then resets the source. RtfShapes keeps a
 * stack of open shapes, each with the group depth that began it. It steers each shape keyword's
 * group to a destination, and marks the innermost shape once its own picture is shown, so that its
 * result group is skipped.
 */
#include "rtf_picture_group.h"

#include "rtf_tokenizer.h"

namespace {

// Caps how many bytes of a property name nameByte keeps; the bytes after that are dropped.
constexpr qsizetype MaxShapeNameBytes = 64;

} // namespace

bool RtfPictureGroup::start(RtfDest context)
{
    // A second \pict while one is open is refused, as is a \pict in any other destination, so the
    // open picture's state is left untouched.
    if (m_active
        || (context != RtfDest::Text && context != RtfDest::FieldInstruction && context != RtfDest::PictureOnly))
        return false;
    m_active = true;
    m_context = context;
    // Every per-picture field starts over, including the hex state handed to readHex, which is -1
    // at a fresh start.
    m_source = PictureSource {};
    m_kind.clear();
    m_wbm.clear();
    m_hexHigh = -1;
    return true;
}

void RtfPictureGroup::word(const RtfKeyword &k, bool hasParam, int param)
{
    switch (k.word) {
    case RtfWord::PngBlip:
    case RtfWord::JpegBlip:
    case RtfWord::EmfBlip:
    case RtfWord::WMetafile:
    case RtfWord::DiBitmap:
    case RtfWord::WBitmap:
    case RtfWord::OtherPicture:
        // The tag keeps the keyword's text, with a default number where the word takes one and has
        // none: \wmetafile alone gives "\wmetafile1" and \dibitmap alone gives "\dibitmap0". Any
        // other picture kind is tagged "\pmmetafile0".
        m_kind = k.word == RtfWord::PngBlip ? QByteArray("\\pngblip")
            : k.word == RtfWord::JpegBlip   ? QByteArray("\\jpegblip")
            : k.word == RtfWord::EmfBlip    ? QByteArray("\\emfblip")
            : k.word == RtfWord::WMetafile  ? "\\wmetafile" + QByteArray::number(hasParam ? param : 1)
            : k.word == RtfWord::DiBitmap   ? "\\dibitmap" + QByteArray::number(hasParam ? param : 0)
            : k.word == RtfWord::WBitmap    ? "\\wbitmap" + QByteArray::number(hasParam ? param : 0)
                                            : QByteArray("\\pmmetafile0");
        // Each format word sets both flags afresh, so the last format word in the group decides
        // them.
        m_source.dib = k.word == RtfWord::DiBitmap;
        m_source.metafileUnits =
            k.word == RtfWord::EmfBlip || k.word == RtfWord::WMetafile || k.word == RtfWord::OtherPicture;
        break;
    case RtfWord::PicW:
        m_source.picw = param;
        break;
    case RtfWord::PicH:
        m_source.pich = param;
        break;
    case RtfWord::PicWGoal:
        m_source.goalWidth = param;
        break;
    case RtfWord::PicHGoal:
        m_source.goalHeight = param;
        break;
    case RtfWord::PicScaleX:
        m_source.scaleX = param;
        break;
    case RtfWord::PicScaleY:
        m_source.scaleY = param;
        break;
    case RtfWord::WbmWord:
        // The wbm words accumulate in order, each as its keyword plus number: value 2 with param 1
        // appends "\wbmplanes1", and any value other than 1 or 2 gives \wbmwidthbytes.
        m_wbm += (k.value == 1       ? "\\wbmbitspixel"
                      : k.value == 2 ? "\\wbmplanes"
                                     : "\\wbmwidthbytes")
            + QByteArray::number(param);
        break;
    default:
        break;
    }
}

void RtfPictureGroup::hex(RtfTokenizer &tokenizer)
{
    // readHex reads on through the tokenizer itself, appending to the data and carrying its state
    // across calls in m_hexHigh.
    tokenizer.readHex(m_source.data, m_hexHigh);
}

PictureSource RtfPictureGroup::finish()
{
    m_active = false;
    // The data is moved out and the member is reset, so a later start begins empty either way.
    PictureSource picture = std::move(m_source);
    m_source = PictureSource {};
    // With no data the tag is left unset, so a caller tests the data alone.
    if (picture.data.isEmpty())
        return picture;
    picture.tag = m_kind;
    // Only a picture with a format word gets the size and wbm words, e.g.
    // "\pngblip\picw100\pich50".
    if (!picture.tag.isEmpty())
        picture.tag +=
            "\\picw" + QByteArray::number(picture.picw) + "\\pich" + QByteArray::number(picture.pich) + m_wbm;
    return picture;
}

void RtfShapes::word(const RtfKeyword &k, RtfGroup &group, size_t depth)
{
    RtfDest &dest = group.dest;
    switch (k.word) {
    // A shape counts only when it starts in text; its depth is where endsAt lets the reader pop
    // it.
    case RtfWord::Shp:
        if (dest == RtfDest::Text)
            m_shapes.push_back(Shape {depth, false});
        break;
    case RtfWord::ShpInst:
        // \shpinst reads on only inside a recorded shape, in text; anywhere else its group is
        // skipped.
        dest = dest == RtfDest::Text && !m_shapes.empty() ? RtfDest::ShapeInstance : RtfDest::Skip;
        break;
    case RtfWord::Sp:
        dest = dest == RtfDest::ShapeInstance ? RtfDest::ShapeProperty : RtfDest::Skip;
        // Both \sp and \sn start the property name over, so a stale name never carries into the
        // next property.
        m_name.clear();
        break;
    case RtfWord::Sn:
        dest = dest == RtfDest::ShapeProperty ? RtfDest::ShapeName : RtfDest::Skip;
        m_name.clear();
        break;
    case RtfWord::Sv:
        // Only the value of a property named "pib", surrounding spaces trimmed, is read, as a
        // picture-only destination; every other value is skipped.
        dest = dest == RtfDest::ShapeProperty && m_name.trimmed() == "pib" ? RtfDest::PictureOnly : RtfDest::Skip;
        break;
    case RtfWord::ShpTxt:
        // The shape's text box is read as ordinary text of the document.
        dest = dest == RtfDest::ShapeInstance ? RtfDest::Text : RtfDest::Skip;
        break;
    case RtfWord::ShpRslt:
        // Shown only when the shape itself had no picture: the same picture again.
        if (!m_shapes.empty() && m_shapes.back().picture)
            dest = RtfDest::Skip;
        break;
    default:
        break;
    }
}

void RtfShapes::nameByte(char b)
{
    if (m_name.size() < MaxShapeNameBytes)
        m_name.append(b);
}

void RtfShapes::setPicture()
{
    if (!m_shapes.empty())
        m_shapes.back().picture = true;
}
