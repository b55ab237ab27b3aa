#pragma once

// The program's side of one running metafile helper, for metafile_render.cpp
// and the background drawing of shown notes (metafile_drawing.cpp). Each user
// keeps a helper of its own, so that neither waits for the other's pictures.

#include "metafile_protocol.h"
#include "rtf_picture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <chrono>
#include <mutex>
#include <optional>

#include <sys/types.h>

class MetafileHelper
{
public:
    MetafileHelper() = default;
    ~MetafileHelper() { stop(); }
    MetafileHelper(const MetafileHelper &) = delete;
    MetafileHelper &operator=(const MetafileHelper &) = delete;

    // The picture drawn at exactly that size, or a null image when it cannot
    // be; nothing once shutDown() has been called. Within the time limit.
    std::optional<QImage> render(MetafileProtocol::Kind kind, const QByteArray &data, QSize size);

    void stop();

    // From any thread: the picture in hand is given up at once and no helper
    // is started any more.
    void shutDown();

private:
    enum class Outcome { Answered, Gone, Broken };

    bool start(const QString &program, const QStringList &arguments);
    Outcome exchange(MetafileProtocol::Kind kind, const QByteArray &data, QSize size,
                     std::chrono::steady_clock::time_point deadline, QImage &image);

    // The process id is also read by shutDown() on another thread; it is
    // never reaped while that thread may still signal it.
    std::mutex m_pidMutex;
    pid_t m_pid = -1;
    bool m_shutDown = false;
    int m_fd = -1;
    int m_served = 0;
    quint64 m_programGeneration = 0;
};

// RenderMetafile with a helper of the caller's: the cache first, then the
// helper, whose answer is kept. Nothing when the helper was shut down.
std::optional<QImage> RenderMetafileWith(MetafileHelper &helper, PictureKind kind, const QByteArray &data, QSize size);
