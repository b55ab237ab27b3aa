#pragma once

// Whether this copy of the program may write the collection: a collection
// on read-only media, or one that another copy writes, is only shown.
bool IsCollectionReadOnly();
void SetCollectionReadOnly(bool readOnly);
// Throws AppError when the collection is read-only, before anything is written.
void CheckCollectionWritable();
