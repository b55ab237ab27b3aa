#pragma once

#include <QString>

class QComboBox;

// The index of the first entry whose data text is exactly the id, else 0.
int FindComboItemByData(const QComboBox *combo, const QString &id);

// Selects entry i when it exists, otherwise the first entry.
void SetItemIndexSafe(QComboBox *combo, int i);
