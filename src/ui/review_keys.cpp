/*
 * Maps key presses to review commands: each review bar button is stored with its caption's access
 * key in upper case, and commandFor hands back a command only when it is on view now, None (an
 * empty ReviewCommand) otherwise.
 */
#include "review_keys.h"

#include "captions.h"

#include <algorithm>

void ReviewKeys::add(const ReviewCommand &command, const QString &caption)
{
    // Upper case here and on the pressed key makes the match ignore case.
    m_keys.push_back({command, AccessKey(caption).toUpper()});
}

ReviewCommand ReviewKeys::commandFor(int key, Qt::KeyboardModifiers modifiers,
                                     const std::vector<ReviewCommand> &onView) const
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const auto shown = [&onView](const ReviewCommand &command) {
        return std::find(onView.begin(), onView.end(), command) != onView.end();
    };
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Show Answer is searched for first among all commands on view, then Mark Learned,
        // whatever their order in the list.
        for (const ReviewAction action : {ReviewAction::ShowAnswer, ReviewAction::MarkLearned}) {
            for (const ReviewCommand &command : onView) {
                if (command.action == action)
                    return command;
            }
        }
        return {};
    }
    // Keypad keys never match, so keypad digits do not grade; codes above 0xFFFF are not one
    // UTF-16 character.
    if ((modifiers & Qt::KeypadModifier) || key <= 0 || key > 0xFFFF)
        return {};
    const QChar pressed = QChar(char16_t(key)).toUpper();
    // With two buttons on the same key, the first added wins.
    for (const Key &k : m_keys) {
        if (k.accessKey == pressed && shown(k.command))
            return k.command;
    }
    return {};
}
