#include "app/media/UploadMenuButton.h"

#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/runs/ActivitySpinner.h"
#include "core/LocaleDisplayName.h"

#include <QEvent>
#include <QMenu>

namespace tsn {

namespace {

const QString labelText = QStringLiteral("Nach ASC");

// The symbol in the label colour of the enabled button, whatever state the button is in
// now: the style greys it while the button is disabled, and a symbol drawn grey would
// stay grey once the button is enabled again.
QIcon uploadIcon(const QWidget *button)
{
    return Symbols::icon("icloud.and.arrow.up", button->palette().color(QPalette::Active, QPalette::WindowText), 16);
}

} // namespace

UploadMenuButton::UploadMenuButton(QWidget *parent)
    : QToolButton(parent), m_menu(new QMenu(this)), m_spinner(new ActivitySpinner(14, this))
{
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMenu(m_menu);
    setAccessibleName(labelText);
    setToolTip(QStringLiteral("Lädt die nummerierte Auswahl in Badge-Reihenfolge direkt über die API nach App "
                              "Store Connect. Über das Menü nur die aktuelle Sprache."));
    setMinimumHeight(26);
    m_spinner->hide();
    connect(this, &QToolButton::clicked, this, [this] { Q_EMIT uploadRequested(std::nullopt); });
    applyLabel();
    rebuildMenu();
}

void UploadMenuButton::setLocale(const QString &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    rebuildMenu();
}

void UploadMenuButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    applyLabel();
}

QList<QAction *> UploadMenuButton::menuActions() const
{
    return m_menu->actions();
}

void UploadMenuButton::rebuildMenu()
{
    m_menu->clear();
    connect(m_menu->addAction(QStringLiteral("Alle Sprachen hochladen")), &QAction::triggered, this,
            [this] { Q_EMIT uploadRequested(std::nullopt); });
    if (m_locale.isEmpty())
        return;
    connect(m_menu->addAction(Labels::plainActionText(QStringLiteral("Nur ") + localeDisplayName(m_locale)
                                                      + QStringLiteral(" hochladen"))),
            &QAction::triggered, this, [this, locale = m_locale] { Q_EMIT uploadRequested(locale); });
}

void UploadMenuButton::applyLabel()
{
    if (m_busy) {
        // Keep the width of the label the spinner stands in for.
        setMinimumWidth(sizeHint().width());
        setText(QString());
        setIcon(QIcon());
    } else {
        setText(labelText);
        setIcon(uploadIcon(this));
        setMinimumWidth(0);
    }
    m_spinner->setVisible(m_busy);
    resizeEvent(nullptr);
}

void UploadMenuButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && !m_busy)
        setIcon(uploadIcon(this));
    QToolButton::changeEvent(event);
}

void UploadMenuButton::resizeEvent(QResizeEvent *event)
{
    if (event)
        QToolButton::resizeEvent(event);
    // Centred on the label's part, left of the menu arrow.
    const int arrow = 16;
    const QSize size = m_spinner->sizeHint();
    m_spinner->setGeometry((width() - arrow - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                           size.height());
}

} // namespace tsn
