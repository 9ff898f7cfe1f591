/*
 * Shows the captured images in a project's staging folder, one section per language, and hands the
 * user's decision to adopt or discard them to two callbacks. Each update takes the same path:
 * refresh() reads the folder on a worker thread into a plain value, and present() turns that value
 * into widgets. The constructor starts it once and two folder watchers start it again. A
 * generation counter drops a reading that a later one has overtaken. Both action buttons are off
 * until a reading has found images.
 */
#include "app/media/StagingPreviewSheet.h"

#include "app/kit/ButtonColours.h"
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/media/MediaBrowserModel.h"
#include "app/media/ThumbnailCache.h"
#include "app/media/UnreadableImageMark.h"
#include "app/platform/FolderWatcher.h"
#include "core/LocaleDisplayName.h"
#include "core/ScreenshotLibrary.h"
#include "core/support/Files.h"
#include "core/support/FutureResult.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tsn {

namespace {

constexpr int cellWidth = 200;
constexpr int thumbHeight = 200;

// One staged image, fitted into its box; a quiet frame until the cache has decoded it, the
// "nicht lesbar" mark in it when the file does not decode.
class StagedThumbnail : public QWidget {
public:
    StagedThumbnail(QString url, ThumbnailCache &cache, QWidget *parent)
        : QWidget(parent), m_url(std::move(url)), m_cache(cache)
    {
        // present() finds the thumbnails by this name to repaint them; the class has no Q_OBJECT
        // and cannot be searched for by type.
        setObjectName(QStringLiteral("stagedThumbnail"));
        setFixedSize(cellWidth - 20, thumbHeight);
        // Painting makes the request, so a finished decode needs no more than a repaint; the key
        // keeps other cells' images from causing one here.
        connect(&cache, &ThumbnailCache::imageReady, this, [this](const QString &key) {
            if (key == m_key)
                update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        // Asked for at each paint, in device pixels: 180 x 200 points at ratio 2 request 360 x
        // 400. This is why a plain update() is enough to pick up a rewritten file.
        ThumbnailCache::Lookup lookup = m_cache.request(m_url, (QSizeF(size()) * ratio).toSize(), this);
        m_key = lookup.key;
        // A file rewritten by the next capture keeps its picture until the new one is decoded,
        // one whose project folder went keeps the last one; missing is not unreadable.
        if (!lookup.image.isNull()) {
            // The last key that gave a picture, kept apart from m_key, which may already name one
            // still being decoded.
            m_shownKey = lookup.key;
        } else if (!lookup.failed || !QFileInfo::exists(m_url)) {
            // Clearing the flag keeps the mark off a file that is merely missing. A file that is
            // there but failed to decode skips this branch, so its old picture gives way to the
            // mark.
            lookup.failed = false;
            lookup.image = m_cache.cached(m_shownKey);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (lookup.image.isNull()) {
            QColor fill = Colors::secondaryLabel(this);
            fill.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            if (lookup.failed) {
                UnreadableImageMark::paint(painter, QRectF(rect()), 32, this);
                setAccessibleDescription(UnreadableImageMark::text);
            }
            return;
        }
        // Pixels become points and are then fitted: 400 x 800 pixels at ratio 2 are 200 x 400
        // points, shown as 100 x 200 with 40 points free on either side.
        QSizeF shown = QSizeF(lookup.image.size()) / ratio;
        shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        painter.drawImage(target, lookup.image);
    }

private:
    QString m_url;
    ThumbnailCache &m_cache;
    QString m_key;
    QString m_shownKey;
};

QWidget *stagedCell(const QString &url, ThumbnailCache &cache)
{
    auto *cell = new QWidget;
    cell->setFixedWidth(cellWidth);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new StagedThumbnail(url, cache, cell), 0, Qt::AlignHCenter);
    auto *name = new ElidedLabel(QFileInfo(url).fileName(), Qt::ElideMiddle);
    name->setObjectName(QStringLiteral("stagedName"));
    name->setFont(Fonts::style(TextStyle::Caption2));
    name->setForegroundRole(QPalette::PlaceholderText);
    name->setAlignment(Qt::AlignHCenter);
    // As wide as the thumbnail above it, so a long name is cut at the picture's edges.
    name->setFixedWidth(180);
    column->addWidget(name, 0, Qt::AlignHCenter);
    return cell;
}

} // namespace

StagingPreviewSheet::StagingPreviewSheet(QString fastlaneDirectory, std::function<void()> onAdopt,
                                         std::function<void()> onDiscard, ThumbnailCache &cache, QWidget *parent)
    : QDialog(parent), m_fastlane(std::move(fastlaneDirectory)), m_onAdopt(std::move(onAdopt)),
      m_onDiscard(std::move(onDiscard)), m_cache(cache)
{
    setWindowTitle(QStringLiteral("Aufnahme übernehmen"));
    setMinimumSize(640, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    headerColumn->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Aufnahme übernehmen"));
    title->setFont(Fonts::style(TextStyle::Headline));
    auto *caption = new QLabel(QStringLiteral("Ersetzt je Sprache die Library mit diesen Bildern. Nur die gezeigten "
                                              "Sprachen sind betroffen, die anderen bleiben."));
    caption->setFont(Fonts::style(TextStyle::Caption));
    caption->setForegroundRole(QPalette::PlaceholderText);
    caption->setWordWrap(true);
    headerColumn->addWidget(title);
    headerColumn->addWidget(caption);
    m_goneNotice = Labels::plain(QStringLiteral("Der Projektordner ist nicht mehr da (umbenannt, gelöscht oder nicht "
                                                "eingehängt). Übernehmen und Verwerfen gehen erst wieder, wenn er "
                                                "zurück ist."));
    m_goneNotice->setObjectName(QStringLiteral("stagingFolderGone"));
    m_goneNotice->setFont(Fonts::style(TextStyle::Caption));
    m_goneNotice->setWordWrap(true);
    QPalette orange = m_goneNotice->palette();
    orange.setColor(QPalette::WindowText, Colors::orange());
    m_goneNotice->setPalette(orange);
    m_goneNotice->hide();
    headerColumn->addWidget(m_goneNotice);
    layout->addWidget(header);
    layout->addWidget(new Divider);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(16, 16, 16, 16);
    m_sections->setSpacing(20);
    // This stretch stays the last item: sections are inserted before it, and present() empties the
    // layout only down to one item.
    m_sections->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(new Divider);

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(16, 12, 16, 12);
    m_discard = new QPushButton(QStringLiteral("Aufnahme verwerfen"));
    m_discard->setToolTip(QStringLiteral("Löscht nur das Aufnahme-Staging. Die Library bleibt unverändert."));
    ButtonColours::destructive(m_discard);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"));
    m_adopt = new QPushButton(QStringLiteral("Übernehmen und ersetzen"));
    // Prominent and destructive at once: red fill.
    ButtonColours::set(m_adopt, Colors::red().darker(125), Qt::white);
    // None of the three buttons is auto-default, so the Return key cannot replace or delete images
    // by accident.
    m_adopt->setAutoDefault(false);
    m_discard->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    row->addWidget(m_discard);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_adopt);
    layout->addWidget(buttons);
    // Stays off until the first reading arrives, which is after the constructor has returned.
    m_discard->setEnabled(false);
    m_adopt->setEnabled(false);

    // The callback runs before the dialog closes, and an empty one is skipped. Discarding ends the
    // dialog as rejected, like cancelling; only adopting accepts it.
    connect(m_discard, &QPushButton::clicked, this, [this] {
        if (m_onDiscard)
            m_onDiscard();
        reject();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_adopt, &QPushButton::clicked, this, [this] {
        if (m_onAdopt)
            m_onAdopt();
        accept();
    });
    // A capture that writes while the sheet is open, or a staged image removed, shows at
    // once; so does the project folder going (renamed, unmounted) and coming back.
    auto *watcher = new FolderWatcher(this);
    watcher->watch({m_fastlane + QLatin1Char('/') + MediaBrowserModel::stagingSubfolder}, 1);
    auto *presence = new FolderWatcher(this);
    presence->watch(projectFolderHolders(QFileInfo(m_fastlane).path(), m_fastlane), -1);
    for (FolderWatcher *each : {watcher, presence})
        connect(each, &FolderWatcher::changed, this, &StagingPreviewSheet::refresh);
    refresh();
}

void StagingPreviewSheet::refresh()
{
    // Readings can overlap and end in any order. If 4 and 5 are both under way and 5 ends first,
    // the result of 4 no longer matches the counter and is dropped.
    const quint64 generation = ++m_generation;
    // The worker gets its own copy of the path and touches no member, so it shares no state with
    // the GUI thread.
    onResult(QtConcurrent::run([fastlane = m_fastlane] {
                 Staging staging;
                 staging.gone = isProjectFolderGone(fastlane);
                 for (const QString &locale : MediaBrowserModel::stagingLocales(fastlane))
                     staging.sections.append(Section{locale, ScreenshotLibrary::imageURLs(
                                                                 fastlane, locale, MediaBrowserModel::stagingSubfolder)});
                 return staging;
             }),
             this, [this, generation](const Staging &staging) {
                 if (generation == m_generation)
                     present(staging);
             });
}

bool StagingPreviewSheet::isFolderGone() const
{
    // Not isVisible(), which would also be false while the sheet itself is not on screen.
    return !m_goneNotice->isHidden();
}

QStringList StagingPreviewSheet::headings() const
{
    QStringList result;
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("stagingHeading")))
        result.append(label->text());
    return result;
}

void StagingPreviewSheet::present(const Staging &staging)
{
    // With the project folder gone the images shown stay, and nothing can be adopted or
    // discarded until it is back.
    m_goneNotice->setVisible(staging.gone);
    // m_shown is left as it is, so a folder that comes back with the same files takes the in-place
    // way below and its thumbnails are not rebuilt.
    if (staging.gone) {
        m_discard->setEnabled(false);
        m_adopt->setEnabled(false);
        Q_EMIT refreshed();
        return;
    }
    const QList<Section> &sections = staging.sections;
    // Before the first fill the layout holds only the stretch. m_shown is empty then too, so
    // without the count a first reading with no images would pass as unchanged and its notice
    // would not appear.
    if (sections == m_shown && m_sections->count() > 1) {
        // The same files: a rewritten one shows its new picture, in place.
        for (QWidget *thumbnail : findChildren<QWidget *>(QStringLiteral("stagedThumbnail")))
            thumbnail->update();
        // Needed here as well: an earlier reading may have found the folder gone and switched the
        // buttons off.
        m_discard->setEnabled(!sections.isEmpty());
        m_adopt->setEnabled(!sections.isEmpty());
        Q_EMIT refreshed();
        return;
    }
    m_shown = sections;
    while (m_sections->count() > 1) {
        QLayoutItem *item = m_sections->takeAt(0);
        // Deleted at once, not with deleteLater(), so that the searches by object name in
        // headings() and above do not find widgets of the old sections.
        delete item->widget();
        delete item;
    }
    // The notice was one of the widgets just deleted.
    m_empty = nullptr;
    m_locales.clear();
    int at = 0;
    for (const Section &section : sections) {
        m_locales.append(section.locale);
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        // An unknown language shows its folder's name: plain text.
        QLabel *heading = Labels::plain(localeDisplayName(section.locale) + QStringLiteral(" · ")
                                        + QString::number(section.urls.size()));
        heading->setObjectName(QStringLiteral("stagingHeading"));
        heading->setFont(Fonts::style(TextStyle::Subheadline, QFont::Medium));
        column->addWidget(heading);
        auto *grid = new QWidget;
        auto *flow = new FlowLayout(12, 12, grid);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &url : section.urls)
            flow->addWidget(stagedCell(url, m_cache));
        column->addWidget(grid);
        // Counting up from 0 keeps the sections in the order of the reading and ahead of the
        // stretch.
        m_sections->insertWidget(at++, box);
    }
    if (sections.isEmpty()) {
        m_empty = new QLabel(QStringLiteral("Kein Aufnahme-Staging vorhanden."));
        m_empty->setObjectName(QStringLiteral("stagingEmpty"));
        m_empty->setForegroundRole(QPalette::PlaceholderText);
        m_sections->insertWidget(0, m_empty);
    }
    m_discard->setEnabled(!sections.isEmpty());
    m_adopt->setEnabled(!sections.isEmpty());
    // Sent on each of the three ways out, so a listener hears of a reading even when it changed
    // nothing.
    Q_EMIT refreshed();
}

} // namespace tsn
