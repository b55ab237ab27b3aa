#pragma once

#include "rtf_picture.h"

#include <QByteArray>
#include <QSize>
#include <QString>

class QTextDocument;

// When the EMF and WMF pictures read into a document are drawn.
enum class MetafileDrawing {
    // While the document is read: for the editor and for export, which need
    // the pictures themselves.
    Now,
    // A document that is only shown need not wait: each picture not in the
    // cache shows the placeholder at once, under the name of its drawn image,
    // and is drawn on a thread of its own by a helper of its own. When it
    // comes, it replaces the placeholder wherever the document still shows
    // it; a document cleared, read again or deleted meanwhile no longer asks
    // for it, and a picture that no document waits for any more is not drawn.
    // For documents of the main thread, which runs an event loop; elsewhere,
    // or without a QCoreApplication, this is Now.
    Later,
    // Never: the document is read to be written again, and a picture keeps
    // its bytes, words and size whether drawn or not.
    Never,
};

// Now unless set.
void SetMetafileDrawing(QTextDocument &document, MetafileDrawing drawing);
MetafileDrawing MetafileDrawingOf(const QTextDocument &document);

// Queues a picture for a document that draws Later, its placeholder already
// under `name`, the name of its drawn image. False when it cannot be queued.
bool RequestMetafile(QTextDocument &document, PictureKind kind, const QByteArray &data, QSize size,
                     const QString &name);

// Pictures queued or being drawn Later, for every document.
int MetafilesWaiting();
