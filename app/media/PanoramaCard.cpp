/*
 * Shows one panorama as a painted image area above a row of labels and buttons. The area holds no
 * picture state of its own: it paints from the card's image, selection and unreadable flag, so
 * whoever changes those must call update() on it. loadImage() asks the cache and remembers the
 * key, and the cache's imageReady signal for that key leads back into loadImage() to fetch the
 * result. Clicks leave through the callbacks in Actions, directly for the image and through the
 * event loop for the buttons.
 */
#include "app/media/PanoramaCard.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/kit/WidgetClick.h"
#include "app/media/ThumbnailCache.h"
#include "app/media/UnreadableImageMark.h"
#include "app/runs/ActivitySpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsn {

namespace {

constexpr qreal cornerRadius = 10;
// What the image is decoded to fit: the widest card, 560 points, by the area's height.
constexpr QSize decodePoints(560, PanoramaCard::imageHeight);

} // namespace

// The rounded image area; a click anywhere in it toggles the panorama.
class PanoramaImageArea : public QWidget {
public:
    explicit PanoramaImageArea(PanoramaCard &card) : QWidget(&card), m_card(card)
    {
        setFixedHeight(PanoramaCard::imageHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Half a point of inset keeps the antialiased edge of the fill inside the widget.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath rounded;
        rounded.addRoundedRect(area, cornerRadius, cornerRadius);
        painter.fillPath(rounded, Colors::quaternaryLabel(this));
        if (!m_card.m_image.isNull()) {
            // The whole image is fitted, never cropped. In a 560 point wide card the area is 559
            // by 219, so a 2000 by 500 image is drawn 559 by 139.75 and centred, with the fill
            // showing above and below.
            const QSizeF shown = QSizeF(m_card.m_image.size()).scaled(area.size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(), shown);
            target.moveCenter(area.center());
            painter.save();
            // The clip rounds the image's corners; restore() lifts it again so that it does not
            // cut into the outline drawn last.
            painter.setClipPath(rounded);
            painter.drawImage(target, m_card.m_image);
            painter.restore();
        } else if (m_card.m_unreadable) {
            UnreadableImageMark::paint(painter, area, 40, this);
        }
        QColor outline = m_card.m_selected ? Colors::accent(this) : Colors::secondaryLabel(this);
        const qreal width = m_card.m_selected ? 3 : 1;
        if (!m_card.m_selected)
            outline.setAlphaF(0.25f * outline.alphaF());
        painter.setPen(QPen(outline, width));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half its width is the inset that keeps it inside: the 3
        // point outline at inset 1.5 covers points 0 to 3.
        const qreal inset = width / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    }

    void resizeEvent(QResizeEvent *) override
    {
        // The spinner is in no layout, so it is centred by hand whenever the area changes size.
        QWidget *spinner = m_card.m_spinner;
        spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // An ignored press travels on to the parent widget.
        if (!m_click.press(event))
            event->ignore();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The callback may be unset, and calling an empty std::function would throw.
        if (m_click.release(event, *this) && m_card.m_actions.onToggle)
            m_card.m_actions.onToggle();
    }

    // A press begun before the area was hidden must not count towards a click afterwards.
    void hideEvent(QHideEvent *) override { m_click.reset(); }

private:
    PanoramaCard &m_card;
    WidgetClick m_click;
};

// Builds the widgets first and fills in the state last. m_edit stays null when the card is not
// editable, which button() passes on to its caller.
PanoramaCard::PanoramaCard(QString wideURL, int sliceCount, std::optional<QString> badge, bool selected,
                           bool editable, Actions actions, ThumbnailCache &cache, QWidget *parent)
    : QWidget(parent), m_wideURL(std::move(wideURL)), m_actions(std::move(actions)), m_cache(cache)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_imageArea = new PanoramaImageArea(*this);
    m_imageArea->setAccessibleName(QStringLiteral("Panorama"));
    m_spinner = new ActivitySpinner(16, m_imageArea);
    m_spinner->setColour(Colors::secondaryLabel(this));
    column->addWidget(m_imageArea);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    const QFont caption = Fonts::style(TextStyle::Caption);
    // This and the labels below are created without a parent; they become children of the card
    // when the row is added to the column.
    m_symbol = new SymbolView("rectangle.split.3x1", Colors::secondaryLabel(this), Symbols::sizeFor(caption));
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_count = new QLabel(QStringLiteral("Panorama · %1 Streifen").arg(sliceCount));
    m_count->setFont(caption);
    QPalette palette = m_count->palette();
    palette.setColor(QPalette::WindowText, Colors::secondaryLabel(this));
    m_count->setPalette(palette);
    row->addWidget(m_count, 0, Qt::AlignVCenter);

    m_badge = new QLabel;
    m_badge->setFont(Fonts::style(TextStyle::Caption2, QFont::Bold));
    m_badge->setToolTip(QStringLiteral("Upload-Positionen der Streifen"));
    // The height is fixed so that a radius of half of it gives round ends: a text height of 14
    // makes the badge 18 high with a radius of 9.
    const int badgeHeight = QFontMetrics(m_badge->font()).height() + 4;
    m_badge->setFixedHeight(badgeHeight);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: %2px; "
                                          "padding: 0px 7px; }")
                               .arg(Colors::accent(this).name())
                               .arg(badgeHeight / 2));
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_preview = addIconButton(QStringLiteral("preview"), "magnifyingglass", QStringLiteral("Panorama groß ansehen"),
                              m_actions.onPreview);
    row->addWidget(m_preview);
    if (editable) {
        m_edit = addIconButton(QStringLiteral("edit"), "pencil", QStringLiteral("Claims und Farben bearbeiten"),
                               m_actions.onEdit);
        row->addWidget(m_edit);
    }
    m_delete = addIconButton(QStringLiteral("delete"), "trash", QStringLiteral("Panorama löschen (alle Streifen)"),
                             m_actions.onDelete);
    row->addWidget(m_delete);
    column->addLayout(row);

    // The signal arrives for other cards' images too, so only the key last asked for is acted on.
    // With the card as context, the connection ends when the card is destroyed.
    connect(&cache, &ThumbnailCache::imageReady, this, [this](const QString &key) {
        if (key == m_imageKey)
            loadImage();
    });
    // Must come after the row is in the column: until then the badge has no parent, and making it
    // visible would open it as a window of its own.
    setState(badge, selected);
    loadImage();
}

QAbstractButton *PanoramaCard::addIconButton(const QString &name, Symbol symbol, const QString &help,
                                             std::function<void()> action)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol, Colors::secondaryLabel(this), 14));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(help);
    button->setAccessibleName(help);
    // Queued: deleting reloads the library, which rebuilds this card.
    connect(button, &QToolButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    }, Qt::QueuedConnection);
    return button;
}

void PanoramaCard::setState(const std::optional<QString> &badge, bool selected)
{
    m_badge->setVisible(badge.has_value());
    m_badge->setText(badge.value_or(QString()));
    m_selected = selected;
    m_imageArea->update();
    m_symbol->setColour(m_selected ? Colors::accent(this) : Colors::secondaryLabel(this));
}

std::optional<QString> PanoramaCard::badge() const
{
    // isHidden() reports only an explicit hide, whereas isVisible() would also be false while the
    // card itself is not on screen yet.
    if (m_badge->isHidden())
        return std::nullopt;
    return m_badge->text();
}

QAbstractButton *PanoramaCard::button(const QString &name) const
{
    if (name == QLatin1String("preview"))
        return m_preview;
    if (name == QLatin1String("edit"))
        return m_edit;
    if (name == QLatin1String("delete"))
        return m_delete;
    return nullptr;
}

// Runs once at construction and again on each matching imageReady. Exactly one of three things
// results for a non-empty path: a picture, the unreadable mark, or the spinner while waiting.
void PanoramaCard::loadImage()
{
    if (m_wideURL.isEmpty())
        return;
    // The size is asked for in device pixels: at a ratio of 2, 560 by 220 points become 1120 by
    // 440.
    const ThumbnailCache::Lookup lookup = m_cache.request(m_wideURL, decodePoints * devicePixelRatio(), this);
    m_imageKey = lookup.key;
    // Until the file's new picture is there, the old one stays.
    if (!lookup.image.isNull())
        m_image = lookup.image;
    // A failure counts only while there is nothing to show; if a reload fails, the earlier picture
    // stays without a mark.
    m_unreadable = m_image.isNull() && lookup.failed;
    m_spinner->setVisible(m_image.isNull() && !m_unreadable);
    m_imageArea->update();
}

} // namespace tsn
