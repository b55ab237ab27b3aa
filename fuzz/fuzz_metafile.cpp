// Any bytes may arrive as an EMF or WMF picture in a note. The metafile
// helper's checks must never crash or read outside the bytes, and what they
// pass keeps passing once cut to the length they found. What passes is then
// drawn as the helper draws it, libraries included, so that whatever gets
// past the checks and still breaks a library shows here too.

#include "metafile_check.h"
#include "metafile_draw.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, MetafileType type, std::size_t length)
{
    std::fprintf(stderr, "%s (%s, length %zu)\n", what, type == MetafileType::Emf ? "EMF" : "WMF", length);
    __builtin_trap();
}

} // namespace

// Qt's font database keeps what fontconfig gave it until the process ends,
// which LeakSanitizer counts against the last input at exit.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    // Qt SVG's warnings about odd files would bury libFuzzer's own lines.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    for (const MetafileType type : {MetafileType::Emf, MetafileType::Wmf}) {
        const MetafileCheck check = CheckMetafile(type, data, size);
        if (!check.ok)
            continue;
        if (check.length == 0 || check.length > size)
            fail("the checked length lies outside the bytes", type, check.length);
        if (!CheckMetafile(type, data, check.length).ok)
            fail("the bytes cut to the checked length no longer pass", type, check.length);
        const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
        const QImage image = DrawMetafile(type, bytes, QSize(48, 36));
        if (!image.isNull() && image.size() != QSize(48, 36))
            fail("the picture is drawn at another size", type, check.length);
    }
    return 0;
}
