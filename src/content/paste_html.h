#pragma once

#include "html_clean.h"

class QTextCharFormat;
class QTextDocument;

// Reads cleaned HTML into document, a hidden one that loads nothing, in place
// of what it held. Text takes the family and size of base where the HTML
// sets none; sizes become points and families are dropped, but for fixed
// pitch. Pictures are read from their data: addresses and local files,
// decoded within pixelBudget, and their images added to target, the
// document the result will go into; those that cannot be read are left out
// and counted in lostPictures.
void ReadPastedHtml(QTextDocument &document, const CleanHtml &html, const QTextCharFormat &base, QTextDocument &target,
                    qint64 &pixelBudget, int &lostPictures);
