#include "metafile_drawing.h"

#include "background_work.h"
#include "metafile_helper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace {

// How a document draws its metafiles, kept as a child of the document, so
// that it goes with it and a late picture never reaches a document deleted.
class DocumentDrawing : public QObject
{
public:
    DocumentDrawing(QTextDocument &document, MetafileDrawing drawing)
        : QObject(&document), m_document(document), m_drawing(drawing)
    {
        setObjectName(ObjectName);
    }

    static constexpr QLatin1String ObjectName {"ravelstock-metafile-drawing"};

    static DocumentDrawing *of(const QTextDocument &document)
    {
        return document.findChild<DocumentDrawing *>(ObjectName, Qt::FindDirectChildrenOnly);
    }

    MetafileDrawing drawing() const { return m_drawing; }
    void setDrawing(MetafileDrawing drawing) { m_drawing = drawing; }

    // The places that show the picture of that name, in the text or a table.
    std::vector<int> placesOf(const QString &name) const
    {
        std::vector<int> places;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat format = fragment.charFormat();
                if (format.isImageFormat() && format.toImageFormat().name() == name)
                    for (int i = 0; i < fragment.length(); ++i)
                        places.push_back(fragment.position() + i);
            }
        }
        return places;
    }

    bool wants(const QString &name) const { return !placesOf(name).empty(); }

    void deliver(const QString &name, const QImage &image)
    {
        // A picture that could not be drawn keeps its placeholder.
        if (image.isNull())
            return;
        const std::vector<int> places = placesOf(name);
        if (places.empty())
            return;
        m_document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        for (const int place : places)
            m_document.markContentsDirty(place, 1);
    }

private:
    QTextDocument &m_document;
    MetafileDrawing m_drawing;
};

struct Job
{
    PictureKind kind = PictureKind::Unknown;
    QByteArray data;
    QSize size;
    QString name; // the picture's bytes and size, so the same name is the same picture
    std::vector<QPointer<DocumentDrawing>> waiting;

    bool wanted() const
    {
        return std::any_of(waiting.begin(), waiting.end(), [&](const QPointer<DocumentDrawing> &document) {
            return document && document->wants(name);
        });
    }
};

// The pictures documents wait for, drawn one after another, oldest first, in
// the background with a helper of its own. Lives in the main thread as a
// child of the application, so it is gone, its work ended, before the
// program ends.
class MetafileQueue : public QObject
{
public:
    // Only for the main thread, the one that delivers the pictures.
    static MetafileQueue *instance()
    {
        static QPointer<MetafileQueue> queue;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return nullptr;
        if (!queue)
            queue = new MetafileQueue(app);
        return queue.data();
    }

    ~MetafileQueue() override
    {
        m_job.cancel();
        m_job.waitAlways();
    }

    void add(Job job)
    {
        for (Job *known : known()) {
            if (known->name == job.name) {
                for (const QPointer<DocumentDrawing> &document : job.waiting)
                    if (std::find(known->waiting.begin(), known->waiting.end(), document) == known->waiting.end())
                        known->waiting.push_back(document);
                return;
            }
        }
        m_queued.push_back(std::move(job));
        // Once the reading is over: only then does the document hold the picture it asks for.
        if (!m_current && !m_nextPosted) {
            m_nextPosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                m_nextPosted = false;
                next();
                },
                Qt::QueuedConnection);
        }
    }

    int waiting() const { return int(m_queued.size()) + (m_current ? 1 : 0); }

private:
    explicit MetafileQueue(QObject *parent)
        : QObject(parent), m_job(StartBackgroundWork([this](std::stop_token stop) { run(stop); }))
    { }

    std::vector<Job *> known()
    {
        std::vector<Job *> jobs;
        if (m_current)
            jobs.push_back(&*m_current);
        for (Job &job : m_queued)
            jobs.push_back(&job);
        return jobs;
    }

    // Pictures that no document shows any more are dropped before they are drawn.
    void next()
    {
        if (m_current)
            return;
        while (!m_queued.empty()) {
            Job job = std::move(m_queued.front());
            m_queued.pop_front();
            if (!job.wanted())
                continue;
            {
                const std::lock_guard lock(m_mutex);
                m_handed = Request {job.kind, job.data, job.size};
            }
            m_current = std::move(job);
            m_wake.notify_all();
            return;
        }
    }

    void drawn(const QImage &image)
    {
        if (!m_current)
            return;
        const Job job = std::move(*m_current);
        m_current.reset();
        for (const QPointer<DocumentDrawing> &document : job.waiting)
            if (document)
                document->deliver(job.name, image);
        next();
    }

    struct Request
    {
        PictureKind kind;
        QByteArray data;
        QSize size;
    };

    void run(const std::stop_token &stop)
    {
        // The picture in hand is given up, so the program does not wait for it to end.
        const std::stop_callback giveUp(stop, [this] { m_helper.shutDown(); });
        for (;;) {
            Request request;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, stop, [this] { return m_handed.has_value(); });
                if (stop.stop_requested())
                    return;
                request = std::move(*m_handed);
                m_handed.reset();
            }
            const std::optional<QImage> image = RenderMetafileWith(m_helper, request.kind, request.data, request.size);
            if (!image)
                return; // shut down
            QMetaObject::invokeMethod(
                this, [this, picture = *image] { drawn(picture); }, Qt::QueuedConnection);
        }
    }

    // The main thread's side.
    std::deque<Job> m_queued;
    std::optional<Job> m_current;
    bool m_nextPosted = false;

    // Shared with the drawing work.
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<Request> m_handed;

    MetafileHelper m_helper;
    BackgroundJob m_job; // last, so that it starts once all the rest is made
};

} // namespace

void SetMetafileDrawing(QTextDocument &document, MetafileDrawing drawing)
{
    if (drawing == MetafileDrawing::Later && !MetafileQueue::instance())
        drawing = MetafileDrawing::Now;
    if (DocumentDrawing *known = DocumentDrawing::of(document))
        known->setDrawing(drawing);
    else if (drawing != MetafileDrawing::Now)
        new DocumentDrawing(document, drawing);
}

MetafileDrawing MetafileDrawingOf(const QTextDocument &document)
{
    const DocumentDrawing *known = DocumentDrawing::of(document);
    return known ? known->drawing() : MetafileDrawing::Now;
}

bool RequestMetafile(QTextDocument &document, PictureKind kind, const QByteArray &data, QSize size, const QString &name)
{
    DocumentDrawing *drawing = DocumentDrawing::of(document);
    MetafileQueue *queue = MetafileQueue::instance();
    if (!drawing || drawing->drawing() != MetafileDrawing::Later || !queue)
        return false;
    queue->add(Job {kind, data, size, name, {drawing}});
    return true;
}

int MetafilesWaiting()
{
    const MetafileQueue *queue = MetafileQueue::instance();
    return queue ? queue->waiting() : 0;
}
