/*
 * Shows one screenshot as a card whose contents are read from the model under the image's file
 * name. User input is written to the model, and the model's signals lead back to follow() for the
 * visible state and to followFocus() for the keyboard focus. Whether the image can be framed is
 * asked once, in the constructor, and decides which widgets exist. The code that touches the mark
 * and the headline fields therefore has to check for that first. When the answer changes,
 * isCurrent() reports it; the card does not rebuild itself.
 */
#include "app/marketing/ComposerImageCard.h"

#include "app/kit/BoundLineEdit.h"
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/marketing/ComposerControls.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/marketing/ThumbImage.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsn {

namespace {

constexpr QSize thumbnailSize(40, 74);
constexpr qreal thumbnailRadius = 6;
constexpr qreal cardRadius = 8;

// Shared by the thumbnail's mask and the placeholder painted behind it, so that their corners
// match.
QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The thumbnail on a rounded placeholder of the same shape, which shows while the image
// loads and where it is narrower than the frame.
class ThumbnailFrame : public QWidget {
public:
    ThumbnailFrame(const QString &path, QWidget *parent) : QWidget(parent), m_image(new ThumbImage(path, this))
    {
        // The fixed size must be set first: the image's geometry and its mask are both taken from
        // rect(), which is 40 by 74 only after this line.
        setFixedSize(thumbnailSize);
        m_image->setGeometry(rect());
        m_image->setMask(QRegion(roundedPath(QRectF(rect()), thumbnailRadius).toFillPolygon().toPolygon()));
        // Clicks pass through the image to the frame, which does not handle them either, so they
        // reach the card and select it as the preview.
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    ThumbImage *image() const { return m_image; }

protected:
    // Qt paints a parent before its children, so the placeholder lies under the image.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::quaternaryLabel(this));
        painter.drawPath(roundedPath(QRectF(rect()), thumbnailRadius));
    }

private:
    ThumbImage *m_image;
};

SymbolView *sign(Symbol symbol, const QString &help, QWidget *parent)
{
    auto *view = new SymbolView(symbol, Colors::accent(parent), Symbols::sizeFor(Fonts::style(TextStyle::Caption2)), parent);
    view->setToolTip(help);
    return view;
}

QToolButton *smallBorderless(Symbol symbol, const QString &help, QWidget *parent)
{
    QToolButton *button = ComposerControls::borderlessButton(parent);
    const QFont font = Fonts::style(TextStyle::Caption2);
    button->setFont(font);
    // The symbol's size comes from the same font as the button's text, so the two stay in
    // proportion.
    button->setIcon(Symbols::icon(symbol, Colors::accent(parent), Symbols::sizeFor(font)));
    button->setToolTip(help);
    return button;
}

} // namespace

// The members are initialised in the order of their declaration, and m_missingFrame relies on it:
// it reads m_frameable, and asks the model for a missing frame only when the image cannot be
// framed.
ComposerImageCard::ComposerImageCard(MarketingComposerModel &model, const QString &path, QWidget *parent)
    : QWidget(parent), m_model(model), m_path(path), m_name(QFileInfo(path).fileName()),
      m_frameable(model.isFrameable(path)), m_missingFrame(m_frameable ? std::nullopt : model.missingFrame(path))
{
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);

    auto *frame = new ThumbnailFrame(path, this);
    m_thumbnail = frame->image();
    row->addWidget(frame, 0, Qt::AlignTop);

    auto *column = new QWidget(this);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    // Eliding in the middle keeps the start of the file name and its extension readable.
    m_nameLabel = new ElidedLabel(m_name, Qt::ElideMiddle, column);
    Labels::setStyle(m_nameLabel, Fonts::style(TextStyle::Caption2), Colors::secondaryLabel(this));
    titleRow->addWidget(m_nameLabel, 1);
    m_ownBackground = sign("paintbrush.fill", QStringLiteral("Eigener Hintergrund"), column);
    m_ownFont = sign("textformat", QStringLiteral("Eigene Schrift"), column);
    titleRow->addWidget(m_ownBackground);
    titleRow->addWidget(m_ownFont);
    m_outside = ComposerControls::label(OutsideChange::changedOutsideMark(), TextStyle::Caption2, Colors::orange(),
                                        column);
    titleRow->addWidget(m_outside);
    columnLayout->addLayout(titleRow);
    if (m_frameable) {
        buildFields(column);
    } else {
        // A device whose frame is missing here is named, so that the user knows which to get.
        const std::optional<QString> &device = m_missingFrame;
        const QString text = device ? QStringLiteral("Geräterahmen fehlt (%1)").arg(*device)
                                    : QStringLiteral("kein rahmbares Format");
        m_unframeable = ComposerControls::label(text, TextStyle::Caption,
                                                device ? Colors::orange() : Colors::secondaryLabel(this), column);
        m_unframeable->setWordWrap(true);
        columnLayout->addWidget(m_unframeable);
    }
    // Takes up spare height, so the fields stay at the top when the card is taller than its
    // contents.
    columnLayout->addStretch(1);
    row->addWidget(column, 1);
    row->addSpacing(20);

    if (m_frameable) {
        m_mark = new QToolButton(this);
        m_mark->setAutoRaise(true);
        m_mark->setCursor(Qt::PointingHandCursor);
        m_mark->setToolTip(QStringLiteral("Dieses Bild als Marketing-Bild erzeugen"));
        m_mark->setAccessibleName(QStringLiteral("Dieses Bild als Marketing-Bild erzeugen"));
        const int size = Symbols::sizeFor(Fonts::style(TextStyle::Title3));
        // follow() reads this size back from the button when it makes a new icon, so it must be
        // set before the first follow().
        m_mark->setIconSize(QSize(size, size));
        // The button is 12 pixels larger than its icon, which leaves 6 on each side.
        m_mark->setFixedSize(size + 12, size + 12);
        // The mark's state is looked up at the moment of the click, not captured when the card is
        // built, so the model gets the current one.
        connect(m_mark, &QToolButton::clicked, this,
                [this] { m_model.toggleMark(m_name, m_model.frameOn().value(m_name, false)); });
        row->addWidget(m_mark, 0, Qt::AlignTop);
    }

    using M = MarketingComposerModel;
    // These signals do not say which image changed, so each card reads its own state again
    // whenever one arrives.
    for (const auto changed : {&M::frameOnChanged, &M::headlinesChanged, &M::previewFileChanged,
                               &M::bgOverridesChanged, &M::textOverridesChanged, &M::changedOutsideChanged})
        connect(&m_model, changed, this, &ComposerImageCard::follow);
    connect(&m_model, &M::focusedFieldChanged, this, &ComposerImageCard::followFocus);
    // Runs last because it uses the signs, the mark and the field rows made above.
    follow();
}

// Called only for frameable images. The column must already have its QVBoxLayout, because the cast
// below is unchecked; the constructor installs it first.
void ComposerImageCard::buildFields(QWidget *column)
{
    auto *layout = static_cast<QVBoxLayout *>(column->layout());
    MarketingComposerModel *model = &m_model;
    const QString name = m_name;
    // Makes the binding for one headline line, 0 or 1: how to read it, how to write it and how to
    // hear of changes. The functions capture the model pointer and a copy of the name, not the
    // card, so they depend only on the model staying alive.
    const auto line = [model, name](int index) {
        return Binding<QString>([model, name, index] { return model->headlineLine(name, index); },
                                [model, name, index](const QString &text) { model->setHeadlineLine(name, index, text); },
                                [model](QObject *context, std::function<void()> onChange) {
                                    return QObject::connect(model, &MarketingComposerModel::headlinesChanged, context,
                                                            std::move(onChange));
                                });
    };
    m_first = boundLineEdit(line(0), QStringLiteral("Headline …"), column);
    m_first->setAccessibleName(QStringLiteral("Headline"));
    // Only the first field is watched, so focus in the second line does not set the model's
    // focusedField.
    m_first->installEventFilter(this);
    layout->addWidget(m_first);

    // The second field and its remove button share a row widget, so follow() shows or hides them
    // together.
    m_secondRow = new QWidget(column);
    auto *secondLayout = new QHBoxLayout(m_secondRow);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    secondLayout->setSpacing(4);
    m_second = boundLineEdit(line(1), QStringLiteral("2. Zeile …"), m_secondRow);
    m_second->setAccessibleName(QStringLiteral("2. Zeile"));
    secondLayout->addWidget(m_second, 1);
    m_removeLine = smallBorderless("minus.circle", QStringLiteral("Zweite Zeile entfernen"), m_secondRow);
    m_removeLine->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_removeLine->setAccessibleName(QStringLiteral("Zweite Zeile entfernen"));
    connect(m_removeLine, &QToolButton::clicked, this, [this] { m_model.removeSecondHeadlineLine(m_name); });
    secondLayout->addWidget(m_removeLine);
    layout->addWidget(m_secondRow);

    m_addLine = smallBorderless("plus.circle",
                                QStringLiteral("Zweite Headline-Zeile mit eigener Länge hinzufügen (harter Umbruch)"),
                                column);
    m_addLine->setText(QStringLiteral("Zeile"));
    // Adding a line only tells the model. The row appears when follow() next asks whether there is
    // a second line.
    connect(m_addLine, &QToolButton::clicked, this, [this] { m_model.addSecondHeadlineLine(m_name); });
    layout->addWidget(m_addLine, 0, Qt::AlignLeft);
}

// Compares the model's present answers with those stored at construction. If a missing device
// frame has since become available, the image is now frameable while m_frameable is still false,
// so the card is out of date. For frameable images the missing frame is not compared, as none was
// stored.
bool ComposerImageCard::isCurrent() const
{
    const bool frameable = m_model.isFrameable(m_path);
    return frameable == m_frameable && (frameable || m_model.missingFrame(m_path) == m_missingFrame);
}

bool ComposerImageCard::isSelected() const { return m_model.previewFile() == m_name; }

void ComposerImageCard::follow()
{
    m_ownBackground->setVisible(m_model.bgOverrides().contains(m_name));
    m_ownFont->setVisible(m_model.hasOwnTextStyle(m_name));
    m_outside->setVisible(m_model.imageChangedOutside(m_name));
    if (m_frameable) {
        // An image without an entry counts as unmarked.
        const bool marked = m_model.frameOn().value(m_name, false);
        const int size = m_mark->iconSize().width();
        m_mark->setIcon(marked ? Symbols::icon("checkmark.circle.fill", Colors::accent(this), size)
                               : Symbols::icon("circle", Colors::secondaryLabel(this), size));
        const bool second = m_model.hasSecondHeadlineLine(m_name);
        m_secondRow->setVisible(second);
        // The add button and the second row exclude each other, which limits a card to two lines.
        m_addLine->setVisible(!second);
    }
    // The background depends on the selection, which no child widget reflects, so a repaint has to
    // be requested here.
    update();
}

// Brings the field's keyboard focus in line with the model. The hasFocus() checks end the loop
// with eventFilter(): setting the focus sends FocusIn, which writes the same name to the model,
// and a further call then finds nothing to do. Cards without fields leave at once.
void ComposerImageCard::followFocus()
{
    if (!m_first)
        return;
    const bool focused = m_model.focusedField() == m_name;
    if (focused && !m_first->hasFocus())
        m_first->setFocus(Qt::OtherFocusReason);
    else if (!focused && m_first->hasFocus())
        m_first->clearFocus();
}

// Reports the first field's focus to the model. On FocusOut the model is cleared only if it still
// names this card. When the model moves from "a.png" to "b.png", card a drops its focus, but
// focusedField is already "b.png" and must not be erased. The event is only observed, so the field
// still handles it itself.
bool ComposerImageCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_first) {
        if (event->type() == QEvent::FocusIn) {
            m_model.setFocusedField(m_name);
        } else if (event->type() == QEvent::FocusOut && m_model.focusedField() == m_name) {
            m_model.setFocusedField(std::nullopt);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComposerImageCard::mousePressEvent(QMouseEvent *event)
{
    // A press that is not taken goes to QWidget, which ignores it, so that the parent can receive
    // it.
    if (!m_click.press(event))
        QWidget::mousePressEvent(event);
}

void ComposerImageCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The members are used again after choosePreview() returns, so nothing that call sets off may
    // delete the card directly; deleteLater() would be fine.
    if (m_click.release(event, *this))
        m_model.choosePreview(m_name, m_frameable);
    QWidget::mouseReleaseEvent(event);
}

void ComposerImageCard::hideEvent(QHideEvent *event)
{
    // A card hidden between press and release may never see the release, so the started click is
    // dropped here.
    m_click.reset();
    QWidget::hideEvent(event);
}

void ComposerImageCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    const QColor tint = Colors::accent(this);
    QColor fill = selected ? tint : QColor(Qt::gray);
    fill.setAlphaF(selected ? 0.12f : 0.06f);
    // The inset is half of the 1.5 pixel pen. A stroke is centred on its path, so it covers 0 to
    // 1.5 pixels from the edge and is not cut off. The unselected card has the same shape without
    // an outline, so selecting it does not shift anything.
    const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(selected ? QPen(tint, 1.5) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, cardRadius, cardRadius);
}

} // namespace tsn
