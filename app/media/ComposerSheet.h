#pragma once
#include "app/marketing/MarketingComposerInput.h"

#include <functional>

class QDialog;
class QWidget;

namespace tsn {

class AppModel;

// What the media browser hands to the marketing composer sheet.
using ComposerSheetRequest = MarketingComposerInput;

// Makes the composer sheet over `parent`, not yet shown; the browser opens it and clears
// its request when it finishes.
using ComposerSheetFactory = std::function<QDialog *(const ComposerSheetRequest &request, QWidget *parent)>;

// The marketing composer for the request: it draws its previews with the application's
// renderer, takes the translation engine from the settings and hands its runs and
// panoramas to the application's marketing run. `app` must outlive the sheet.
QDialog *marketingComposerSheet(AppModel &app, const ComposerSheetRequest &request, QWidget *parent);

} // namespace tsn
