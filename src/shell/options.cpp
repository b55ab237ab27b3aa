#include "options.h"

#include "collection_state.h"
#include "ini_file.h"
#include "paths.h"

#include <algorithm>

namespace {

const QString Section = QStringLiteral("options");
const QString DefaultFontName = QStringLiteral("Arial");
constexpr int DefaultFontSize = 10;
constexpr int DefaultCharset = 255;
constexpr int DefaultSnapshotsKept = 10;

QFont defaultFont()
{
    QFont font(DefaultFontName);
    font.setPointSize(DefaultFontSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

void readFont(const IniFile &ini, const QString &prefix, QFont &font, int &charset)
{
    font.setFamily(ini.readString(Section, prefix + QStringLiteral("Name"), DefaultFontName));
    const int size = ini.readInteger(Section, prefix + QStringLiteral("Size"), DefaultFontSize);
    // A font cannot take a size of zero or less; such a value leaves the default.
    font.setPointSize(size > 0 ? size : DefaultFontSize);
    font.setBold(ini.readBool(Section, prefix + QStringLiteral("Bold"), false));
    font.setItalic(ini.readBool(Section, prefix + QStringLiteral("Italic"), false));
    charset = ini.readInteger(Section, prefix + QStringLiteral("Charset"), DefaultCharset) & 0xFF;
}

void writeFont(IniFile &ini, const QString &prefix, const QFont &font, int charset)
{
    ini.writeString(Section, prefix + QStringLiteral("Name"), font.family());
    ini.writeInteger(Section, prefix + QStringLiteral("Size"),
                     font.pointSize() > 0 ? font.pointSize() : DefaultFontSize);
    ini.writeBool(Section, prefix + QStringLiteral("Bold"), font.bold());
    ini.writeBool(Section, prefix + QStringLiteral("Italic"), font.italic());
    ini.writeInteger(Section, prefix + QStringLiteral("Charset"), charset);
}

// "157,490": numbers apart from commas; any other text gives an empty list.
QList<int> readIntList(const IniFile &ini, const QString &key)
{
    QList<int> out;
    const QString text = ini.readString(Section, key, QString());
    if (text.isEmpty())
        return out;
    for (const QStringView part : QStringView(text).split(u',')) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        out << value;
    }
    return out;
}

void writeIntList(IniFile &ini, const QString &key, const QList<int> &values)
{
    QStringList parts;
    for (const int v : values)
        parts << QString::number(v);
    ini.writeString(Section, key, parts.join(u','));
}

} // namespace

TOptions::TOptions()
{
    SetDefaults();
}

void TOptions::SetDefaults()
{
    ShowCategoriesTree = true;
    ShowQuestion = false;
    ShowWelcomeDialog = true;
    QuestionFont = defaultFont();
    QuestionFontCharset = DefaultCharset;
    NoteFont = defaultFont();
    NoteFontCharset = DefaultCharset;
    SelectedCategory.clear();
    CsvImportFieldDelimiter = 0;
    CsvImportDelimiterChosen = false;
    SnapshotsKept = DefaultSnapshotsKept;
    CheckSpelling = true;
    CollectionMadePrivate = false;
    SpellingDictionary.clear();
    CategoriesTreeSizes.clear();
    NotesListSizes.clear();
    NotesColumnWidths.clear();
    CollapsedGroups.clear();
    CollapsedGroupsStored = false;
}

void TOptions::Load()
{
    const IniFile ini(GetOptionsFileName());
    ShowCategoriesTree = ini.readBool(Section, QStringLiteral("ShowCategoriesTree"), true);
    SelectedCategory = ini.readString(Section, QStringLiteral("SelectedCategory"), QString());
    ShowQuestion = ini.readBool(Section, QStringLiteral("ShowQuestion"), false);
    ShowWelcomeDialog = ini.readBool(Section, QStringLiteral("ShowWelcomeDialog"), true);
    readFont(ini, QStringLiteral("QuestionFont"), QuestionFont, QuestionFontCharset);
    readFont(ini, QStringLiteral("NoteFont"), NoteFont, NoteFontCharset);
    CsvImportFieldDelimiter = ini.readInteger(Section, QStringLiteral("CsvImportFieldDelimiter"), 0);
    CsvImportDelimiterChosen = ini.readBool(Section, QStringLiteral("CsvImportDelimiterChosen"), false);
    SnapshotsKept = std::clamp(ini.readInteger(Section, QStringLiteral("SnapshotsKept"), DefaultSnapshotsKept), 0,
                               TOptions::MaxSnapshotsKept);
    CheckSpelling = ini.readBool(Section, QStringLiteral("CheckSpelling"), true);
    CollectionMadePrivate = ini.readBool(Section, QStringLiteral("CollectionMadePrivate"), false);
    SpellingDictionary = ini.readString(Section, QStringLiteral("SpellingDictionary"), QString());
    CategoriesTreeSizes = readIntList(ini, QStringLiteral("CategoriesTreeSizes"));
    NotesListSizes = readIntList(ini, QStringLiteral("NotesListSizes"));
    NotesColumnWidths = readIntList(ini, QStringLiteral("NotesColumnWidths"));
    // An empty value is a choice too: every group open.
    const QString absent(QChar(1));
    CollapsedGroupsStored = ini.readString(Section, QStringLiteral("CollapsedGroups"), absent) != absent;
    CollapsedGroups = readIntList(ini, QStringLiteral("CollapsedGroups"));
}

void TOptions::Save() const
{
    if (IsCollectionReadOnly())
        return;
    IniFile ini(GetOptionsFileName());
    ini.writeBool(Section, QStringLiteral("ShowCategoriesTree"), ShowCategoriesTree);
    ini.writeString(Section, QStringLiteral("SelectedCategory"), SelectedCategory);
    ini.writeBool(Section, QStringLiteral("ShowQuestion"), ShowQuestion);
    ini.writeBool(Section, QStringLiteral("ShowWelcomeDialog"), ShowWelcomeDialog);
    writeFont(ini, QStringLiteral("QuestionFont"), QuestionFont, QuestionFontCharset);
    writeFont(ini, QStringLiteral("NoteFont"), NoteFont, NoteFontCharset);
    ini.writeInteger(Section, QStringLiteral("CsvImportFieldDelimiter"), CsvImportFieldDelimiter);
    ini.writeBool(Section, QStringLiteral("CsvImportDelimiterChosen"), CsvImportDelimiterChosen);
    ini.writeInteger(Section, QStringLiteral("SnapshotsKept"), SnapshotsKept);
    // The spelling choices once the user made them, and from then on.
    const QString absent(QChar(1));
    if (!CheckSpelling || ini.readString(Section, QStringLiteral("CheckSpelling"), absent) != absent)
        ini.writeBool(Section, QStringLiteral("CheckSpelling"), CheckSpelling);
    if (!SpellingDictionary.isEmpty()
        || ini.readString(Section, QStringLiteral("SpellingDictionary"), absent) != absent)
        ini.writeString(Section, QStringLiteral("SpellingDictionary"), SpellingDictionary);
    if (CollectionMadePrivate)
        ini.writeBool(Section, QStringLiteral("CollectionMadePrivate"), true);
    // The layout only once a window left one.
    if (!CategoriesTreeSizes.isEmpty())
        writeIntList(ini, QStringLiteral("CategoriesTreeSizes"), CategoriesTreeSizes);
    if (!NotesListSizes.isEmpty())
        writeIntList(ini, QStringLiteral("NotesListSizes"), NotesListSizes);
    if (!NotesColumnWidths.isEmpty())
        writeIntList(ini, QStringLiteral("NotesColumnWidths"), NotesColumnWidths);
    if (CollapsedGroupsStored)
        writeIntList(ini, QStringLiteral("CollapsedGroups"), CollapsedGroups);
    ini.save();
}

TOptions &Options()
{
    static TOptions instance;
    return instance;
}

WindowPlacement ReadWindowPlacement(const QString &section, const WindowPlacement &current, bool hasMaximize)
{
    const IniFile ini(GetOptionsFileName());
    const QRect &r = current.normal;
    const int left = ini.readInteger(section, QStringLiteral("left"), r.left());
    const int top = ini.readInteger(section, QStringLiteral("top"), r.top());
    const int right = ini.readInteger(section, QStringLiteral("right"), r.left() + r.width());
    const int bottom = ini.readInteger(section, QStringLiteral("bottom"), r.top() + r.height());
    WindowPlacement placement;
    placement.normal = QRect(QPoint(left, top), QSize(right - left, bottom - top));
    placement.maximized = hasMaximize && ini.readBool(section, QStringLiteral("maximized"), false);
    return placement;
}

void WriteWindowPlacement(const QString &section, const WindowPlacement &placement, bool hasMaximize)
{
    if (IsCollectionReadOnly())
        return;
    IniFile ini(GetOptionsFileName());
    const QRect &r = placement.normal;
    ini.writeInteger(section, QStringLiteral("left"), r.left());
    ini.writeInteger(section, QStringLiteral("top"), r.top());
    ini.writeInteger(section, QStringLiteral("right"), r.left() + r.width());
    ini.writeInteger(section, QStringLiteral("bottom"), r.top() + r.height());
    if (hasMaximize)
        ini.writeBool(section, QStringLiteral("maximized"), placement.maximized);
    ini.save();
}
