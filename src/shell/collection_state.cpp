#include "collection_state.h"

#include "app_error.h"
#include "translate.h"

namespace {
bool readOnly = false;
}

bool IsCollectionReadOnly()
{
    return readOnly;
}

void SetCollectionReadOnly(bool value)
{
    readOnly = value;
}

void CheckCollectionWritable()
{
    if (readOnly)
        throw AppError(Tr("This collection is read-only: changes cannot be saved."));
}
