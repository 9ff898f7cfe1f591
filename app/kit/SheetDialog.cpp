/*
 * Lays out a window-modal dialog as a header above an empty body layout that the sheet's owner
 * fills. Both constructors go through build(), where the presence of an icon decides the kind of
 * close button and whether applyStyle() has symbols to colour. Fonts and colours are set only in
 * applyStyle(), which runs once at the end of build() and again whenever event() sees the palette
 * or application font change.
 */
#include "app/kit/Labels.h"
#include "app/kit/SheetDialog.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int headerMargin = 16;
constexpr int headerSpacing = 12;
constexpr int titleCaptionSpacing = 2;
} // namespace

SheetDialog::SheetDialog(Symbol icon, const QString &title, const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    build(icon, title, caption);
}

SheetDialog::SheetDialog(const QString &title, QWidget *parent) : QDialog(parent)
{
    build(std::nullopt, title, std::nullopt);
}

void SheetDialog::build(std::optional<Symbol> icon, const QString &title, std::optional<QString> caption)
{
    // Blocks input to the parent window and its ancestors, while unrelated windows stay usable.
    setWindowModality(Qt::WindowModal);

    m_header = new QWidget(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(headerMargin, headerMargin, headerMargin, headerMargin);
    row->setSpacing(headerSpacing);

    if (icon) {
        // The colour is left invalid here; applyStyle() supplies the accent before build()
        // returns.
        m_icon = new SymbolView(*icon, QColor(), Symbols::sizeFor(Fonts::style(TextStyle::Title2)), m_header);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }

    auto *texts = new QVBoxLayout;
    texts->setSpacing(titleCaptionSpacing);
    m_title = new QLabel(title, m_header);
    // Without this QLabel would guess the format, and a title containing markup would be rendered
    // instead of shown as typed.
    m_title->setTextFormat(Qt::PlainText);
    texts->addWidget(m_title);
    if (caption) {
        // Passes through the same bounding as setCaption(), so first and later captions are
        // treated alike.
        m_caption = new QLabel(Labels::boundedMessage(*caption), m_header);
        m_caption->setTextFormat(Qt::PlainText);
        m_caption->setWordWrap(true);
        texts->addWidget(m_caption);
    }
    // The stretch gives the texts all spare width, which pushes the close button to the trailing
    // edge.
    row->addLayout(texts, 1);

    // Escape rejects the dialog, as this button does.
    if (icon) {
        auto *close = new QToolButton(m_header);
        close->setAutoRaise(true);
        // Clicking the symbol button does not take the keyboard focus away from the sheet's
        // content.
        close->setFocusPolicy(Qt::NoFocus);
        close->setToolTip(QStringLiteral("Schließen"));
        close->setAccessibleName(QStringLiteral("Schließen"));
        m_closeButton = close;
    } else {
        auto *close = new QPushButton(QStringLiteral("Schließen"), m_header);
        close->setAutoDefault(false); // Return is for the sheet's content
        m_closeButton = close;
    }
    connect(m_closeButton, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    // The header brings its own margins, so the outer layout adds none and body content can reach
    // the dialog's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    layout->addLayout(m_body, 1);

    // Needs m_title and m_closeButton to be set; the icon and caption may be null.
    applyStyle();
}

// Does nothing in the plain header, where m_icon stays null.
void SheetDialog::setIcon(Symbol icon)
{
    if (m_icon)
        m_icon->setSymbol(icon);
}

void SheetDialog::setTitle(const QString &title) { m_title->setText(title); }

void SheetDialog::setCaption(const QString &caption)
{
    if (m_caption)
        m_caption->setText(Labels::boundedMessage(caption));
}

bool SheetDialog::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationFontChange)
        applyStyle();
    // The event still goes to QDialog, which does its own handling of it.
    return QDialog::event(event);
}

void SheetDialog::applyStyle()
{
    // Colours and fonts follow the palette and the application font.
    m_title->setFont(Fonts::style(TextStyle::Headline));
    if (m_caption) {
        m_caption->setFont(Fonts::style(TextStyle::Caption));
        // Starts from the label's own palette and replaces one role, leaving its other colours
        // alone.
        QPalette captionPalette = m_caption->palette();
        captionPalette.setColor(QPalette::WindowText, Colors::secondaryLabel(this));
        m_caption->setPalette(captionPalette);
    }
    if (m_icon) {
        const int symbolSize = Symbols::sizeFor(Fonts::style(TextStyle::Title2));
        m_icon->setSymbolSize(symbolSize);
        m_icon->setColour(Colors::accent(this));
        // An icon in the header means that the close button is the symbol button. The colour is
        // baked into the icon, so it must be made anew on each restyle.
        m_closeButton->setIcon(Symbols::icon("xmark.circle.fill", Colors::secondaryLabel(this), symbolSize));
        m_closeButton->setIconSize(QSize(symbolSize, symbolSize));
    }
}

} // namespace tsn
