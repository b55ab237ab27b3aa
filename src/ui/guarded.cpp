#include "guarded.h"

#include "app_error.h"
#include "message_boxes.h"

void ShowFailure(const std::exception &failure) noexcept
{
    try {
        ShowError(ErrorMessage(failure));
    } catch (...) {
        // Out of memory for the message itself: nothing more can be shown.
    }
}

void ShowUnknownFailure() noexcept
{
    try {
        ShowError(QString());
    } catch (...) { }
}
