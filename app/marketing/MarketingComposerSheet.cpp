#include "app/marketing/MarketingComposerSheet.h"

#include "app/kit/CentredRow.h"
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/OutsideChange.h"
#include "app/kit/ReloadNoticeOverlay.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/marketing/ComposerAILabelEditor.h"
#include "app/marketing/ComposerFooter.h"
#include "app/marketing/ComposerHeader.h"
#include "app/marketing/ComposerImageList.h"
#include "app/marketing/ComposerNotices.h"
#include "app/marketing/ComposerPanoramaSection.h"
#include "app/marketing/ComposerPreviewPane.h"
#include "app/marketing/ComposerPreviewRenderer.h"
#include "app/marketing/ComposerStyleEditors.h"
#include "app/marketing/MarketingComposerModel.h"
#include "app/platform/ToolLocator.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int inset = 16;
constexpr int sectionSpacing = 14;

QVBoxLayout *plainColumn(QWidget *widget, int spacing = 0)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}
} // namespace

MarketingComposerSheet::MarketingComposerSheet(MarketingComposerInput input, UserDefaults &defaults,
                                               std::shared_ptr<ComposerPreviewRenderer> renderer, QWidget *parent)
    : SheetDialog("wand.and.stars", QStringLiteral("Marketing-Bilder"), input.locale, parent),
      m_renderer(std::move(renderer)), m_model(new MarketingComposerModel(std::move(input), defaults, this))
{
    setWindowTitle(QStringLiteral("Marketing-Bilder"));
    // The composer brings its own header; the common one would repeat it.
    header()->hide();
    setMinimumSize(minimumWidth, minimumHeight);
    // It opens at that size, whatever its busiest sections would ask for.
    resize(minimumWidth, minimumHeight);
    m_model->setPreviewRenderer(m_renderer);
    m_model->setAsker([this](const QStringList &places, std::function<void(OutsideChange::Answer)> answered) {
        OutsideChange::ask(this, places, std::move(answered));
    });
    // Typing into a field of the sheet: its place counts as being edited. Undone when the
    // sheet is taken down (see the destructor).
    connect(qApp, &QApplication::focusChanged, m_model, [this](QWidget *, QWidget *now) {
        m_model->setTyping(now && isAncestorOf(now)
                           && (qobject_cast<QLineEdit *>(now) || qobject_cast<QPlainTextEdit *>(now)
                               || qobject_cast<QTextEdit *>(now)));
    });

    auto *headerRow = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(inset, inset, inset, inset);
    headerLayout->setSpacing(16);
    m_header = new ComposerHeader(*m_model, headerRow);
    headerLayout->addWidget(m_header, 1, Qt::AlignTop);
    bodyLayout()->addWidget(headerRow);
    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));
    m_notices = new ComposerNotices(*m_model, this);
    bodyLayout()->addWidget(m_notices);

    m_body = new QStackedWidget(this);
    m_workArea = buildWorkArea();
    m_toolMissing = buildToolMissingPane();
    m_body->addWidget(m_workArea);
    m_body->addWidget(m_toolMissing);
    bodyLayout()->addWidget(m_body, 1);
    // Over the top of the preview, under the strip: taking a reload in moves nothing.
    m_reloadNotice = new ReloadNoticeOverlay(m_body, m_preview, ReloadNoticeOverlay::Placement::Inside);
    connect(m_model, &MarketingComposerModel::reloadNoticeChanged, m_reloadNotice,
            [this] { m_reloadNotice->setText(m_model->reloadNotice().value_or(QString())); });
    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));

    auto *footerRow = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footerRow);
    footerLayout->setContentsMargins(inset, inset, inset, inset);
    m_footer = new ComposerFooter(*m_model, footerRow);
    footerLayout->addWidget(m_footer, 1, Qt::AlignBottom);
    bodyLayout()->addWidget(footerRow);
    connect(m_footer, &ComposerFooter::closeRequested, this, &QDialog::reject);

    connect(m_model, &MarketingComposerModel::panoramaModeChanged, this,
            &MarketingComposerSheet::updatePanoramaSection);
    // Without its folder the composer keeps showing what it had, but takes no edits: they
    // could not be saved. The lists still scroll.
    connect(m_model, &MarketingComposerModel::folderGoneChanged, this, [this] {
        const bool there = !m_model->folderGone();
        m_sections->setEnabled(there);
        m_imageList->setEnabled(there);
    });
    // The request has gone to whoever opened the sheet.
    connect(m_model, &MarketingComposerModel::dismissRequested, this, &QDialog::accept);
    updatePanoramaSection();
    updateAvailability();
}

MarketingComposerSheet::~MarketingComposerSheet()
{
    // The dialog hides itself on its way down and moves the focus: by then this is no
    // sheet any more, and the model (a child) is still there to receive it.
    disconnect(qApp, &QApplication::focusChanged, m_model, nullptr);
}

QString MarketingComposerSheet::toolMissingMessage(const QStringList &missingFrames)
{
    QString message = QStringLiteral("ImageMagick fehlt: einmal `") + ToolLocator::imageMagickInstallCommand
                      + QStringLiteral("`, dann Tessarin Studio neu starten.");
    if (!missingFrames.isEmpty())
        message += QStringLiteral("\n\n") + ComposerNotices::framesMissingMessage(missingFrames);
    return message;
}

QWidget *MarketingComposerSheet::buildWorkArea()
{
    auto *area = new QWidget(m_body);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_preview = new ComposerPreviewPane(*m_model, area);
    m_preview->setMinimumWidth(previewMinimumWidth);
    row->addWidget(m_preview, 1);
    row->addWidget(new Divider(Qt::Vertical, area));
    row->addWidget(buildSettingsColumn());
    return area;
}

QWidget *MarketingComposerSheet::buildSettingsColumn()
{
    m_settings = new QWidget;
    m_settings->setFixedWidth(settingsWidth);
    auto *column = plainColumn(m_settings);

    m_sections = new QWidget(m_settings);
    auto *sections = plainColumn(m_sections, sectionSpacing);
    sections->setContentsMargins(inset, inset, inset, inset);
    m_panorama = new ComposerPanoramaSection(*m_model, m_sections);
    sections->addWidget(m_panorama);
    m_panoramaDivider = new Divider(Qt::Horizontal, m_sections);
    sections->addWidget(m_panoramaDivider);
    m_background = new ComposerBackgroundEditor(*m_model, m_sections);
    sections->addWidget(m_background);
    sections->addWidget(new Divider(Qt::Horizontal, m_sections));
    m_font = new ComposerFontEditor(*m_model, m_sections);
    sections->addWidget(m_font);
    sections->addWidget(new Divider(Qt::Horizontal, m_sections));
    m_aiLabel = new ComposerAILabelEditor(*m_model, m_sections);
    sections->addWidget(m_aiLabel);
    // At the opening size the sections of a busy composer (panorama, own styles, the AI
    // label) need more height than there is: they scroll rather than squeeze their
    // controls, and leave the image list room for a few cards (balanceSettingsColumn).
    m_sectionsScroll = new QScrollArea(m_settings);
    m_sectionsScroll->setFrameShape(QFrame::NoFrame);
    m_sectionsScroll->setWidgetResizable(true);
    m_sectionsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sectionsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_sectionsScroll->setWidget(m_sections);
    column->addWidget(m_sectionsScroll);
    m_columnDivider = new Divider(Qt::Horizontal, m_settings);
    column->addWidget(m_columnDivider);

    // The image list scrolls on its own, below the sections.
    m_imageScroll = new QScrollArea(m_settings);
    m_imageScroll->setFrameShape(QFrame::NoFrame);
    m_imageScroll->setWidgetResizable(true);
    m_imageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_imageScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_imageList = new ComposerImageList(*m_model);
    m_imageScroll->setWidget(m_imageList);
    column->addWidget(m_imageScroll, 1);
    m_settings->installEventFilter(this);
    m_sections->installEventFilter(this);
    m_imageList->installEventFilter(this);
    return m_settings;
}

void MarketingComposerSheet::balanceSettingsColumn()
{
    const int width = m_sectionsScroll->viewport()->width();
    QLayout *layout = m_sections->layout();
    const int wanted =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    // A short list leaves the sections what it does not need.
    QLayout *list = m_imageList->layout();
    const int listWidth = m_imageScroll->viewport()->width();
    const int listNeeds = list->hasHeightForWidth() ? list->totalHeightForWidth(listWidth)
                                                    : list->totalSizeHint().height();
    const int room =
        m_settings->height() - m_columnDivider->sizeHint().height() - std::min(imageListMinimumHeight, listNeeds);
    m_sectionsScroll->setFixedHeight(std::max(sectionsMinimumHeight, std::min(wanted, room)));
}

bool MarketingComposerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_settings && event->type() == QEvent::Resize)
        || ((watched == m_sections || watched == m_imageList) && event->type() == QEvent::LayoutRequest))
        balanceSettingsColumn();
    return SheetDialog::eventFilter(watched, event);
}

QWidget *MarketingComposerSheet::buildToolMissingPane()
{
    auto *pane = new QWidget(m_body);
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(inset, inset, inset, inset);
    outer->setSpacing(10);
    outer->addStretch(1);
    outer->addWidget(new SymbolView("exclamationmark.triangle.fill", Colors::orange(),
                                    Symbols::sizeFor(Fonts::style(TextStyle::LargeTitle)), pane),
                     0, Qt::AlignHCenter);
    auto *title = Labels::plain(QStringLiteral("Marketing-Rendering nicht verfügbar"), pane);
    title->setFont(Fonts::style(TextStyle::Headline));
    outer->addWidget(title, 0, Qt::AlignHCenter);
    m_toolMissingText = Labels::plain(QString(), pane);
    m_toolMissingText->setWordWrap(true);
    m_toolMissingText->setAlignment(Qt::AlignCenter);
    m_toolMissingText->setMaximumWidth(460);
    Labels::setStyle(m_toolMissingText, Fonts::style(TextStyle::Callout), Colors::secondaryLabel(pane));
    outer->addLayout(centredRow(m_toolMissingText));
    outer->addStretch(1);
    return pane;
}

void MarketingComposerSheet::updateAvailability()
{
    // Frames are looked for per device: an image whose frame is missing is not made, the
    // others are. Only without ImageMagick is there nothing to work on.
    m_model->recheckFrames();
    const bool available = m_model->magickAvailable();
    m_toolMissingText->setText(toolMissingMessage(m_model->missingFrames()));
    m_body->setCurrentWidget(available ? m_workArea : m_toolMissing);
}

void MarketingComposerSheet::updatePanoramaSection()
{
    const bool on = m_model->panoramaMode();
    m_panorama->setVisible(on);
    m_panoramaDivider->setVisible(on);
}

void MarketingComposerSheet::showEvent(QShowEvent *event)
{
    updateAvailability();
    SheetDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        m_model->loadComposerState();
    }
}

bool MarketingComposerSheet::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        updateAvailability();
        // Back from elsewhere: the disk may have changed in ways no watch reports (a folder
        // further up renamed).
        if (m_loaded)
            m_model->followDisk();
    }
    return SheetDialog::event(event);
}

} // namespace tsn
