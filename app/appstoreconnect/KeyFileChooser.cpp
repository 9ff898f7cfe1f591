#include "app/appstoreconnect/KeyFileChooser.h"

#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/appstoreconnect/ConnectionView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tsn {

QFileDialog *makeKeyFileChooser(QWidget *parent)
{
    const QString keys = ASCCredentialsStore::defaultKeyFolder();
    // A folder that does not exist would open the dialog in the working folder with the
    // missing name typed into the name field.
    const QString start = QFileInfo(keys).isDir() ? keys : QDir::homePath();
    auto *dialog = new QFileDialog(parent, QStringLiteral("App-Store-Connect-API-Key wählen"), start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("API-Key (*.p8)"));
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

QFileDialog *openKeyFileChooser(ASCCredentialsStore &store, QWidget *parent)
{
    QFileDialog *dialog = makeKeyFileChooser(parent);
    QObject::connect(dialog, &QFileDialog::fileSelected, &store, [&store](const QString &path) {
        if (!path.isEmpty())
            ConnectionView::applyChosenKeyFile(store, path);
    });
    dialog->open();
    return dialog;
}

} // namespace tsn
