#pragma once
#include "app/marketing/MarketingComposerInput.h"

#include <functional>

class QDialog;
class QWidget;

namespace tsn {

// What the media browser hands to the marketing composer sheet.
using ComposerSheetRequest = MarketingComposerInput;

// Makes the composer sheet over `parent`, not yet shown; the browser opens it and clears
// its request when it finishes.
using ComposerSheetFactory = std::function<QDialog *(const ComposerSheetRequest &request, QWidget *parent)>;

// The sheet that stands in for the composer while the application has none.
QDialog *placeholderComposerSheet(const ComposerSheetRequest &request, QWidget *parent);

} // namespace tsn
