#pragma once

#include <QString>

class QComboBox;
class TCategoryTree;

// The index of the first entry whose data text is exactly the id, else 0.
int FindComboItemByData(const QComboBox *combo, const QString &id);

// Selects entry i when it exists, otherwise the first entry.
void SetItemIndexSafe(QComboBox *combo, int i);

// The combo's entries: All and every category of the tree, or, without a
// tree, only the given category; that one is selected.
void FillCategoryCombo(QComboBox *combo, const TCategoryTree *tree, const QString &selectedId);
