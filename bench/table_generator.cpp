#include "table_generator.h"

#include "categories.h"
#include "category_tree.h"
#include "items.h"

#include <QDate>
#include <QSet>
#include <QStringList>

#include <array>
#include <random>

namespace {

class Generator
{
public:
    explicit Generator(std::uint32_t seed) : m_engine(seed) { }

    int between(int low, int high) // inclusive
    {
        return std::uniform_int_distribution<int>(low, high)(m_engine);
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <class List>
    const auto &pick(const List &list)
    {
        return list[size_t(between(0, int(std::size(list)) - 1))];
    }

    QString id()
    {
        QString s(IdWidth, Qt::Uninitialized);
        for (QChar &c : s)
            c = chance(50) ? QChar(u'a' + between(0, 25)) : QChar(u'0' + between(0, 9));
        return s;
    }

    // Milliseconds resolution, as the file keeps them.
    double timeOfDay() { return between(0, 86399999) / 86400000.0; }

private:
    std::mt19937 m_engine;
};

const char16_t *const plainWords[] = {
    u"photosynthesis",
    u"mitochondria",
    u"irregular",
    u"verbs",
    u"theorem",
    u"proof",
    u"of",
    u"the",
    u"capital",
    u"city",
    u"derivative",
    u"integral",
    u"enzyme",
    u"reaction",
    u"treaty",
    u"century",
    u"chapter",
    u"lecture",
    u"notes",
    u"on",
    u"and",
    u"a",
    u"definition",
    u"example",
    u"exception",
    u"rule",
    u"formula",
    u"vocabulary",
    u"week",
    u"exam",
    u"revision",
    u"summary",
    u"key",
    u"date",
    u"battle",
    u"kingdom",
    u"molecule",
    u"atom",
    u"orbital",
    u"vector",
    u"matrix",
    u"eigenvalue",
    u"grammar",
    u"pronoun",
    u"subjunctive",
    u"mood",
    u"tense",
    u"past",
    u"perfect",
    u"future",
    u"algorithm",
    u"complexity",
    u"graph",
    u"tree",
    u"heap",
    u"queue",
    u"pointer",
    u"anatomy",
    u"muscle",
    u"bone",
    u"nerve",
    u"artery",
    u"vein",
    u"lung",
    u"liver",
    u"kidney",
    u"2nd",
    u"III",
};

const char16_t *const foreignWords[] = {
    u"café",     u"naïve",   u"déjà",       u"élève",      u"über",       u"Müller", u"Größe",  u"Straße",
    u"fünf",     u"Mädchen", u"señor",      u"año",        u"København",  u"Ærø",    u"Łódź",   u"память",
    u"обучение", u"Москва",  u"глагол",     u"слово",      u"学习",       u"記憶",   u"日本語", u"漢字",
    u"복습",     u"Ελλάδα",  u"\U0001F4DA", u"\U0001F9E0", u"\U0001F600",
};

// Each carries at least one character that the file must escape.
const char16_t *const escapedWords[] = {
    u"R&D",
    u"a < b",
    u"x > y",
    u"\"quoted\"",
    u"don't",
    u"it's",
    u"C:\\Notes\\maths",
    u"col1\tcol2",
    u"line one\nline two",
    u"<tag>",
    u"Q&A",
    u"a\\b",
    u"Tom & Jerry",
    u"'single'",
};

QString makeTitle(Generator &g)
{
    const int length = g.between(20, 80);
    const bool foreign = g.chance(25);
    const bool escaped = g.chance(12);
    QString title;
    title.reserve(length + 20);
    while (title.size() < length) {
        const char16_t *word = g.pick(plainWords);
        if (foreign && g.chance(35))
            word = g.pick(foreignWords);
        else if (escaped && g.chance(30))
            word = g.pick(escapedWords);
        if (title.isEmpty()) {
            title = QString::fromUtf16(word);
            title[0] = title[0].toUpper();
        } else {
            title += QLatin1Char(' ');
            title += QString::fromUtf16(word);
        }
    }
    if (title.size() > length) {
        title.truncate(length);
        // Never leave half of a surrogate pair behind.
        if (title.back().isHighSurrogate())
            title.chop(1);
        while (title.size() < 20)
            title += QLatin1Char('.');
    }
    return title;
}

} // namespace

NotesTable GenerateNotesTable(int count, std::uint32_t seed)
{
    Generator g(seed);

    std::array<QString, 20> categories;
    for (QString &c : categories)
        c = g.id();

    // From the start of 2019 to mid-2024, in days since 1899-12-30.
    const int firstDay = int(QDate(1899, 12, 30).daysTo(QDate(2019, 1, 1)));
    const int lastDay = int(QDate(1899, 12, 30).daysTo(QDate(2024, 6, 30)));

    NotesTable table;
    for (int i = 0; i < count; ++i) {
        NoteRecord r;
        r.title = makeTitle(g);
        const int c = g.between(1, 100);
        r.categoryId = c <= 3 ? QString() : c <= 7 ? TrashCategoryId : g.pick(categories);
        r.uniqueId = g.id();

        const int created = g.between(firstDay, lastDay);
        r.createdDate = created + g.timeOfDay();
        r.iterations = g.between(1, 9);
        r.lastInterval = r.iterations == 1 ? 0 : g.between(1, 400);
        r.dueDate = created + g.between(r.lastInterval, r.lastInterval + 60) + g.timeOfDay();
        // Users' files hold easiness as single-precision numbers widened to double.
        r.easiness = double(float(g.between(130, 300) / 100.0));
        r.lastGrade = g.between(0, 5);
        r.status = g.chance(85) ? StatusActive : StatusCompleted;
        r.present = quint16((1u << NoteColumnCount) - 1);
        table.append(std::move(r));
    }
    return table;
}

QStringList WriteCategoriesOfTable(const NotesTable &table)
{
    QSet<QString> ids;
    for (const Bookmark b : table) {
        const QString &id = table.record(b).categoryId;
        if (!id.isEmpty() && id != TrashCategoryId)
            ids.insert(id);
    }
    TCategoryTree tree;
    CreateCategoryRoots(tree);
    int n = 0;
    for (const QString &id : ids)
        tree.appendChild(AllNode(tree), {QStringLiteral("Category %1").arg(++n), CategoryKindUser, id});
    tree.sortChildren();
    SaveCategories(tree);
    QStringList sorted;
    const QModelIndex all = AllNode(tree);
    for (int r = 0; r < tree.rowCount(all); ++r)
        sorted << tree.node(tree.index(r, 0, all))->UniqueId;
    return sorted;
}
