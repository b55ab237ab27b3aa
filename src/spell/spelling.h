#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TSpellChecker;

// The program's spell checking: the dictionary the options choose, read once
// and shared by every editor, with the personal words added. One instance,
// reached through Spelling().
class TSpelling : public QObject
{
    Q_OBJECT

public:
    TSpelling();
    ~TSpelling() override;

    // The chosen dictionary's checker, read at the first call; null when
    // checking is off, no dictionary is installed or it cannot be read.
    TSpellChecker *checker();

    // Takes the word as correct from now on and keeps it in the personal word
    // list; on a read-only collection only for this run. Throws AppError when
    // the list cannot be written.
    void addPersonalWord(const QString &word);

    // After the spelling options, the dictionary folder or the program's
    // folder changed: the next checker() reads the dictionary afresh.
    void reset();

signals:
    // Words may be spelled right that were not, or the other way round.
    void changed();

private:
    std::unique_ptr<TSpellChecker> m_checker;
    bool m_loaded = false;
};

TSpelling &Spelling();
