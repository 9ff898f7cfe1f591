/*
 * Pages through a list of image files in a dialog: the sheet holds the list and the index, and one
 * page widget is reused for each image. Paging and disk changes both rebuild the list from the
 * requested files and bring header and chevrons up to date. They differ in the last step: paging
 * gives the page a new file to slide in, a disk change makes it look at the same file again. The
 * page asks the thumbnail cache for a picture and asks again once the cache announces the key it
 * waits for.
 */
#include "app/media/ScreenshotPreviewSheet.h"

#include "app/kit/ClickNotice.h"
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/media/ThumbnailCache.h"
#include "app/platform/Desktop.h"
#include "app/platform/FolderWatcher.h"
#include "app/media/UnreadableImageMark.h"
#include "app/runs/ActivitySpinner.h"

#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tsn {

// One page: the image fitted into the page, sliding in from the side of the last move.
class PreviewPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal slide READ slide WRITE setSlide)
public:
    PreviewPage(ThumbnailCache &cache, QWidget *parent) : QWidget(parent), m_cache(cache), m_spinner(new ActivitySpinner(24, this))
    {
        // The cache is shared, so the signal may be about another image or another size; only the
        // key of this page's last request counts. refresh() then repeats the request to fetch the
        // picture.
        connect(&cache, &ThumbnailCache::imageReady, this, [this](const QString &key) {
            if (key == m_key)
                refresh();
        });
    }

    void display(const QString &url, bool forward)
    {
        // Everything known about the previous file is dropped before refresh(), or its picture
        // would stay under the new name while the new one is decoded. followDisk() skips this
        // reset, which is how the old picture stays there.
        m_url = url;
        m_image = QImage();
        m_unreadable = false;
        m_gone = false;
        refresh();
        // The new page comes in from the side the user moves to.
        auto *animation = new QPropertyAnimation(this, "slide", this);
        animation->setDuration(260);
        // The slide runs from 1 (to the right) or -1 (to the left) to 0, where the page is centred
        // and opaque.
        animation->setStartValue(forward ? 1.0 : -1.0);
        animation->setEndValue(0.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // Starting this stops a slide still running on the same property, so quick paging does not
        // leave two animations writing m_slide.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Also true for the old picture that stays while a rewritten file is being decoded.
    bool isLoaded() const { return !m_image.isNull(); }
    bool isUnreadable() const { return m_unreadable; }
    bool isGone() const { return m_gone; }
    // The file may have changed: a rewritten one is decoded anew (the old picture stays
    // until then), a removed one is said to be gone.
    void followDisk() { refresh(); }

    qreal slide() const { return m_slide; }
    void setSlide(qreal slide)
    {
        m_slide = slide;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The spinner is in no layout and is centred by hand. The size to decode depends on the
        // page's size, so refresh() asks again: the sheet's constructor calls display() before the
        // layout has sized the page.
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
        refresh();
    }
    void paintEvent(QPaintEvent *) override
    {
        if (m_unreadable || m_gone) {
            QPainter painter(this);
            painter.setOpacity(1.0 - std::abs(m_slide));
            UnreadableImageMark::paint(painter, QRectF(rect()).translated(m_slide * width() * 0.3, 0), 64, this,
                                       m_gone ? ScreenshotPreviewSheet::goneText : UnreadableImageMark::text);
            return;
        }
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fades and shifts with the slide: at 0.5 a page 600 points wide paints its image 90
        // points to the right at half opacity.
        painter.setOpacity(1.0 - std::abs(m_slide));
        QSizeF shown = QSizeF(m_image.size()) / m_image.devicePixelRatio();
        // Fits in both directions, so a small image is enlarged: 512 x 1024 pixels at ratio 2 are
        // 256 x 512 points, and in a page of 600 x 800 they become 400 x 800.
        shown = shown.scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(), shown);
        target.moveCenter(QRectF(rect()).center() + QPointF(m_slide * width() * 0.3, 0));
        painter.drawImage(target, m_image);
    }

private:
    void refresh()
    {
        // The sheet was opened with an empty list: there is no file to look for, and calling it
        // gone would be wrong.
        if (m_url.isEmpty())
            return;
        // A picture of a file that is no longer there would say it still is.
        m_gone = !QFileInfo::exists(m_url);
        if (m_gone) {
            m_image = QImage();
            m_unreadable = false;
            // With no key, a decode of the vanished file that ends late is no longer this page's
            // concern.
            m_key.clear();
            m_spinner->setVisible(false);
            update();
            return;
        }
        // Nothing can be fitted into an empty page; the resize that gives it a size calls
        // refresh() again. The check for a missing file comes first, so isGone() holds even then.
        if (width() <= 0 || height() <= 0)
            return;
        // Sizes in steps, so that resizing the sheet does not decode at every pixel.
        const qreal ratio = devicePixelRatioF();
        // Rounds up to the next multiple of 256 pixels, so the request is not smaller than the
        // page: 600 points at ratio 2 are 1200 pixels and give 1280. At that ratio, widths from
        // 513 to 640 points share one request.
        const auto step = [ratio](int points) { return int(std::ceil(points * ratio / 256.0)) * 256; };
        const ThumbnailCache::Lookup lookup = m_cache.request(m_url, QSize(step(width()), step(height())), this);
        m_key = lookup.key;
        // An image replaces the old one and a failure clears it. When neither is reported, m_image
        // is left alone, so a resize or a rewrite keeps the old picture until the new one is
        // there.
        if (!lookup.image.isNull()) {
            m_image = lookup.image;
            m_image.setDevicePixelRatio(ratio);
        } else if (lookup.failed) {
            m_image = QImage(); // rewritten into something that does not decode
        }
        m_unreadable = m_image.isNull() && lookup.failed;
        m_spinner->setVisible(m_image.isNull() && !m_unreadable);
        update();
    }

    ThumbnailCache &m_cache;
    ActivitySpinner *m_spinner;
    QString m_url;
    // The key of the last request; empty while the file is gone.
    QString m_key;
    QImage m_image;
    bool m_unreadable = false;
    bool m_gone = false;
    qreal m_slide = 0;
};

namespace {

constexpr int chevronSize = 44;
constexpr int chevronMargin = 14;

// The effect set here is what fade() casts to and animates, so a button given to fade() must come
// from this function. The radius of 22 is half of chevronSize and makes the button round.
QToolButton *chevron(Symbol symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setFixedSize(chevronSize, chevronSize);
    button->setIcon(Symbols::icon(symbol, Colors::label(parent), 22));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255, 255, 255, 190); border-radius: 22px; "
                                         "border: 1px solid rgba(0, 0, 0, 30); }"));
    button->setGraphicsEffect(new QGraphicsOpacityEffect(button));
    return button;
}

// No start value is set, so the animation begins at the opacity of the moment and a change of
// direction half-way does not jump.
void fade(QToolButton *button, qreal opacity)
{
    auto *effect = static_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
    if (qFuzzyCompare(effect->opacity(), opacity))
        return;
    auto *animation = new QPropertyAnimation(effect, "opacity", button);
    animation->setDuration(180);
    animation->setEndValue(opacity);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// The order of the members matters: m_requested copies the list before m_urls takes it over, and
// m_index needs m_urls filled. A start of 7 with three images becomes 2; an empty list gives 0.
ScreenshotPreviewSheet::ScreenshotPreviewSheet(QStringList urls, int start, ThumbnailCache &cache, Desktop *desktop,
                                               QWidget *parent)
    : QDialog(parent), m_requested(urls), m_urls(std::move(urls)),
      m_index(std::clamp(start, 0, std::max(0, int(m_urls.size()) - 1))), m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Vorschau"));
    setMinimumSize(520, 640);
    resize(720, 900);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    auto *title = new QVBoxLayout;
    title->setSpacing(2);
    // A file name from disk, shown as plain text; a long one gives way to the buttons and
    // keeps its start and its extension.
    m_name = new ElidedLabel(QString(), Qt::ElideMiddle);
    m_name->setFont(Fonts::style(TextStyle::Headline));
    m_counter = Labels::plain(QString());
    m_counter->setFont(Fonts::style(TextStyle::Caption2));
    QPalette secondary = m_counter->palette();
    secondary.setColor(QPalette::WindowText, Colors::secondaryLabel(this));
    m_counter->setPalette(secondary);
    title->addWidget(m_name);
    title->addWidget(m_counter);
    header->addLayout(title, 1);
    m_finder = new QPushButton(Symbols::icon("folder", Colors::label(this), 16), QStringLiteral("Im Finder"));
    // Push buttons in a dialog are auto-default: with the focus, this one would take the Return
    // key from the close button.
    m_finder->setAutoDefault(false);
    connect(m_finder, &QPushButton::clicked, this, &ScreenshotPreviewSheet::revealInFinder);
    m_close = new QPushButton(QStringLiteral("Schließen"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(m_finder, 0, Qt::AlignVCenter);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Divider);

    m_pageArea = new QWidget;
    m_pageArea->setAttribute(Qt::WA_Hover);
    m_pageArea->installEventFilter(this);
    auto *pageLayout = new QVBoxLayout(m_pageArea);
    pageLayout->setContentsMargins(16, 16, 16, 16);
    m_page = new PreviewPage(cache, m_pageArea);
    pageLayout->addWidget(m_page);
    column->addWidget(m_pageArea, 1);
    // The chevrons are in no layout, because they lie over the page; placeChevrons() sets their
    // positions.
    m_previous = chevron("chevron.left", m_pageArea);
    m_next = chevron("chevron.right", m_pageArea);
    connect(m_previous, &QToolButton::clicked, this, [this] { move(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { move(1); });

    for (const auto &[key, step] : {std::pair{Qt::Key_Left, -1}, std::pair{Qt::Key_Right, 1}}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { move(step); });
    }
    // The images' folders: a file rewritten, removed or back again shows at once.
    QStringList folders;
    // Goes through the requested files, not the present pages, so that the folder of an image
    // missing at the start is watched too.
    for (const QString &url : std::as_const(m_requested)) {
        const QString folder = QFileInfo(url).path();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    auto *watcher = new FolderWatcher(this);
    watcher->watch(folders, 0);
    connect(watcher, &FolderWatcher::changed, this, &ScreenshotPreviewSheet::followDisk);
    showCurrent();
}

// The target is taken from the old list and then found again by name. With pages A, B, C and B on
// show but deleted, a step of 1 picks C; the list becomes A, C and the index 1.
void ScreenshotPreviewSheet::move(int step)
{
    const int target = m_index + step;
    if (target < 0 || target >= m_urls.size())
        return;
    m_forward = step > 0;
    keepPresent(m_urls.at(target));
    showCurrent();
}

// `current` is taken by value: callers pass one of the pages, which this replaces.
void ScreenshotPreviewSheet::keepPresent(QString current)
{
    // The pages are the requested images that are there now; the one on show stays while
    // it is on show, gone or not, so that the sheet does not switch pictures by itself.
    QStringList urls;
    // Walking the request keeps its order, so a file that comes back takes its old place.
    for (const QString &url : std::as_const(m_requested)) {
        if (url == current || QFileInfo::exists(url))
            urls.append(url);
    }
    m_urls = urls;
    m_index = std::max(0, int(m_urls.indexOf(current)));
}

void ScreenshotPreviewSheet::followDisk()
{
    if (m_urls.isEmpty())
        return;
    keepPresent(currentURL());
    updateHeader();
    // Not showCurrent(): that would drop the picture and slide it in again at each change in the
    // folder.
    m_page->followDisk();
}

bool ScreenshotPreviewSheet::isPageGone() const
{
    return m_page->isGone();
}

void ScreenshotPreviewSheet::revealInFinder()
{
    if (!m_desktop || m_urls.isEmpty())
        return;
    // Kept for the answer, which may come after the user has paged on; the message must name the
    // file that was asked for.
    const QString path = currentURL();
    m_desktop->revealFile(path).then(this, [this, path](bool shown) {
        if (!shown)
            ClickNotice::show(m_finder, Desktop::cannotRevealMessage(path));
    });
}

bool ScreenshotPreviewSheet::isPageLoaded() const
{
    return m_page->isLoaded();
}

bool ScreenshotPreviewSheet::isPageUnreadable() const
{
    return m_page->isUnreadable();
}

void ScreenshotPreviewSheet::showCurrent()
{
    updateHeader();
    m_page->display(currentURL(), m_forward);
}

void ScreenshotPreviewSheet::updateHeader()
{
    m_name->setFullText(QFileInfo(currentURL()).fileName());
    const bool several = m_urls.size() >= 2;
    m_counter->setVisible(several);
    m_counter->setText(QString::number(m_index + 1) + QStringLiteral(" / ") + QString::number(m_urls.size()));
    m_finder->setEnabled(m_desktop != nullptr && QFileInfo::exists(currentURL()));
    updateChevrons();
}

void ScreenshotPreviewSheet::updateChevrons()
{
    const bool several = m_urls.size() >= 2;
    m_previous->setVisible(several);
    m_next->setVisible(several);
    m_previous->setEnabled(m_index >= 1);
    m_next->setEnabled(m_index < m_urls.size() - 1);
    // A chevron at its end of the list is disabled and fades out. On the first of three images
    // with the pointer elsewhere, the left one goes to 0 and the right one to 0.35.
    for (QToolButton *button : {m_previous, m_next})
        fade(button, !button->isEnabled() ? 0.0 : m_hovering ? 1.0 : 0.35);
    placeChevrons();
}

void ScreenshotPreviewSheet::placeChevrons()
{
    // In an area of 720 x 700 the top is 328, the left chevron is at 14 and the right one at 662.
    // Raising keeps both above the page.
    const int top = (m_pageArea->height() - chevronSize) / 2;
    m_previous->move(chevronMargin, top);
    m_next->move(m_pageArea->width() - chevronMargin - chevronSize, top);
    m_previous->raise();
    m_next->raise();
}

bool ScreenshotPreviewSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pageArea) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            m_hovering = event->type() == QEvent::Enter;
            updateChevrons();
        } else if (event->type() == QEvent::Resize) {
            placeChevrons();
        }
    }
    // The events are only observed, so the area still gets them.
    return QDialog::eventFilter(watched, event);
}

void ScreenshotPreviewSheet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeChevrons();
}

} // namespace tsn

#include "ScreenshotPreviewSheet.moc"
