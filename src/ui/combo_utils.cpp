#include "combo_utils.h"

#include <QComboBox>

int FindComboItemByData(const QComboBox *combo, const QString &id)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == id)
            return i;
    }
    return 0;
}

void SetItemIndexSafe(QComboBox *combo, int i)
{
    combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : 0);
}
