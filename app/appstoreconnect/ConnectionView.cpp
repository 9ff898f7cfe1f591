/*
 * Builds the API-key page and keeps it in step with the credentials store, which holds the values.
 * The fields are bound to the store, and its change signals lead to updateActions(), which sets
 * the buttons, the stored mark and the error text. Saving and removing go through the store as
 * well, so the handlers leave the widgets alone. A finished save then asks the owner to load the
 * statuses again. Colours are set in a separate pass, which runs once at the end of construction
 * and again when the palette changes.
 */
#include "app/appstoreconnect/ConnectionView.h"

#include "app/appstoreconnect/ASCCredentialsStore.h"
#include "app/appstoreconnect/AppStoreConnectWebsite.h"
#include "app/appstoreconnect/KeyFileChooser.h"
#include "app/kit/Binding.h"
#include "app/kit/BoundLineEdit.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/GlassCard.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolLabel.h"
#include "app/platform/Desktop.h"
#include "core/support/FutureResult.h"

#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace tsn {

namespace {

// The platform's standard padding around a view.
constexpr int padding = 16;
constexpr int columnSpacing = 20;
constexpr int rowSpacing = 12;
constexpr int helpSpacing = 4;

// Compared with case; its 8 characters are what applyChosenKeyFile() cuts off the file name.
const QString keyFilePrefix = QStringLiteral("AuthKey_");

// Wrapping lets long German sentences break within the column instead of demanding their full
// width.
QLabel *captionText(const QString &text, QWidget *parent)
{
    QLabel *label = Labels::plain(text, parent);
    label->setFont(Fonts::style(TextStyle::Caption));
    label->setWordWrap(true);
    return label;
}

} // namespace

ConnectionView::ConnectionView(ASCCredentialsStore &store, Desktop &desktop,
                               std::function<void()> loadStatuses, QWidget *parent)
    : QWidget(parent), m_store(store), m_desktop(desktop), m_loadStatuses(std::move(loadStatuses))
{
    auto *outer = new QVBoxLayout(this);
    // No margins here, so the scroll area reaches the page's edges; the padding belongs to the
    // column inside it.
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width. Otherwise it would keep its own size, and with the
    // horizontal bar switched off whatever is wider could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(page);
    column->setMaximumWidth(maximumColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred: the column takes the width up to its maximum, the sides share the rest.
    auto *centred = new QHBoxLayout;
    centred->setSpacing(0);
    centred->addStretch(0);
    // In a viewport 1000 wide the column gets 680 and each side 160; below 680 the sides shrink to
    // nothing.
    centred->addWidget(column, 1);
    centred->addStretch(0);
    pageLayout->addLayout(centred);
    // Takes the spare height, so the column stays at the top of a tall window.
    pageLayout->addStretch(1);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(padding, padding, padding, padding);
    columnLayout->setSpacing(columnSpacing);

    QLabel *title = Labels::plain(QStringLiteral("App Store Connect"), column);
    title->setFont(Fonts::style(TextStyle::LargeTitle, QFont::Bold));
    columnLayout->addWidget(title);

    m_card = new GlassCard(QStringLiteral("API-Key hinterlegen (.p8 + Secret)"), "key.fill", nullptr, column);
    columnLayout->addWidget(m_card);
    QVBoxLayout *cardLayout = m_card->contentLayout();

    auto *fields = new QFormLayout;
    fields->setVerticalSpacing(rowSpacing);
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Each field is given the getter, setter and change signal of one store value. The signal is
    // needed because remove() and applyChosenKeyFile() write to the store alone, not to the field.
    m_keyID = boundLineEdit(Binding<QString>::of(&m_store, &ASCCredentialsStore::keyID, &ASCCredentialsStore::setKeyID,
                                              &ASCCredentialsStore::keyIDChanged),
                         QStringLiteral("z. B. 2X9R4HXF34"), m_card);
    m_issuerID = boundLineEdit(Binding<QString>::of(&m_store, &ASCCredentialsStore::issuerID,
                                                 &ASCCredentialsStore::setIssuerID, &ASCCredentialsStore::issuerIDChanged),
                            QStringLiteral("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"), m_card);
    m_p8Path = boundLineEdit(Binding<QString>::of(&m_store, &ASCCredentialsStore::p8Path, &ASCCredentialsStore::setP8Path,
                                               &ASCCredentialsStore::p8PathChanged),
                          QStringLiteral("~/.appstoreconnect/private_keys/AuthKey_XXXX.p8"), m_card);
    m_choose = new QPushButton(QStringLiteral("Datei wählen…"), m_card);
    connect(m_choose, &QPushButton::clicked, this, &ConnectionView::chooseKeyFile);
    // A form row has room for one field item, so the path and its button share a nested layout.
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_p8Path, 1);
    pathRow->addWidget(m_choose);
    fields->addRow(Labels::plain(QStringLiteral("Key-ID"), m_card), m_keyID);
    fields->addRow(Labels::plain(QStringLiteral("Issuer-ID"), m_card), m_issuerID);
    fields->addRow(Labels::plain(QStringLiteral("p8-Pfad"), m_card), pathRow);
    cardLayout->addLayout(fields);

    m_note = captionText(
        QStringLiteral("Die .p8-Datei bleibt auf der Platte, Key- und Issuer-ID landen in der Keychain."), m_card);
    cardLayout->addWidget(m_note);

    auto *help = new QVBoxLayout;
    help->setSpacing(helpSpacing);
    m_help = captionText(QStringLiteral("Key-ID und Issuer-ID findest du in App Store Connect unter Benutzer und Zugriff, "
                                        "Integrationen, Team-Schlüssel. Die Issuer-ID steht oben auf der Seite, die Key-ID "
                                        "in der Zeile des Schlüssels, und die .p8 lädst du dort einmalig herunter."),
                         m_card);
    help->addWidget(m_help);
    // Without a valid address no label is made and m_consoleLink stays null; applyColours() and
    // users of consoleLink() have to allow for that.
    if (AppStoreConnectWebsite::apiKeysPage().isValid()) {
        // Gets its text in applyColours(), since the link's colour is part of the markup.
        m_consoleLink = new QLabel(m_card);
        m_consoleLink->setTextFormat(Qt::RichText);
        m_consoleLink->setFont(Fonts::style(TextStyle::Caption));
        m_consoleLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // QLabel opens no links by itself unless told to, so the click arrives here. The address
        // is formed anew instead of being taken from the markup, and a failed opening is reported
        // at the link.
        connect(m_consoleLink, &QLabel::linkActivated, this, [this] {
            const QUrl page = AppStoreConnectWebsite::apiKeysPage();
            if (!m_desktop.openUrl(page))
                ClickNotice::show(m_consoleLink, Desktop::cannotOpenMessage(page));
        });
        help->addWidget(m_consoleLink, 0, Qt::AlignLeft);
    }
    cardLayout->addLayout(help);

    auto *actions = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("In Keychain speichern"), m_card);
    connect(m_save, &QPushButton::clicked, this, &ConnectionView::save);
    m_configured = new SymbolLabel("checkmark.circle.fill", QStringLiteral("hinterlegt"), m_card);
    // A failed save is told beside the button, in place of "hinterlegt"; the values stay
    // in memory as typed.
    m_saveError = captionText(Labels::boundedMessage(m_store.saveError()), m_card);
    // The text set here is the store's error at construction; later ones come through
    // saveErrorChanged.
    Labels::makeMessage(m_saveError); // the keychain service's own text may be long
    m_remove = new QPushButton(QStringLiteral("Entfernen"), m_card);
    connect(m_remove, &QPushButton::clicked, this, &ConnectionView::remove);
    actions->addWidget(m_save);
    actions->addWidget(m_configured);
    // The message takes the free width while it is shown. When it is hidden, the stretch after it
    // keeps "Entfernen" at the right edge.
    actions->addWidget(m_saveError, 1);
    actions->addStretch(0);
    actions->addWidget(m_remove);
    cardLayout->addLayout(actions);
    // Separate from the signals connected below because the label's text has to change as well as
    // its visibility.
    connect(&m_store, &ASCCredentialsStore::saveErrorChanged, this, [this] {
        m_saveError->setText(Labels::boundedMessage(m_store.saveError()));
        updateActions();
    });

    // Comes after the page's layout is filled: QScrollArea wants the layout in place before the
    // widget is handed over.
    scroll->setWidget(page);
    // The list is deduced as one pointer type, so a signal added here must have the same signature
    // as the others.
    for (const auto changed :
         {&ASCCredentialsStore::keyIDChanged, &ASCCredentialsStore::issuerIDChanged, &ASCCredentialsStore::p8PathChanged,
          &ASCCredentialsStore::storedChanged, &ASCCredentialsStore::loaded})
        connect(&m_store, changed, this, &ConnectionView::updateActions);
    // Values already in the store send no signal, so the first state is set by hand. The colour
    // pass must follow the creation of the widgets, which it uses without null checks except for
    // the link.
    updateActions();
    applyColours();
}

void ConnectionView::chooseKeyFile()
{
    openKeyFileChooser(m_store, this);
}

void ConnectionView::applyChosenKeyFile(ASCCredentialsStore &store, const QString &path)
{
    const QFileInfo file(path);
    // A relative path is resolved against the current directory, so the stored one no longer
    // depends on it.
    store.setP8Path(file.absoluteFilePath());
    // Drops only the last suffix: "AuthKey_AB12.p8" gives "AuthKey_AB12", and cutting the prefix
    // leaves "AB12".
    const QString name = file.completeBaseName();
    // A key ID already entered is kept, even when the file name suggests another.
    if (store.keyID().isEmpty() && name.startsWith(keyFilePrefix))
        store.setKeyID(name.mid(keyFilePrefix.size()));
}

void ConnectionView::save()
{
    // The statuses are loaded again with the values in memory, whether the save worked or not.
    // The page may be closed before the secret store is done: then nothing follows.
    onResult(m_store.save(), this, [this](const std::optional<KeychainError> &) {
        // Calling an empty std::function would throw, so a page made without a callback skips
        // this. The error passed in goes unused because its message reaches the label through
        // saveErrorChanged.
        if (m_loadStatuses)
            m_loadStatuses();
    });
}

void ConnectionView::remove()
{
    m_store.removeStored();
    // Emptying the two IDs also disables saving, through updateActions(). The path is left as it
    // is, so the same file need not be chosen again.
    m_store.setKeyID(QString());
    m_store.setIssuerID(QString());
}

void ConnectionView::updateActions()
{
    // Both IDs are required, while an empty path does not block saving: key ID "AB12" with no
    // issuer ID leaves the button disabled.
    m_save->setEnabled(!m_store.keyID().isEmpty() && !m_store.issuerID().isEmpty());
    m_remove->setEnabled(m_store.isConfigured());
    // The message text itself is the failure flag, so the mark and the error are never shown
    // together.
    const bool failed = !m_store.saveError().isEmpty();
    // "hinterlegt" only for what the secret store holds: values typed and not yet saved,
    // or not read back, are not.
    m_configured->setVisible(m_store.isStored() && !failed);
    m_saveError->setVisible(failed);
}

void ConnectionView::changeEvent(QEvent *event)
{
    // The base class handles the event first; the colours are then read from the palette already
    // in force.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// Safe to repeat: each call sets every colour afresh and rebuilds the link's markup. The address
// is escaped for HTML there because it sits inside a quoted attribute.
void ConnectionView::applyColours()
{
    Labels::setColour(m_note, Colors::secondaryLabel(this));
    Labels::setColour(m_help, Colors::secondaryLabel(this));
    Labels::setColour(m_saveError, Colors::red());
    m_configured->setColour(Colors::accent(this));
    // Rich text takes its link colour when the text is set.
    if (m_consoleLink)
        m_consoleLink->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2\">App Store Connect öffnen</a>")
                                   .arg(AppStoreConnectWebsite::apiKeysPage().toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                        Colors::accent(this).name()));
    ButtonColours::prominent(m_save);
    ButtonColours::destructive(m_remove);
}

} // namespace tsn
