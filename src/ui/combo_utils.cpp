/*
 * Fills and selects entries of combo boxes whose entries are keyed by a text id stored in each
 * entry's data. FillCategoryCombo puts a fresh model into the combo and then selects the entry
 * whose data matches the id, falling back to the first entry.
 */
#include "combo_utils.h"

#include "categories.h"
#include "translate.h"

#include <QComboBox>
#include <QStandardItemModel>

#include <algorithm>

int FindComboItemByData(const QComboBox *combo, const QString &id)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == id)
            return i;
    }
    // Not finding the id gives 0, the first entry, so a miss cannot be told apart from a match at
    // index 0.
    return 0;
}

void SetItemIndexSafe(QComboBox *combo, int i)
{
    // An index out of range, including -1, selects entry 0.
    combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : 0);
}

void FillCategoryCombo(QComboBox *combo, const TCategoryTree *tree, const QString &selectedId)
{
    // The model is parented to the combo, so it is deleted along with the combo.
    auto *choices = new QStandardItemModel(combo);
    if (tree) {
        FillCategoryChoices(*tree, *choices);
    } else {
        // With no tree and an empty id, the single entry reads All.
        auto *item = new QStandardItem(selectedId.isEmpty() ? Tr("All") : selectedId);
        item->setData(selectedId, Qt::UserRole);
        choices->appendRow(item);
    }
    combo->setModel(choices);
    combo->setCurrentIndex(std::max(0, FindComboItemByData(combo, selectedId)));
}
