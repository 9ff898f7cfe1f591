#pragma once

class QFileDialog;
class QWidget;

namespace tsn {
class ASCCredentialsStore;

// The chooser of the App Store Connect API key (".p8" files only, one file), window-modal
// over `parent`'s window and deleted when it closes. It starts in
// "~/.appstoreconnect/private_keys" when that folder exists, else in the home folder,
// with an empty name field. Open it with open(). GUI thread only.
QFileDialog *makeKeyFileChooser(QWidget *parent);

// Makes the chooser and opens it; a chosen file goes into `store` through
// ConnectionView::applyChosenKeyFile(). Cancelling changes nothing. `store` must outlive
// the chooser.
QFileDialog *openKeyFileChooser(ASCCredentialsStore &store, QWidget *parent);

} // namespace tsn
