// Any text may be typed into the search field. Whatever it is, the
// expression made of it must be one the full-text index accepts: a search
// with it either finds notes or finds none, but never fails. Every word the
// expression names is one the tokenizer would make of the folded text, so
// the user's text cannot smuggle in an operator.
//
// The bytes are the query as UTF-8 (invalid sequences included, as a
// paste may bring them).

#include "app_error.h"
#include "search_index.h"
#include "search_query.h"
#include "text_folding.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    __builtin_trap();
}

// One small index for the whole run: opening it per input would time the disk, not the query.
SearchIndex &index()
{
    static QTemporaryDir folder;
    static std::unique_ptr<SearchIndex> opened = [] {
        auto made = std::make_unique<SearchIndex>(QDir(folder.path()).filePath(QStringLiteral("fuzz.index")));
        made->put(QStringLiteral("n1"), QStringLiteral("Café NEAR Straße"), QStringLiteral("OR AND NOT"),
                  QStringLiteral("élève \"quoted\" (brackets) a*b -c ^d e:f"));
        made->put(QStringLiteral("n2"), QStringLiteral("title"), QString(), QStringLiteral("note text"));
        return made;
    }();
    return *opened;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString expression = SearchMatchExpression(typed);
    if (expression.isEmpty() != SearchWords(FoldForSearch(typed)).isEmpty())
        fail("an expression without words, or words without an expression:", expression);
    try {
        index().search(typed);
    } catch (const AppError &e) {
        fail("the index refused the expression", expression + QStringLiteral(" -- ") + e.message());
    }
    return 0;
}
