#pragma once

#include "rtf_picture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// EMF and WMF pictures are drawn by the helper program ravelstock-metafile
// (src/metafile), never in this process: the libraries that read them are
// old C code, and a picture is bytes from anywhere. One helper serves the
// pictures one after another and is started again when it dies, overruns
// its time or has served many.

// The picture drawn at exactly that size (QImage::Format_ARGB32_Premultiplied),
// or a null image when it cannot be: not a metafile, no helper, a helper
// that crashed, hung past the time limit or answered nonsense. Never throws,
// and returns within the time limit. Pictures drawn before, of the same
// bytes and size, come from a small cache.
QImage RenderMetafile(PictureKind kind, const QByteArray &data, QSize size);

// A picture drawn before (a null image for one that could not be drawn),
// without waiting for any helper; nothing when it has not been tried.
std::optional<QImage> CachedMetafile(PictureKind kind, const QByteArray &data, QSize size);

// The helper is looked for beside the program and in its libexec folder,
// unless a program is set here (tests run others in its place; an empty
// one goes back to looking). Stops the running helpers, each before its next
// picture, and empties the cache.
void SetMetafileHelper(const QString &program, const QStringList &arguments = {});

// How long one picture may take, helper start included; 3 seconds unless set.
void SetMetafileTimeout(int milliseconds);

void ClearMetafileCache();
