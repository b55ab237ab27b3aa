#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

// The user's choices between runs, kept in options.ini beside the data
// folder. One instance, reached through Options().
class TOptions
{
public:
    TOptions();

    void SetDefaults();
    // Read once while the main window is made, written once when it closes.
    void Load();
    void Save() const;

    bool ShowCategoriesTree = true;
    QString SelectedCategory;
    // The review limit; fixed, never stored.
    const int MaxIterations = 9;
    QFont QuestionFont;
    int QuestionFontCharset = 255;
    QFont NoteFont;
    int NoteFontCharset = 255;
    bool ShowWelcomeDialog = true;
    bool ShowQuestion = false;
    int CsvImportFieldDelimiter = 0;
    // Whether the user has confirmed a delimiter in an import; until then
    // the delimiter of each file is guessed.
    bool CsvImportDelimiterChosen = false;
    // How many snapshots of the collection are kept; 0 takes none.
    static constexpr int MaxSnapshotsKept = 999;
    int SnapshotsKept = 10;
    // The main window's layout as the user left it; an empty list, or one
    // that does not fit the screen, leaves the default.
    QList<int> CategoriesTreeSizes; // the category tree, the rest
    QList<int> NotesListSizes; // the notes list, the note panel
    QList<int> NotesColumnWidths; // per column; 0 is fitted to its contents
    // Spell checking in the note editor, with the dictionary of that name
    // (such as "de_AT"); an empty name follows the program's language.
    bool CheckSpelling = true;
    // The collection folder was made its owner's alone once; opened up again
    // since, it is left as its owner wants it.
    bool CollectionMadePrivate = false;
    QString SpellingDictionary;
    // The due groups the user closed, by number; unset until first stored.
    QList<int> CollapsedGroups;
    bool CollapsedGroupsStored = false;
};

TOptions &Options();

// A window's normal (not maximized) rectangle with right and bottom edges
// exclusive, as stored: left, top, right = left + width, bottom = top + height.
struct WindowPlacement
{
    QRect normal;
    bool maximized = false;
};

// The stored placement of the window named by the section; missing keys take
// the current values. "maximized" only counts for windows that can maximize.
WindowPlacement ReadWindowPlacement(const QString &section, const WindowPlacement &current, bool hasMaximize);
void WriteWindowPlacement(const QString &section, const WindowPlacement &placement, bool hasMaximize);
