#pragma once

// The helper's work: a metafile is checked, turned into SVG by libemf2svg or
// libwmf, and the SVG drawn by Qt SVG. Kept apart from the helper's main()
// so that the fuzz target runs the same path in-process.

#include "metafile_check.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// SVG of the metafile to be drawn at the given size; empty when the bytes
// fail the checks or the library gives up.
QByteArray MetafileToSvg(MetafileType type, const QByteArray &data, QSize size);

// The metafile drawn at exactly that size on a transparent background, as
// QImage::Format_ARGB32_Premultiplied; null on any failure.
QImage DrawMetafile(MetafileType type, const QByteArray &data, QSize size);
