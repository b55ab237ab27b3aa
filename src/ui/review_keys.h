#pragma once

#include <QChar>
#include <QString>

#include <vector>

// What a review button or key asks for.
enum class ReviewAction { None, ShowAnswer, MarkLearned, Skip, LearnAhead, Grade };

struct ReviewCommand
{
    ReviewAction action = ReviewAction::None;
    int grade = 0; // 1 to 5 for Grade; Mark Learned grades 4

    friend bool operator==(const ReviewCommand &, const ReviewCommand &) = default;
};

// The keys of the review, wherever the focus is: the list, the panes or the
// category tree all ask here. A key held with Ctrl, Alt or Meta is never a
// review key (Ctrl+A selects all).
class ReviewKeys
{
public:
    // A button of the review bar: its command and the access key of its
    // caption, which a translation chooses.
    void add(const ReviewCommand &command, const QString &caption);

    // The command of the key, given which commands are on view now; None
    // when the key is not the review's. Space and Enter take the default
    // one on view, Show Answer while a question waits, else Mark Learned.
    // Only the main keyboard's digits grade.
    ReviewCommand commandFor(int key, Qt::KeyboardModifiers modifiers, const std::vector<ReviewCommand> &onView) const;

private:
    struct Key
    {
        ReviewCommand command;
        QChar accessKey;
    };
    std::vector<Key> m_keys;
};
